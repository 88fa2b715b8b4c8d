// Option parsing for effect commands.
#include "host/options.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "host/errors.hpp"
#include "host/numbers.hpp"

namespace velunda::host {

const Options::Value& Options::value(std::string_view name) const {
  auto it = values_.find(name);
  // Reading an undeclared option is a program error, hence logic_error rather than UsageError.
  if (it == values_.end()) throw std::logic_error("option --" + std::string(name) + " was not declared");
  return it->second;
}

template <typename T>
static const T& typed(const Options::Value& value, std::string_view name) {
  // The declared kind fixes which variant alternative is stored. A getter of another kind throws.
  if (const T* v = std::get_if<T>(&value)) return *v;
  throw std::logic_error("option --" + std::string(name) + " read with the wrong type");
}

const std::string& Options::string(std::string_view name) const {
  return typed<std::string>(value(name), name);
}
long long Options::integer(std::string_view name) const {
  return typed<long long>(value(name), name);
}
double Options::decimal(std::string_view name) const {
  return typed<double>(value(name), name);
}
bool Options::boolean(std::string_view name) const {
  return typed<bool>(value(name), name);
}

OptionParser::OptionParser() = default;

OptionSpec& OptionSpec::short_name(char letter) {
  // The parser owns the letter map so that it can reject letters that are already used.
  parser_->set_short_name(name_, letter);
  return *this;
}
OptionSpec& OptionSpec::label(std::string text) {
  dialog_->label = std::move(text);
  return *this;
}
OptionSpec& OptionSpec::description(std::string text) {
  dialog_->description = std::move(text);
  return *this;
}
OptionSpec& OptionSpec::page(std::string page_label) {
  dialog_->page = std::move(page_label);
  return *this;
}
OptionSpec& OptionSpec::unit(std::string unit) {
  dialog_->unit = std::move(unit);
  return *this;
}
OptionSpec& OptionSpec::range(double min, double max) {
  // The negated test also rejects NaN bounds.
  if (!(min <= max)) throw std::logic_error("option range with min above max");
  dialog_->min = min;
  dialog_->max = max;
  return *this;
}
OptionSpec& OptionSpec::precision(int decimal_places) {
  dialog_->precision = decimal_places;
  return *this;
}
OptionSpec& OptionSpec::choices(std::vector<OptionChoice> choices) {
  dialog_->choices = std::move(choices);
  return *this;
}
OptionSpec& OptionSpec::file(std::string file_types) {
  dialog_->path_mode = "file";
  dialog_->file_types = std::move(file_types);
  return *this;
}
OptionSpec& OptionSpec::files(std::string file_types) {
  dialog_->path_mode = "files";
  dialog_->file_types = std::move(file_types);
  return *this;
}
OptionSpec& OptionSpec::folder() {
  dialog_->path_mode = "folder";
  // A folder takes no file types, so any set by file() or files() are cleared.
  dialog_->file_types.clear();
  return *this;
}
OptionSpec& OptionSpec::radio() {
  dialog_->radio = true;
  return *this;
}
OptionSpec& OptionSpec::open_choices() {
  dialog_->open_choices = true;
  return *this;
}
OptionSpec& OptionSpec::hidden() {
  dialog_->hidden = true;
  return *this;
}

OptionSpec OptionParser::declare(std::string name, Kind kind, Options::Value default_value) {
  // operator[] finds or creates the entry. key is the map's own copy of the name, and the returned
  // OptionSpec refers to it.
  Declaration& declaration = declarations_[name];
  const std::string& key = declarations_.find(name)->first;
  // Declaring again drops the short form the earlier declaration had.
  std::erase_if(short_names_, [&](const auto& entry) { return entry.second == key; });
  // Declaring again resets kind, default and dialog settings, and moves the option to the end of
  // dialog order.
  declaration = {kind, std::move(default_value), {}, next_order_++};
  return OptionSpec(*this, key, declaration.dialog);
}

void OptionParser::set_short_name(const std::string& name, char letter) {
  if (!std::isalpha(static_cast<unsigned char>(letter)))
    throw std::logic_error("option --" + name + ": short form must be a letter");
  // Giving the same letter to the same option again is allowed. A letter held by another option
  // throws.
  auto [it, inserted] = short_names_.emplace(letter, name);
  if (!inserted && it->second != name)
    throw std::logic_error("option --" + name + ": -" + std::string(1, letter) + " already names --" + it->second);
  // Drops the option's earlier letter, so each option keeps at most one short form.
  std::erase_if(short_names_, [&](const auto& entry) { return entry.second == name && entry.first != letter; });
}

std::optional<std::string> OptionParser::long_name(char letter) const {
  auto it = short_names_.find(letter);
  if (it == short_names_.end()) return std::nullopt;
  return it->second;
}

OptionSpec OptionParser::add_string(std::string name, std::string default_value) {
  return declare(std::move(name), Kind::String, std::move(default_value));
}
OptionSpec OptionParser::add_integer(std::string name, long long default_value) {
  return declare(std::move(name), Kind::Integer, default_value);
}
OptionSpec OptionParser::add_decimal(std::string name, double default_value) {
  return declare(std::move(name), Kind::Decimal, default_value);
}
OptionSpec OptionParser::add_boolean(std::string name, bool default_value) {
  return declare(std::move(name), Kind::Boolean, default_value);
}
void OptionParser::ignore(std::string name) {
  ignored_.insert(std::move(name));
}

std::vector<OptionParser::DeclaredOption> OptionParser::declared_options() const {
  std::vector<DeclaredOption> declared;
  // Listed in the container's iteration order. dialog_options instead sorts by declaration order.
  for (const auto& [name, declaration] : declarations_)
    declared.push_back({name, declaration.kind, declaration.default_value, declaration.dialog});
  return declared;
}

std::vector<OptionParser::DeclaredOption> OptionParser::dialog_options() const {
  std::vector<const std::pair<const std::string, Declaration>*> ordered;
  for (const auto& entry : declarations_) ordered.push_back(&entry);
  std::sort(ordered.begin(), ordered.end(),
            [](const auto* a, const auto* b) { return a->second.order < b->second.order; });
  std::vector<DeclaredOption> declared;
  for (const auto* entry : ordered)
    declared.push_back({entry->first, entry->second.kind, entry->second.default_value, entry->second.dialog});
  return declared;
}

Options::Value OptionParser::convert(const std::string& name, const Declaration& declaration,
                                     const std::string& text) const {
  auto bad = [&](const char* expected) -> UsageError {
    return UsageError("option --" + name + ": invalid " + expected + " value '" + text + "'");
  };
  switch (declaration.kind) {
    case Kind::String: {
      const OptionDialog& dialog = declaration.dialog;
      // Free text is accepted unless there are choices that are not marked open. In that case the
      // text must equal one choice's value, and the error lists every allowed value.
      if (dialog.choices.empty() || dialog.open_choices) return text;
      std::string allowed;
      for (const OptionChoice& choice : dialog.choices) {
        if (choice.value == text) return text;
        allowed += (allowed.empty() ? "" : ", ") + choice.value;
      }
      throw UsageError("option --" + name + ": invalid value '" + text + "' (expected one of: " + allowed + ")");
    }
    case Kind::Integer: {
      const std::string_view t = trim(text);
      long long value = 0;
      // from_chars rejects a leading '+', so it is skipped. " 42 " gives 42. "4.2" stops at the
      // '.' and fails, and a value too large for long long fails as out of range.
      const char* begin = t.data() + (t.starts_with('+') ? 1 : 0);
      auto result = std::from_chars(begin, t.data() + t.size(), value);
      if (t.empty() || result.ec != std::errc() || result.ptr != t.data() + t.size()) throw bad("integer");
      return value;
    }
    case Kind::Decimal: {
      // Surrounding white space and exponents are accepted, as in parse_number.
      auto value = parse_number(text);
      if (!value) throw bad("decimal");
      return *value;
    }
    case Kind::Boolean:
      // Only the exact lowercase words are accepted.
      if (text == "true") return true;
      if (text == "false") return false;
      throw bad("boolean (expected 'true' or 'false')");
  }
  throw std::logic_error("unreachable");
}

Options OptionParser::parse(const std::vector<std::string>& args) const {
  Options options;
  // Every declared option starts at its default. given_ later records which ones were set on the
  // command line.
  for (const auto& [name, declaration] : declarations_) options.values_[name] = declaration.default_value;
  bool only_positionals = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // A short form becomes its long form: "-d x", "-d=x" and "-dx".
    if (!only_positionals && arg.size() >= 2 && arg[0] == '-' && arg[1] != '-') {
      if (auto name = long_name(arg[1])) {
        std::string value = arg.substr(2);
        if (value.starts_with('=')) value.erase(0, 1);
        arg = "--" + *name + (arg.size() > 2 ? "=" + value : "");
      } else if (std::isalpha(static_cast<unsigned char>(arg[1]))) {
        throw UsageError("unknown option -" + std::string(1, arg[1]));
      }
    }
    if (only_positionals || !arg.starts_with("--") || arg == "--") {
      // The first "--" switches to positionals only. After that, even "--" is a positional.
      if (arg == "--" && !only_positionals) {
        only_positionals = true;
        continue;
      }
      // Only one positional, the input file, is allowed.
      if (options.input_file_) throw UsageError("unexpected argument '" + arg + "'");
      options.input_file_ = arg;
      continue;
    }
    std::string name, value;
    bool has_value = false;
    if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(2, eq - 2);
      value = arg.substr(eq + 1);
      has_value = true;
    } else {
      name = arg.substr(2);
    }
    // id and selected-nodes are always accepted and may repeat. An ignored option is read, value
    // included, and then discarded.
    const bool known = name == "id" || name == "selected-nodes" || declarations_.contains(name);
    if (!known && !ignored_.contains(name)) throw UsageError("unknown option --" + name);
    if (!has_value) {
      // Every option takes a value, booleans included ("--flag true"). A bare name at the end of
      // the list is an error.
      if (i + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
      value = args[++i];
    }
    if (name == "id") {
      options.ids_.push_back(value);
    } else if (name == "selected-nodes") {
      options.selected_nodes_.push_back(value);
    } else if (known) {
      // A later occurrence of an option overwrites an earlier one.
      options.values_[name] = convert(name, declarations_.find(name)->second, value);
      options.given_.insert(name);
    }
  }
  return options;
}

}  // namespace velunda::host
