// palette_to_text: a palette file's threads as coloured text objects in a
// new layer, one "<name> <number>" per thread.
#pragma once

#include <string>

#include "extensions/base.hpp"
#include "threads/palette.hpp"

namespace velunda {

inline constexpr const char* PALETTE_LAYER_ID = "__velunda_palette__";

class PaletteToText : public VelundaExtension {
  VELUNDA_COMMAND(PaletteToText)
 public:
  PaletteToText();
  void effect() override;
};

// The palette of a file. "File does not exist." or "Cannot read palette:
// ..." ends the command (status 1); lines that are not threads are named in
// a message.
ThreadPalette read_palette_file_or_exit(const std::string& path);

}  // namespace velunda
