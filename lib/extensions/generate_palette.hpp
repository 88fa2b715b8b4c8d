// generate_palette: a GIMP palette file written from the selected text
// objects, each text naming a thread ("Sugar Pink 1624") in its fill colour.
#pragma once

#include <string>
#include <vector>

#include "extensions/base.hpp"
#include "threads/thread_color.hpp"

namespace velunda {

class GeneratePalette : public VelundaExtension {
  VELUNDA_COMMAND(GeneratePalette)
 public:
  GeneratePalette();
  void effect() override;
};

// The palette file text: header, then one line per thread (components
// right-aligned in 3 characters and a tab each, the name right-aligned in
// 30, four blanks, the number); no line break after the last line.
std::string palette_file_text(const std::string& palette_name, const std::vector<ThreadColor>& threads);

// A text object's content as a thread: a last word of digits only (with
// more words before it) is the number, else the number is "0".
ThreadColor thread_from_text(const std::string& text, const ThreadColor& color);

}  // namespace velunda
