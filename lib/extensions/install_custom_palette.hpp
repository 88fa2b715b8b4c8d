// install_custom_palette: copies a user's GIMP palette file into the
// editor's palette folder, named so that the thread catalog loads it.
#pragma once

#include <filesystem>
#include <string>

#include "extensions/base.hpp"

namespace velunda {

class InstallCustomPalette : public VelundaExtension {
  VELUNDA_COMMAND(InstallCustomPalette)
 public:
  InstallCustomPalette();
  void effect() override;
};

// The installed file name: the file's name with "Velunda " in front unless
// it already begins with "Velunda".
std::string installed_palette_name(const std::filesystem::path& file);

}  // namespace velunda
