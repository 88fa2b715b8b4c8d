// The command-line option parser of effect commands: "--name=value" and
// "--name value", one-letter short forms ("-d value", "-d=value",
// "-dvalue") of the options that declare one, typed options, repeated --id
// forming the selection, and the document path as the last positional
// argument.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velunda::host {

class Options {
 public:
  using Value = std::variant<std::string, long long, double, bool>;

  // Typed access; asking for an undeclared name or the wrong type is a
  // programming error (std::logic_error).
  const std::string& string(std::string_view name) const;
  long long integer(std::string_view name) const;
  double decimal(std::string_view name) const;
  bool boolean(std::string_view name) const;
  bool has(std::string_view name) const { return values_.find(name) != values_.end(); }
  // Whether the command line gave the option (not just its default).
  bool given(std::string_view name) const { return given_.find(name) != given_.end(); }

  // The --id values in the order given.
  const std::vector<std::string>& ids() const { return ids_; }
  // The --selected-nodes values Inkscape passes for node selections.
  const std::vector<std::string>& selected_nodes() const { return selected_nodes_; }
  // The document path (the positional argument), if any.
  const std::optional<std::string>& input_file() const { return input_file_; }

 private:
  friend class OptionParser;
  const Value& value(std::string_view name) const;
  std::map<std::string, Value, std::less<>> values_;
  std::set<std::string, std::less<>> given_;
  std::vector<std::string> ids_;
  std::vector<std::string> selected_nodes_;
  std::optional<std::string> input_file_;
};

// How an option appears in the command's dialog (the editor's extension
// description files). Nothing here changes how a value is parsed, except
// that a choice list also restricts the accepted values unless
// `open_choices` is set.
struct OptionChoice {
  std::string value;
  std::string label;
};

struct OptionDialog {
  std::string label;        // the field's label; empty: made from the name
  std::string description;  // help text shown for the field
  std::string page;         // label of the notebook page; empty: above the pages
  std::string unit;         // shown with the label: "mm", "%", "dpi"
  std::optional<double> min;
  std::optional<double> max;
  std::optional<int> precision;  // decimal places of a decimal field
  std::vector<OptionChoice> choices;
  bool radio = false;         // choices as radio buttons instead of a drop-down
  bool open_choices = false;  // other values than the choices are accepted too
  bool hidden = false;        // passed along by the dialog but not shown
  // Text options naming a file or folder: the dialog's chooser field
  // ("file", "files" or "folder"), and for files the accepted extensions
  // ("gpl,txt"; empty: any).
  std::string path_mode;
  std::string file_types;
};

// The handle add_string() and its kind return, for describing the option's
// dialog field: parser.add_decimal("line_width", 0.3).label("Line width")
// .unit("mm").range(0.01, 5).precision(2).
class OptionParser;

class OptionSpec {
 public:
  OptionSpec(OptionParser& parser, std::string name, OptionDialog& dialog)
      : parser_(&parser), name_(std::move(name)), dialog_(&dialog) {}
  // The one-letter form on the command line ('d' for "-d"). A letter
  // that another option of the command already uses is a programming
  // error (std::logic_error).
  OptionSpec& short_name(char letter);
  OptionSpec& label(std::string text);
  OptionSpec& description(std::string text);
  OptionSpec& page(std::string page_label);
  OptionSpec& unit(std::string unit);
  OptionSpec& range(double min, double max);
  OptionSpec& precision(int decimal_places);
  // Text and integer options. The default value should be one of them.
  // Integer options accept other whole numbers too.
  OptionSpec& choices(std::vector<OptionChoice> choices);
  // Text options: a file chooser (`file_types` as "gpl,txt") or a folder
  // chooser in the dialog.
  OptionSpec& file(std::string file_types = {});
  // Several files, passed joined by "|".
  OptionSpec& files(std::string file_types = {});
  OptionSpec& folder();
  OptionSpec& radio();
  OptionSpec& open_choices();
  OptionSpec& hidden();

 private:
  OptionParser* parser_;
  std::string name_;
  OptionDialog* dialog_;
};

class OptionParser {
 public:
  enum class Kind { String, Integer, Decimal, Boolean };
  // One declared option as the menu files describe it.
  struct DeclaredOption {
    std::string name;
    Kind kind;
    Options::Value default_value;
    OptionDialog dialog = {};
  };

  OptionParser();

  // Names are given without dashes ("max_stitch_length"). The returned
  // handle may describe the dialog field; declaring again replaces the
  // option and its description.
  OptionSpec add_string(std::string name, std::string default_value = "");
  OptionSpec add_integer(std::string name, long long default_value = 0);
  OptionSpec add_decimal(std::string name, double default_value = 0.0);
  // Accepts exactly "true" and "false".
  OptionSpec add_boolean(std::string name, bool default_value = false);
  // Options the command accepts and drops (e.g. the dialog's tab names
  // "notebook" or "tabs" that Inkscape passes along).
  void ignore(std::string name);

  // Throws UsageError with a message naming the offending option for
  // unknown options, missing or malformed values, values outside a closed
  // choice list and a second positional argument.
  Options parse(const std::vector<std::string>& args) const;

  // The long name of a declared short form, if any.
  std::optional<std::string> long_name(char letter) const;

  // The declared options (ignored ones left out), sorted by name.
  std::vector<DeclaredOption> declared_options() const;
  // The same in the order of declaration: the order of the dialog.
  std::vector<DeclaredOption> dialog_options() const;

 private:
  struct Declaration {
    Kind kind;
    Options::Value default_value;
    OptionDialog dialog;
    std::size_t order = 0;
  };
  friend class OptionSpec;
  void set_short_name(const std::string& name, char letter);
  OptionSpec declare(std::string name, Kind kind, Options::Value default_value);
  Options::Value convert(const std::string& name, const Declaration& declaration,
                         const std::string& text) const;
  std::map<std::string, Declaration, std::less<>> declarations_;
  std::set<std::string, std::less<>> ignored_;
  std::map<char, std::string> short_names_;
  std::size_t next_order_ = 0;
};

}  // namespace velunda::host
