// The output command: option parsing into write settings, and the export
// stitch plan that the file-writing commands share.
#include "extensions/output.hpp"

#include <iostream>
#include <ostream>
#include <variant>

#include "exceptions.hpp"
#include "extensions/utils/left_out_objects.hpp"
#include "host/numbers.hpp"
#include "i18n.hpp"
#include "metadata.hpp"
// lib/output.hpp; a plain "output.hpp" would name this folder's command header.
#include "../output.hpp"
#include "threads/catalog.hpp"

namespace velunda {

embroidery::SettingsMap parse_export_settings(const std::vector<std::string>& args,
                                              std::vector<std::string>& remaining) {
  embroidery::SettingsMap settings;
  for (const std::string& arg : args) {
    if (!arg.starts_with("--") || arg == "--" || arg.starts_with("--id=")) {
      remaining.push_back(arg);
      continue;
    }
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      settings[arg.substr(2)] = true;
      continue;
    }
    std::string name = arg.substr(2, eq - 2);
    std::string value = arg.substr(eq + 1);
    if (std::optional<double> number = host::parse_number(value)) {
      settings[name] = *number;
    } else if (value == "true" || value == "false") {
      settings[name] = value == "true";
    } else {
      settings[name] = std::move(value);
    }
  }
  return settings;
}

StitchPlan export_stitch_plan(VelundaExtension& command, bool disable_ties) {
  VelundaMetadata metadata = command.get_velunda_metadata();
  std::vector<StitchGroup> groups = command.elements_to_stitch_groups(command.elements);
  StitchPlan plan = stitch_groups_to_stitch_plan(groups, metadata.get<double>("collapse_len_mm", 3.0),
                                                 metadata.get<double>("min_stitch_len_mm", 0.1), disable_ties);
  std::optional<std::string> palette;
  if (std::optional<nlohmann::json> name = metadata.get("thread-palette"); name && name->is_string()) {
    palette = name->get<std::string>();
  }
  thread_catalog()->match_and_apply_palette(plan, palette);
  return plan;
}

void Output::run(const std::vector<std::string>& args, std::ostream& out) {
  std::vector<std::string> remaining;
  settings_ = parse_export_settings(args, remaining);
  // The extension is taken from the argument's text, so that a numeric
  // extension keeps its spelling.
  format_.clear();
  for (const std::string& arg : args) {
    if (arg.starts_with("--format=")) format_ = arg.substr(9);
  }
  settings_.erase("format");
  if (format_.empty()) throw UsageError(_("No embroidery file format given (--format=<extension>)."));
  out_ = &out;
  VelundaExtension::run(remaining, out);
}

void Output::effect() {
  // The output is the machine file: with nothing to stitch, Inkscape (or
  // a script) must not save the SVG document under the file's name.
  report_left_out_objects(get_nodes(true));
  if (!get_elements()) throw SystemExit(1);
  bool laser_mode = false;
  if (auto it = settings_.find("laser_mode"); it != settings_.end()) {
    if (const bool* value = std::get_if<bool>(&it->second)) laser_mode = *value;
  }
  StitchPlan plan = export_stitch_plan(*this, laser_mode);
  if (plan.num_stitches() == 0) {
    std::cerr << _("None of the objects gives any stitches: there is nothing to write.") << "\n";
    throw SystemExit(1);
  }

  TemporaryDirectory directory;
  const std::filesystem::path file = directory.path() / ("embroidery." + format_);
  write_embroidery_file(file, plan, svg(), settings_);
  const std::string bytes = read_file_bytes(file);
  out_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  skip_output();
}

}  // namespace velunda
