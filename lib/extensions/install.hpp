// install: copies the program's thread palettes and symbol libraries into
// the editor's user configuration folder, where its swatches and symbols
// dialogs find them.
#pragma once

#include <filesystem>

#include "extensions/base.hpp"

namespace velunda {

class Install : public VelundaExtension {
  VELUNDA_COMMAND(Install)
 public:
  Install();
  void effect() override;
};

// Copies every regular file of `source` into `destination` (created with
// its parents when missing), replacing files of the same name. Throws
// std::filesystem::filesystem_error on the first failure.
void copy_addon_files(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace velunda
