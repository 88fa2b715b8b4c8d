// The menu table and the writer of Inkscape's extension description files.
#include "extensions/menu.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <variant>

#include "extensions/registry.hpp"
#include "utils/string_utils.hpp"

namespace velunda {

namespace {

using Kind = host::OptionParser::Kind;
using DeclaredOption = host::OptionParser::DeclaredOption;

constexpr std::string_view ID_PREFIX = "org.velunda.";
constexpr std::string_view EXTENSION_NAMESPACE = "http://www.inkscape.org/namespace/inkscape/extension";
// Inkscape clamps numeric fields to min/max (0 to 10 unless given); the
// program checks its own ranges, so the dialog only keeps values sane.
constexpr std::string_view NUMBER_MIN = "-1000000";
constexpr std::string_view NUMBER_MAX = "1000000";

// Decimal places the dialog shows: enough for the default value.
int decimal_places(double value) {
  const std::string text = shortest_number_text(value);
  const auto dot = text.find('.');
  if (dot == std::string::npos || text.find('e') != std::string::npos) return 2;
  return std::max(2, static_cast<int>(text.size() - dot - 1));
}

std::string hidden_param(std::string_view name, std::string_view value) {
  return "  <param name=\"" + xml_escape(name) + "\" type=\"string\" gui-hidden=\"true\">" + xml_escape(value) +
         "</param>\n";
}

std::string option_param(const DeclaredOption& option) {
  const std::string head = "  <param name=\"" + xml_escape(option.name) + "\" gui-text=\"" +
                           xml_escape(option_label(option.name)) + "\" ";
  switch (option.kind) {
    case Kind::String:
      return head + "type=\"string\">" + xml_escape(std::get<std::string>(option.default_value)) + "</param>\n";
    case Kind::Integer:
      return head + "type=\"int\" min=\"" + std::string(NUMBER_MIN) + "\" max=\"" + std::string(NUMBER_MAX) +
             "\">" + std::to_string(std::get<long long>(option.default_value)) + "</param>\n";
    case Kind::Decimal: {
      const double value = std::get<double>(option.default_value);
      return head + "type=\"float\" precision=\"" + std::to_string(decimal_places(value)) + "\" min=\"" +
             std::string(NUMBER_MIN) + "\" max=\"" + std::string(NUMBER_MAX) + "\">" + shortest_number_text(value) +
             "</param>\n";
    }
    case Kind::Boolean:
      return head + "type=\"bool\">" + (std::get<bool>(option.default_value) ? "true" : "false") + "</param>\n";
  }
  return {};
}

std::string header(std::string_view name, std::string_view id) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<inkscape-extension xmlns=\"" +
         std::string(EXTENSION_NAMESPACE) + "\">\n  <name>" + xml_escape(name) + "</name>\n  <id>" +
         xml_escape(std::string(ID_PREFIX) + std::string(id)) + "</id>\n";
}

// Inkscape runs the program itself, found relative to the .inx file.
std::string script(std::string_view executable) {
  return "  <script>\n    <command location=\"inx\">" + xml_escape(executable) +
         "</command>\n  </script>\n</inkscape-extension>\n";
}

std::string file_type_name(const embroidery::FormatInfo& format) {
  return "Velunda: " + format.description + " (*." + format.extension + ")";
}

std::string mimetype(const embroidery::FormatInfo& format) {
  return "application/x-embroidery-" + format.extension;
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Colour lists and stitch lists are opened by the embroidery machine
// formats' owners; the generic text formats (csv, txt, json) would take
// over Inkscape's opening of every such file.
bool offered_for_opening(const embroidery::FormatInfo& format) {
  return format.reader && (format.category == "embroidery" || format.category == "color");
}

}  // namespace

// Labels carry no trailing "...": Inkscape adds it to every entry whose
// command opens an options dialog.
const std::vector<MenuEntry>& menu_entries() {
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
      {"png_realistic", "Visualize and Export", "Export PNG Realistic"},
      {"png_simple", "Visualize and Export", "Export PNG Simple"},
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
  return table;
}

const MenuEntry* find_menu_entry(std::string_view command) {
  for (const MenuEntry& entry : menu_entries())
    if (entry.command == command) return &entry;
  return nullptr;
}

std::string option_label(std::string_view option_name) {
  std::string label;
  for (char c : option_name) label += (c == '_' || c == '-') ? ' ' : c;
  if (!label.empty()) label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
  return label;
}

bool is_file_command(std::string_view command) {
  return command == "input" || command == "output" || command == "zip" || command == "batch_lettering";
}

std::string effect_inx(std::string_view command, const MenuEntry& entry,
                       const std::vector<DeclaredOption>& options, std::string_view executable) {
  std::string text = header(entry.label, command);
  text += hidden_param("extension", command);
  for (const DeclaredOption& option : options) text += option_param(option);
  text += "  <effect>\n    <object-type>all</object-type>\n    <effects-menu>\n      <submenu name=\"Velunda\"";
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
  text += hidden_param("format", format.extension);
  // The write settings a user chooses in the save dialog; every other
  // library setting keeps the library's default.
  text += "  <param name=\"laser_mode\" gui-text=\"Laser mode (no lock stitches)\" type=\"bool\">false</param>\n";
  if (format.extension == "pes") {
    text += "  <param name=\"pes_version\" gui-text=\"PES version\" type=\"optiongroup\" appearance=\"combo\">\n"
            "    <option value=\"6\">6</option>\n    <option value=\"1\">1</option>\n  </param>\n";
  }
  text += "  <output>\n    <extension>." + xml_escape(format.extension) + "</extension>\n    <mimetype>" +
          xml_escape(mimetype(format)) + "</mimetype>\n    <filetypename>" + xml_escape(file_type_name(format)) +
          "</filetypename>\n    <filetypetooltip>" +
          xml_escape("Save design in " + upper(format.extension) + " format using Velunda") +
          "</filetypetooltip>\n    <dataloss>true</dataloss>\n  </output>\n";
  return text + script(executable);
}

std::string input_inx(const embroidery::FormatInfo& format, std::string_view executable) {
  std::string text = header(file_type_name(format), "input." + format.extension);
  text += hidden_param("extension", "input");
  text += "  <input>\n    <extension>." + xml_escape(format.extension) + "</extension>\n    <mimetype>" +
          xml_escape(mimetype(format)) + "</mimetype>\n    <filetypename>" + xml_escape(file_type_name(format)) +
          "</filetypename>\n    <filetypetooltip>" +
          xml_escape("Open " + upper(format.extension) + " embroidery file with Velunda") +
          "</filetypetooltip>\n  </input>\n";
  return text + script(executable);
}

std::string zip_inx(const std::vector<DeclaredOption>& options, std::string_view executable) {
  const std::string name = "Velunda: ZIP archive of several formats (*.zip)";
  std::string text = header(name, "zip");
  text += hidden_param("extension", "zip");
  for (const DeclaredOption& option : options) text += option_param(option);
  text += "  <output>\n    <extension>.zip</extension>\n    <mimetype>application/zip</mimetype>\n"
          "    <filetypename>" + xml_escape(name) + "</filetypename>\n    <filetypetooltip>" +
          "Save design in several formats as one ZIP archive using Velunda" +
          "</filetypetooltip>\n    <dataloss>true</dataloss>\n  </output>\n";
  return text + script(executable);
}

std::string batch_lettering_inx(const std::vector<DeclaredOption>& options, std::string_view executable) {
  const std::string name = "Velunda: Batch Lettering, one file per text (*.zip)";
  std::string text = header(name, "batch_lettering");
  text += hidden_param("extension", "batch_lettering");
  for (const DeclaredOption& option : options) text += option_param(option);
  text += "  <output>\n    <extension>.zip</extension>\n    <mimetype>application/zip</mimetype>\n"
          "    <filetypename>" + xml_escape(name) + "</filetypename>\n    <filetypetooltip>" +
          "Set each text in an embroidery font and save the machine files as one ZIP archive using Velunda" +
          "</filetypetooltip>\n    <dataloss>true</dataloss>\n  </output>\n";
  return text + script(executable);
}

std::vector<InxFile> generate_inx_files(std::string_view executable) {
  std::vector<InxFile> files;
  for (const CommandEntry& command : extensions()) {
    // Opening and saving machine files go through the format files below.
    if (command.development_only || command.name == "input" || command.name == "output") continue;
    std::vector<DeclaredOption> options;
    // Only the document commands have an option parser; Input takes a path.
    std::unique_ptr<CommandRun> instance = command.make();
    if (auto* extension = dynamic_cast<VelundaExtension*>(instance.get()))
      options = extension->arg_parser.declared_options();
    if (command.name == "zip") {
      files.push_back({"velunda_output_zip.inx", zip_inx(options, executable)});
      continue;
    }
    if (command.name == "batch_lettering") {
      files.push_back({"velunda_output_batch_lettering.inx", batch_lettering_inx(options, executable)});
      continue;
    }
    // A command missing from the menu table still gets an entry, directly
    // under "Velunda" and labelled after its name.
    const std::string fallback_label = option_label(command.name);
    const MenuEntry* found = find_menu_entry(command.name);
    const MenuEntry entry = found ? *found : MenuEntry{command.name, "", fallback_label};
    files.push_back({"velunda_" + command.name + ".inx", effect_inx(command.name, entry, options, executable)});
  }
  for (const embroidery::FormatInfo& format : embroidery::supported_formats()) {
    if (format.writer) files.push_back({"velunda_output_" + format.extension + ".inx", output_inx(format, executable)});
    if (offered_for_opening(format))
      files.push_back({"velunda_input_" + format.extension + ".inx", input_inx(format, executable)});
  }
  return files;
}

}  // namespace velunda
