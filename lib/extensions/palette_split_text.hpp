// palette_split_text: each selected multi-line text becomes one text object
// per line, stacked where the lines were, so that generate_palette reads
// each line as a thread.
#pragma once

#include <string>
#include <vector>

#include "extensions/base.hpp"

namespace velunda {

class PaletteSplitText : public VelundaExtension {
  VELUNDA_COMMAND(PaletteSplitText)
 public:
  void effect() override;

 private:
  void split_text(host::Element text);
};

// The lines of a text element, last line first, empty lines left out: its
// "line" spans when it has any, else its text split at line breaks.
std::vector<std::string> text_lines_reversed(host::Element text);

}  // namespace velunda
