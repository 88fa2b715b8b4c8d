// element_info: a window with facts about the selected elements (type,
// method, size, stitch counts, shortest and longest stitch) and about all of
// them together. The document is never written back.
#pragma once

#include <vector>

#include "extensions/base.hpp"
#include "gui/element_info_window.hpp"

namespace velunda {

class ElementInfo : public VelundaExtension {
  VELUNDA_COMMAND(ElementInfo)
 public:
  void effect() override;
  // The rows for the selected elements: the general rows first, then each
  // element's (the elements must have been collected).
  std::vector<gui::ListItem> info_rows();
};

}  // namespace velunda
