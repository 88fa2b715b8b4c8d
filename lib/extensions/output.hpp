// output: the design of the current document as one machine file on
// standard output, the format chosen by the editor's save dialog. Every
// dialog option reaches the embroidery file library as a write setting.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "embroidery/settings.hpp"
#include "extensions/base.hpp"
#include "stitch_plan/stitch_plan.hpp"

namespace velunda {

class Output : public VelundaExtension {
  VELUNDA_COMMAND(Output)
 public:
  // Takes every "--name=value" argument except --id out of `args` as a write
  // setting (see parse_export_settings); the rest goes to the ordinary
  // option parsing.
  void run(const std::vector<std::string>& args, std::ostream& out) override;
  void effect() override;

  // The settings of the current run, without "format".
  const embroidery::SettingsMap& settings() const { return settings_; }
  // The file extension to write.
  const std::string& format() const { return format_; }

 private:
  embroidery::SettingsMap settings_;
  std::string format_;
  std::ostream* out_ = nullptr;
};

// Splits command-line arguments into export settings and the arguments left
// for the option parser (--id=... and positionals). Each "--name=value" is
// split at its first "="; the value becomes a number if it reads as one,
// a boolean for exactly "true" or "false", and stays text otherwise. A bare
// "--name" is a flag that is set (true).
embroidery::SettingsMap parse_export_settings(const std::vector<std::string>& args,
                                              std::vector<std::string>& remaining);

// The stitch plan of the command's elements with the document's collapse
// and minimum stitch lengths, its colours named after the threads of the
// document's palette (or the best-matching one). `disable_ties` leaves out
// every lock stitch.
StitchPlan export_stitch_plan(VelundaExtension& command, bool disable_ties = false);

}  // namespace velunda
