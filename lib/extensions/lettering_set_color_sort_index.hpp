// lettering_set_color_sort_index: gives the selected paths (and the paths
// and command groups inside selected groups) a colour sort index.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

class LetteringSetColorSortIndex : public VelundaExtension {
  VELUNDA_COMMAND(LetteringSetColorSortIndex)
 public:
  LetteringSetColorSortIndex();
  void effect() override;

 private:
  void set_index(host::Element node, const std::string& index);
};

}  // namespace velunda
