// The menu table and the writer of Inkscape's extension description files.
#include "extensions/menu.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <variant>

#include "extensions/registry.hpp"
#include "lettering/font.hpp"
#include "utils/string_utils.hpp"

namespace velunda {

namespace {

using Kind = host::OptionParser::Kind;
using DeclaredOption = host::OptionParser::DeclaredOption;

// Prefix of every extension id; header appends the command or format name, giving for example
// org.velunda.auto_run.
constexpr std::string_view ID_PREFIX = "org.velunda.";
// The XML namespace Inkscape expects on the root inkscape-extension element of each description
// file.
constexpr std::string_view EXTENSION_NAMESPACE = "http://www.inkscape.org/namespace/inkscape/extension";
// Inkscape clamps numeric fields to min/max (0 to 10 unless given); the
// program checks its own ranges, so the dialog only keeps values sane.
constexpr std::string_view NUMBER_MIN = "-1000000";
constexpr std::string_view NUMBER_MAX = "1000000";

// Decimal places the dialog shows: enough for the default value.
int decimal_places(double value) {
  // The default is printed in shortest form and its digits after the dot are counted, with at
  // least 2: 0.125 gives 3, while 5 or a value printed with an exponent gives 2.
  const std::string text = shortest_number_text(value);
  const auto dot = text.find('.');
  if (dot == std::string::npos || text.find('e') != std::string::npos) return 2;
  return std::max(2, static_cast<int>(text.size() - dot - 1));
}

std::string hidden_param(std::string_view name, std::string_view value) {
  // Inkscape passes a hidden param back on each run with the fixed value written here; both the
  // name and the value are XML-escaped.
  return "  <param name=\"" + xml_escape(name) + "\" type=\"string\" gui-hidden=\"true\">" + xml_escape(value) +
         "</param>\n";
}

std::string field_label(const DeclaredOption& option) {
  // A missing dialog label falls back to the option name made readable by option_label, and a unit
  // is appended in brackets, so stitch_length with unit mm reads "Stitch length (mm)".
  std::string label = option.dialog.label.empty() ? option_label(option.name) : option.dialog.label;
  if (!option.dialog.unit.empty()) label += " (" + option.dialog.unit + ")";
  return label;
}

// Integer bounds: the declared range rounded inwards, else the plain one.
std::string integer_bound(const std::optional<double>& bound, bool lower) {
  if (!bound) return std::string(lower ? NUMBER_MIN : NUMBER_MAX);
  // Rounding the lower bound up and the upper bound down keeps every offered integer inside the
  // declared range: 0.5 to 10.7 becomes 1 to 10.
  return std::to_string(static_cast<long long>(lower ? std::ceil(*bound) : std::floor(*bound)));
}

std::string decimal_bound(const std::optional<double>& bound, bool lower) {
  // Decimal bounds are written as declared, in shortest text form, with the wide defaults when
  // absent.
  return bound ? shortest_number_text(*bound) : std::string(lower ? NUMBER_MIN : NUMBER_MAX);
}

// The choices with the default first: Inkscape starts a drop-down or radio
// group on its first entry.
std::vector<host::OptionChoice> choices_default_first(const DeclaredOption& option) {
  std::vector<host::OptionChoice> choices = option.dialog.choices;
  // Called only for String or Integer options with choices, so the default is read as text or as a
  // whole number; an integer default 3 is compared as "3".
  const std::string value = option.kind == Kind::Integer ? std::to_string(std::get<long long>(option.default_value))
                                                         : std::get<std::string>(option.default_value);
  auto found = std::find_if(choices.begin(), choices.end(), [&](const auto& c) { return c.value == value; });
  // rotate moves only the matching choice to the front and keeps the rest in order: a, b, c with
  // default c gives c, a, b. A default that matches no choice leaves the order unchanged.
  if (found != choices.end()) std::rotate(choices.begin(), found, found + 1);
  return choices;
}

// Builds one param element for a declared option. The shared head holds the name, then either the
// hidden flag or the visible label, then the description; the tail depends on the option's kind.
// indent is the leading whitespace, deeper for options inside a notebook page.
std::string option_param(const DeclaredOption& option, const std::string& indent = "  ") {
  const host::OptionDialog& dialog = option.dialog;
  std::string head = indent + "<param name=\"" + xml_escape(option.name) + "\" ";
  if (dialog.hidden) {
    head += "gui-hidden=\"true\" ";
  } else {
    head += "gui-text=\"" + xml_escape(field_label(option)) + "\" ";
  }
  if (!dialog.description.empty()) head += "gui-description=\"" + xml_escape(dialog.description) + "\" ";
  auto option_group = [&] {
    std::string text = head + "type=\"optiongroup\" appearance=\"" + (dialog.radio ? "radio" : "combo") + "\">\n";
    for (const host::OptionChoice& choice : choices_default_first(option)) {
      text += indent + "  <option value=\"" + xml_escape(choice.value) + "\">" +
              xml_escape(choice.label.empty() ? choice.value : choice.label) + "</option>\n";
    }
    return text + indent + "</param>\n";
  };
  // Choices take precedence for string and integer options, giving a combo box or radio group
  // instead of a text or number field; choices on decimal or boolean options are not written.
  if (!dialog.choices.empty() && (option.kind == Kind::String || option.kind == Kind::Integer)) return option_group();
  switch (option.kind) {
    case Kind::String: {
      const std::string value = xml_escape(std::get<std::string>(option.default_value));
      // A path mode turns the string into Inkscape's file or folder picker, with optional file
      // types; the mode itself is written without escaping.
      if (!dialog.path_mode.empty()) {
        std::string types;
        if (!dialog.file_types.empty()) types = " filetypes=\"" + xml_escape(dialog.file_types) + "\"";
        return head + "type=\"path\" mode=\"" + dialog.path_mode + "\"" + types + ">" + value + "</param>\n";
      }
      return head + "type=\"string\">" + value + "</param>\n";
    }
    case Kind::Integer:
      // Without declared bounds the wide NUMBER_MIN and NUMBER_MAX pair is written, so Inkscape's
      // own narrow default range does not apply.
      return head + "type=\"int\" min=\"" + integer_bound(dialog.min, true) + "\" max=\"" +
             integer_bound(dialog.max, false) + "\">" + std::to_string(std::get<long long>(option.default_value)) +
             "</param>\n";
    case Kind::Decimal: {
      const double value = std::get<double>(option.default_value);
      // A precision given for the dialog wins; otherwise decimal_places picks enough places to
      // show the default.
      const int precision = dialog.precision.value_or(decimal_places(value));
      return head + "type=\"float\" precision=\"" + std::to_string(precision) + "\" min=\"" +
             decimal_bound(dialog.min, true) + "\" max=\"" + decimal_bound(dialog.max, false) + "\">" +
             shortest_number_text(value) + "</param>\n";
    }
    case Kind::Boolean:
      return head + "type=\"bool\">" + (std::get<bool>(option.default_value) ? "true" : "false") + "</param>\n";
  }
  // Reached only for a kind that no case handles; such an option adds nothing to the dialog.
  return {};
}

// "Embroidery Formats" gives "embroidery_formats": the value Inkscape passes
// as --notebook for the page.
std::string page_name(std::string_view label) {
  std::string name;
  for (char c : label) {
    const auto u = static_cast<unsigned char>(c);
    // Each byte that is not a letter or digit becomes an underscore, so a multi-byte character
    // gives one underscore per byte; letters are lower-cased.
    name += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '_';
  }
  // An empty label still yields a usable page name.
  return name.empty() ? "page" : name;
}

// The dialog: options without a page in declaration order, then a notebook
// with one page per page label in the order of first use.
std::string dialog_params(const std::vector<DeclaredOption>& options) {
  std::string text;
  std::vector<std::string> pages;
  // First pass: options without a page are written at once, and each distinct page label is
  // recorded the first time it appears.
  for (const DeclaredOption& option : options) {
    if (option.dialog.page.empty()) {
      text += option_param(option);
    } else if (std::find(pages.begin(), pages.end(), option.dialog.page) == pages.end()) {
      pages.push_back(option.dialog.page);
    }
  }
  // With no paged options the dialog stays flat and no notebook is written.
  if (pages.empty()) return text;
  text += "  <param name=\"notebook\" type=\"notebook\">\n";
  for (const std::string& page : pages) {
    text += "    <page name=\"" + xml_escape(page_name(page)) + "\" gui-text=\"" + xml_escape(page) + "\">\n";
    // Per page, options follow declaration order, so their order inside a page matches where they
    // were declared, not when the page was first seen.
    for (const DeclaredOption& option : options)
      if (option.dialog.page == page) text += option_param(option, "      ");
    text += "    </page>\n";
  }
  return text + "  </param>\n";
}

std::string header(std::string_view name, std::string_view id) {
  // Opens every description file with the XML declaration, the root element in Inkscape's
  // extension namespace, the shown name and the prefixed id; the root is left open for the caller,
  // and script closes it.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<inkscape-extension xmlns=\"" +
         std::string(EXTENSION_NAMESPACE) + "\">\n  <name>" + xml_escape(name) + "</name>\n  <id>" +
         xml_escape(std::string(ID_PREFIX) + std::string(id)) + "</id>\n";
}

// Inkscape runs the program itself, found relative to the .inx file.
std::string script(std::string_view executable) {
  // Closes the root opened by header, so it must be appended last.
  return "  <script>\n    <command location=\"inx\">" + xml_escape(executable) +
         "</command>\n  </script>\n</inkscape-extension>\n";
}

std::string file_type_name(const embroidery::FormatInfo& format) {
  // The text shown in Inkscape's file type lists, such as "Velunda: <description> (*.pes)"; a
  // format's input and output files use the same text.
  return "Velunda: " + format.description + " (*." + format.extension + ")";
}

std::string mimetype(const embroidery::FormatInfo& format) {
  // A per-extension mimetype such as application/x-embroidery-pes, shared by a format's input and
  // output files.
  return "application/x-embroidery-" + format.extension;
}

std::string upper(std::string text) {
  // Upper-cases byte by byte for the tooltips: pes gives PES.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Colour lists and stitch lists are opened by the embroidery machine
// formats' owners; the generic text formats (csv, txt, json) would take
// over Inkscape's opening of every such file.
bool offered_for_opening(const embroidery::FormatInfo& format) {
  // A format needs a reader and the embroidery or color category to get an input file.
  return format.reader && (format.category == "embroidery" || format.category == "color");
}

}  // namespace

// Labels carry no trailing "...": Inkscape adds it to every entry whose
// command opens an options dialog.
const std::vector<MenuEntry>& menu_entries() {
  // Each entry holds the command name, the submenu under Velunda (empty for the top level) and the
  // label; the table is built once, on the first call.
  static const std::vector<MenuEntry> table = {
      {"about", "Help", "About"},
      {"apply_palette", "Thread Color Management", "Apply Palette"},
      {"apply_threadlist", "Thread Color Management", "Apply Threadlist"},
      {"auto_run", "Tools: Stroke", "Auto-Route Running Stitch"},
      {"auto_satin", "Tools: Satin", "Auto-Route Satin Columns"},
      {"batch_lettering", "Lettering", "Batch Lettering"},
      {"break_apart", "Tools: Fill", "Break Apart Fill Objects"},
      {"cleanup", "Troubleshoot", "Cleanup Document"},
      {"commands_scale_symbols", "Commands", "Scale Command Symbols"},
      {"cut_satin", "Tools: Satin", "Cut Satin Column"},
      {"cutwork_segmentation", "Tools: Stroke", "Cutwork Segmentation"},
      {"density_map", "Troubleshoot", "Density Map"},
      {"display_stacking_order", "Visualize and Export", "Display Stacking Order"},
      {"duplicate_params", "Edit", "Duplicate Params"},
      {"element_info", "Troubleshoot", "Element Info"},
      {"fill_to_satin", "Tools: Fill", "Fill to Satin"},
      {"fill_to_stroke", "Tools: Fill", "Fill to Stroke"},
      {"flip", "Tools: Satin", "Flip Satin Column Rails"},
      {"generate_palette", "Thread Color Management", "Generate Palette"},
      {"global_commands", "Commands", "Add Commands to Document"},
      {"gradient_blocks", "Tools: Fill", "Convert to Gradient Blocks"},
      {"input", "", "Open Embroidery File"},
      {"install", "", "Install Add-ons for Inkscape"},
      {"install_custom_palette", "Thread Color Management", "Install Custom Palette"},
      {"jump_to_stroke", "Tools: Stroke", "Jump Stitch to Stroke"},
      {"jump_to_trim", "Commands", "Jump to Trim"},
      {"knockdown_fill", "Tools: Fill", "Knockdown Fill"},
      {"layer_commands", "Commands", "Add Layer Commands"},
      {"lettering", "Lettering", "Lettering"},
      {"lettering_along_path", "Lettering", "Lettering Along Path"},
      {"lettering_custom_font_dir", "Font Management", "Custom Font Directory"},
      {"lettering_edit_json", "Font Management", "Edit JSON"},
      {"lettering_font_sample", "Font Management", "Font Sampling"},
      {"lettering_force_lock_stitches", "Font Management", "Force Lock Stitches"},
      {"lettering_generate_json", "Font Management", "Generate JSON"},
      {"lettering_remove_kerning", "Font Management", "Remove Kerning"},
      {"lettering_set_color_sort_index", "Font Management", "Set Color Sort Index"},
      {"lettering_svg_font_to_layers", "Font Management", "Convert SVG Font to Glyph Layers"},
      {"letters_to_font", "Font Management", "Letters to Font"},
      {"object_commands", "Commands", "Attach Commands to Selected Objects"},
      {"object_commands_toggle_visibility", "Commands", "Toggle Command Visibility"},
      {"outline", "Tools: Fill", "Convert to Outline"},
      {"output", "", "Save Embroidery File"},
      {"palette_split_text", "Thread Color Management", "Split Text"},
      {"palette_to_text", "Thread Color Management", "Palette to Text"},
      {"params", "", "Params"},
      {"png_realistic", "", "Export PNG Realistic"},
      {"png_simple", "", "Export PNG Simple"},
      {"preferences", "", "Preferences"},
      {"print", "Visualize and Export", "PDF Export"},
      {"redwork", "Tools: Stroke", "Redwork"},
      {"remove_duplicated_points", "Edit", "Remove Duplicated Points"},
      {"remove_embroidery_settings", "Troubleshoot", "Remove Embroidery Settings"},
      {"reorder", "Edit", "Re-stack Objects in Order of Selection"},
      {"satin_multicolor", "Tools: Satin", "Multicolor Satin"},
      {"satin_to_stroke", "Tools: Satin", "Satin to Stroke"},
      {"select_elements", "Edit", "Select Embroidery Elements"},
      {"selection_to_anchor_line", "Edit", "Selection to Anchor Line"},
      {"selection_to_guide_line", "Edit", "Selection to Guide Line"},
      {"selection_to_pattern", "Edit", "Selection to Pattern"},
      {"sew_stack_editor", "", "Sew Stack Editor"},
      {"simulator", "Visualize and Export", "Simulator"},
      {"stitch_plan_preview", "Visualize and Export", "Stitch Plan Preview"},
      {"stitch_plan_preview_undo", "Visualize and Export", "Undo Stitch Plan Preview"},
      {"stroke_to_lpe_satin", "Tools: Stroke", "Stroke to Live Path Effect Satin"},
      {"stroke_to_satin", "Tools: Stroke", "Convert Line to Satin"},
      {"tartan", "Tools: Fill", "Tartan"},
      {"test_swatches", "Edit", "Generate Test Swatches"},
      {"thread_list", "Thread Color Management", "Generate Threadlist"},
      {"transform_elements", "Edit", "Transform"},
      {"troubleshoot", "Troubleshoot", "Troubleshoot Objects"},
      {"unlink_clone", "Edit", "Unlink Clone"},
      {"update_svg", "Troubleshoot", "Update SVG"},
      {"zigzag_line_to_satin", "Tools: Satin", "Zigzag Line to Satin"},
      {"zip", "", "Save as ZIP Archive"},
  };
  // Returned by reference to the function-local static, so pointers handed out by find_menu_entry
  // stay valid for the rest of the run.
  return table;
}

const MenuEntry* find_menu_entry(std::string_view command) {
  // A linear search by exact command name; the result is nullptr when the command has no entry.
  for (const MenuEntry& entry : menu_entries())
    if (entry.command == command) return &entry;
  return nullptr;
}

std::string option_label(std::string_view option_name) {
  std::string label;
  // Underscores and hyphens become spaces and only the first byte is upper-cased: fill_to_satin
  // gives "Fill to satin", and an empty name stays empty.
  for (char c : option_name) label += (c == '_' || c == '-') ? ' ' : c;
  if (!label.empty()) label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
  return label;
}

bool is_file_command(std::string_view command) {
  // True for input, output, zip, batch_lettering and every command that command_file_type maps to
  // a file type.
  return command == "input" || command == "output" || command == "zip" || command == "batch_lettering" ||
         command_file_type(command) != nullptr;
}

std::string effect_inx(std::string_view command, const MenuEntry& entry,
                       const std::vector<DeclaredOption>& options, std::string_view executable) {
  // Assembled in order: header, a hidden extension param naming the command, the dialog, the menu
  // placement, then the script that closes the root.
  std::string text = header(entry.label, command);
  text += hidden_param("extension", command);
  text += dialog_params(options);
  text += "  <effect>\n    <object-type>all</object-type>\n    <effects-menu>\n      <submenu name=\"Velunda\"";
  // An empty submenu places the entry directly under Velunda; otherwise a nested submenu element
  // holds it.
  if (entry.submenu.empty()) {
    text += "/>\n";
  } else {
    text += ">\n        <submenu name=\"" + xml_escape(entry.submenu) + "\"/>\n      </submenu>\n";
  }
  text += "    </effects-menu>\n  </effect>\n";
  return text + script(executable);
}

std::string output_inx(const embroidery::FormatInfo& format, std::string_view executable) {
  std::string text = header(file_type_name(format), "output." + format.extension);
  text += hidden_param("extension", "output");
  // Two hidden params carry the output command and the format's extension, so one command serves
  // every writable format.
  text += hidden_param("format", format.extension);
  // The write settings a user chooses in the save dialog; every other
  // library setting keeps the library's default.
  text += "  <param name=\"laser_mode\" gui-text=\"Laser mode (no lock stitches)\" type=\"bool\">false</param>\n";
  // Only PES gets a version choice; 6 is listed first and so is the dialog's starting value.
  if (format.extension == "pes") {
    text += "  <param name=\"pes_version\" gui-text=\"PES version\" type=\"optiongroup\" appearance=\"combo\">\n"
            "    <option value=\"6\">6</option>\n    <option value=\"1\">1</option>\n  </param>\n";
  }
  // dataloss true makes Inkscape treat the saved file as one that does not keep the whole drawing.
  text += "  <output>\n    <extension>." + xml_escape(format.extension) + "</extension>\n    <mimetype>" +
          xml_escape(mimetype(format)) + "</mimetype>\n    <filetypename>" + xml_escape(file_type_name(format)) +
          "</filetypename>\n    <filetypetooltip>" +
          xml_escape("Save design in " + upper(format.extension) + " format using Velunda") +
          "</filetypetooltip>\n    <dataloss>true</dataloss>\n  </output>\n";
  return text + script(executable);
}

std::string input_inx(const embroidery::FormatInfo& format, std::string_view executable) {
  std::string text = header(file_type_name(format), "input." + format.extension);
  // An input file has no dialog; only the hidden extension param naming the input command is
  // written.
  text += hidden_param("extension", "input");
  text += "  <input>\n    <extension>." + xml_escape(format.extension) + "</extension>\n    <mimetype>" +
          xml_escape(mimetype(format)) + "</mimetype>\n    <filetypename>" + xml_escape(file_type_name(format)) +
          "</filetypename>\n    <filetypetooltip>" +
          xml_escape("Open " + upper(format.extension) + " embroidery file with Velunda") +
          "</filetypetooltip>\n  </input>\n";
  return text + script(executable);
}

std::string command_output_inx(std::string_view command, const FileType& type,
                               const std::vector<DeclaredOption>& options, std::string_view executable) {
  // The id is output.<command>, so png_realistic and png_simple get separate entries although both
  // save .png files.
  std::string text = header(type.name, std::string("output.") + std::string(command));
  text += hidden_param("extension", command);
  text += dialog_params(options);
  text += "  <output>\n    <extension>." + xml_escape(type.extension) + "</extension>\n    <mimetype>" +
          xml_escape(type.mimetype) + "</mimetype>\n    <filetypename>" + xml_escape(type.name) +
          "</filetypename>\n    <filetypetooltip>" + xml_escape(type.tooltip) +
          "</filetypetooltip>\n    <dataloss>true</dataloss>\n  </output>\n";
  return text + script(executable);
}

std::string zip_inx(const std::vector<DeclaredOption>& options, std::string_view executable) {
  const std::string name = "Velunda: ZIP archive of several formats (*.zip)";
  // The same layout as command_output_inx, with a fixed name, id and ZIP file type.
  std::string text = header(name, "zip");
  text += hidden_param("extension", "zip");
  text += dialog_params(options);
  text += "  <output>\n    <extension>.zip</extension>\n    <mimetype>application/zip</mimetype>\n"
          "    <filetypename>" + xml_escape(name) + "</filetypename>\n    <filetypetooltip>" +
          "Save design in several formats as one ZIP archive using Velunda" +
          "</filetypetooltip>\n    <dataloss>true</dataloss>\n  </output>\n";
  return text + script(executable);
}

std::string batch_lettering_inx(const std::vector<DeclaredOption>& options, std::string_view executable) {
  const std::string name = "Velunda: Batch Lettering, one file per text (*.zip)";
  // Like zip_inx, but by the time generate_inx_files calls this, offer_installed_fonts has already
  // turned the font option into a choice.
  std::string text = header(name, "batch_lettering");
  text += hidden_param("extension", "batch_lettering");
  text += dialog_params(options);
  text += "  <output>\n    <extension>.zip</extension>\n    <mimetype>application/zip</mimetype>\n"
          "    <filetypename>" + xml_escape(name) + "</filetypename>\n    <filetypetooltip>" +
          "Set each text in an embroidery font and save the machine files as one ZIP archive using Velunda" +
          "</filetypetooltip>\n    <dataloss>true</dataloss>\n  </output>\n";
  return text + script(executable);
}

const FileType* command_file_type(std::string_view command) {
  // Commands offered as save targets rather than menu effects, each with a file type name,
  // extension, mimetype and tooltip; the returned pointer refers into this static table, and
  // unknown commands give nullptr.
  static const std::vector<std::pair<std::string_view, FileType>> types = {
      {"png_realistic",
       {"Velunda: realistic PNG (*.png)", "png", "image/png",
        "Save the design's stitches as a PNG image of lit thread using Velunda"}},
      {"png_simple",
       {"Velunda: simple PNG (*.png)", "png", "image/png",
        "Save the design's stitches as a PNG image of plain lines using Velunda"}},
      {"thread_list",
       {"Velunda: thread list (*.txt)", "txt", "text/plain",
        "Save the design's threads in sewing order as a text list using Velunda"}},
  };
  for (const auto& [name, type] : types)
    if (name == command) return &type;
  return nullptr;
}

// Batch lettering's font as a choice of the fonts installed when the menu
// files are made; a font added later can still be named on the command line.
void offer_installed_fonts(std::vector<DeclaredOption>& options) {
  for (DeclaredOption& option : options) {
    // Only a string option named font is changed; all other options pass through untouched.
    if (option.name != "font" || option.kind != Kind::String) continue;
    std::vector<host::OptionChoice> choices;
    for (const auto& font : lettering::get_font_list(false)) {
      const std::string name = font->marked_custom_font_name();
      // Fonts sharing a marked name are listed once; the choices are then sorted by label, and
      // each label equals its value.
      if (std::none_of(choices.begin(), choices.end(), [&](const auto& c) { return c.value == name; }))
        choices.push_back({name, name});
    }
    std::sort(choices.begin(), choices.end(), [](const auto& a, const auto& b) { return a.label < b.label; });
    // With no installed fonts the option stays a plain text field.
    if (choices.empty()) continue;
    option.dialog.choices = std::move(choices);
    option.dialog.open_choices = true;
  }
}

// Returns each description file as a name and its contents, without writing anything. Commands
// come first in registry order, then the format files.
std::vector<InxFile> generate_inx_files(std::string_view executable) {
  std::vector<InxFile> files;
  for (const CommandEntry& command : extensions()) {
    // Opening and saving machine files go through the format files below.
    if (command.development_only || command.name == "input" || command.name == "output") continue;
    // Window commands are only known by name where the windows are not built.
    if (!command.make) continue;
    std::vector<DeclaredOption> options;
    // Only the document commands have an option parser; Input takes a path.
    std::unique_ptr<CommandRun> instance = command.make();
    // A temporary instance is made only to read its declared dialog options; a command that is not
    // a VelundaExtension keeps an empty option list.
    if (auto* extension = dynamic_cast<VelundaExtension*>(instance.get()))
      options = extension->arg_parser.dialog_options();
    // The tartan editor is a window of its own; its options are for the command line.
    if (command.name == "tartan") options.clear();
    // zip, batch_lettering and the commands listed in command_file_type become save targets with
    // their own file names; every other command becomes a menu effect.
    if (command.name == "zip") {
      files.push_back({"velunda_output_zip.inx", zip_inx(options, executable)});
      continue;
    }
    if (command.name == "batch_lettering") {
      offer_installed_fonts(options);
      files.push_back({"velunda_output_batch_lettering.inx", batch_lettering_inx(options, executable)});
      continue;
    }
    if (const FileType* type = command_file_type(command.name)) {
      files.push_back({"velunda_output_" + command.name + ".inx",
                       command_output_inx(command.name, *type, options, executable)});
      continue;
    }
    // A command missing from the menu table still gets an entry, directly
    // under "Velunda" and labelled after its name.
    const std::string fallback_label = option_label(command.name);
    const MenuEntry* found = find_menu_entry(command.name);
    // The fallback entry has no submenu, so effect_inx puts it directly under Velunda;
    // fill_to_satin without a table entry would be labelled "Fill to satin".
    const MenuEntry entry = found ? *found : MenuEntry{command.name, "", fallback_label};
    files.push_back({"velunda_" + command.name + ".inx", effect_inx(command.name, entry, options, executable)});
  }
  for (const embroidery::FormatInfo& format : embroidery::supported_formats()) {
    // A format may yield two files: velunda_output_<ext>.inx when it has a writer and
    // velunda_input_<ext>.inx when offered_for_opening accepts it.
    if (format.writer) files.push_back({"velunda_output_" + format.extension + ".inx", output_inx(format, executable)});
    if (offered_for_opening(format))
      files.push_back({"velunda_input_" + format.extension + ".inx", input_inx(format, executable)});
  }
  return files;
}

}  // namespace velunda
