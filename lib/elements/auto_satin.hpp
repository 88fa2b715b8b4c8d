// Auto-satin: finds a sewing order for satin columns (and running stitch
// strokes that show how to travel between them), cuts satins where that
// shortens travel, sews travel as running stitch along the centre line of
// satins that are covered later, jumps where nothing connects, and writes
// the result back as new satins and strokes, optionally with trims.
//
// The lettering calls auto_satin() on the satins of a rendered text group
// with a preserved order and without trims.
#pragma once

#include <optional>
#include <vector>

#include "elements/element.hpp"
#include "host/element.hpp"
#include "utils/point.hpp"

namespace velunda {

struct AutoSatinOptions {
  // Sew the elements in the given order and put each result back into its
  // source's group.
  bool preserve_order = false;
  std::optional<Point> start;
  std::optional<Point> end;
  // Trim after jumps longer than 1 mm outside the satins, and at the end.
  bool trim = false;
  // Leave the source objects (and their commands) in the document.
  bool keep_originals = false;
  // Where the "Auto-Route" group goes; by default right after the last
  // element in its parent.
  host::Element parent;
  std::optional<std::size_t> index;
};

// Routes `elements` (SatinColumn and Stroke elements; others are ignored)
// and returns the new nodes in sewing order. The elements must stay alive
// during the call; afterwards their nodes may be gone from the document.
// With a single satin, a start point and no end point, only a running stitch
// from the start point to the satin's start is added before the satin.
std::vector<host::Element> auto_satin(const std::vector<const EmbroideryElement*>& elements,
                                      const AutoSatinOptions& options = {});

}  // namespace velunda
