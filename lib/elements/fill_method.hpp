// The family of fill methods behind FillStitch. Each method is one entry
// point, defined in its own file (fill_method_<name>.cpp), that sews one
// piece of the element's shape into stitch groups; the table below names
// them. Adding a method touches the table and one new file.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "geos/geometry.hpp"
#include "stitch_plan/stitch_group.hpp"
#include "tartan/tartan_settings.hpp"
#include "utils/point.hpp"

namespace velunda {

class FillStitch;

// One piece to fill: a polygon of the expanded shape, the polygon of the
// element's shape it came from, its index among the expanded pieces, and
// where stitching should start and end (absent: anywhere).
struct FillPiece {
  geos::GeometryView piece;
  geos::GeometryView unexpanded;
  std::size_t index = 0;
  std::optional<Point> start;
  std::optional<Point> end;
};

// Stitch groups of one piece; failures meant for the user go through the
// element's fatal().
using FillMethodEntry = std::vector<StitchGroup> (*)(const FillStitch& element, const FillPiece& piece);

struct FillMethod {
  std::string_view id;
  FillMethodEntry stitch;
};

// Every method available, by id.
const std::vector<FillMethod>& fill_methods();
// The method of that id, or nullptr.
const FillMethod* find_fill_method(std::string_view id);

// A method's top stitches as the element's group: its colour, lock
// stitches and forced locks, and `tags`; nothing when there are no stitches.
std::vector<StitchGroup> top_stitch_group(const FillStitch& element, StitchGroup group,
                                          std::initializer_list<std::string_view> tags);

// One section of a multicoloured method as a group in its own colour,
// with the element's lock stitches and forced locks, a trim after it when
// the element asks for one, and `tags` on its stitches.
StitchGroup coloured_section_group(const FillStitch& element, const std::string& color, std::vector<Stitch> stitches,
                                   std::initializer_list<std::string_view> tags);

// The members.
std::vector<StitchGroup> do_auto_fill_method(const FillStitch& element, const FillPiece& piece);
std::vector<StitchGroup> do_contour_fill(const FillStitch& element, const FillPiece& piece);
std::vector<StitchGroup> do_guided_fill(const FillStitch& element, const FillPiece& piece);
std::vector<StitchGroup> do_meander_fill(const FillStitch& element, const FillPiece& piece);
std::vector<StitchGroup> do_circular_fill(const FillStitch& element, const FillPiece& piece);
std::vector<StitchGroup> do_linear_gradient_fill(const FillStitch& element, const FillPiece& piece);
std::vector<StitchGroup> do_tartan_fill(const FillStitch& element, const FillPiece& piece);

// The element's tartan settings; the default pattern when it has none.
// Settings that cannot be read stop the element with a message.
TartanSettings tartan_settings_of(const FillStitch& element);

}  // namespace velunda
