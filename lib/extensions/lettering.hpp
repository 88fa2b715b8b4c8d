// lettering: the lettering window. The user types text, picks a font and
// options and watches the stitched result; Apply writes the text into the
// document as a lettering group that keeps its settings, so that running
// the command again on that group (or anything inside it) edits it again.
#pragma once

#include <optional>

#include "extensions/base.hpp"

namespace velunda {

class Lettering : public VelundaExtension {
  VELUNDA_COMMAND(Lettering)
 public:
  Lettering();
  void effect() override;
};

// The lettering groups (groups with velunda:lettering) that the selected
// nodes are or lie inside, each once, in selection order.
std::vector<host::Element> selected_lettering_groups(const host::Document& document);

// A new, empty group labelled "Velunda Lettering" with the correction
// transform for a child of `layer`, appended to it.
host::Element create_lettering_group(host::Element layer);

}  // namespace velunda
