// The table of fill methods (see fill_method.hpp).
#include "elements/fill_method.hpp"

#include "elements/fill_stitch.hpp"

namespace velunda {

// do_auto_fill returns a group even when it is empty; this entry drops that group, so an empty
// piece yields no groups.
std::vector<StitchGroup> do_auto_fill_method(const FillStitch& element, const FillPiece& piece) {
  StitchGroup group = element.do_auto_fill(piece.piece, piece.start, piece.end);
  if (group.stitches.empty()) return {};
  return {std::move(group)};
}

const std::vector<FillMethod>& fill_methods() {
  // Built once. These ids are the fill_method values that to_stitch_groups looks up.
  static const std::vector<FillMethod> table = {
      {"auto_fill", &do_auto_fill_method},
      {"circular_fill", &do_circular_fill},
      {"contour_fill", &do_contour_fill},
      {"guided_fill", &do_guided_fill},
      {"linear_gradient_fill", &do_linear_gradient_fill},
      {"meander_fill", &do_meander_fill},
      {"tartan_fill", &do_tartan_fill},
  };
  return table;
}

const FillMethod* find_fill_method(std::string_view id) {
  // Linear search where the first match wins. An unknown id gives nullptr, which to_stitch_groups
  // replaces with auto fill.
  for (const FillMethod& method : fill_methods()) {
    if (method.id == id) return &method;
  }
  return nullptr;
}

std::vector<StitchGroup> top_stitch_group(const FillStitch& element, StitchGroup group,
                                          std::initializer_list<std::string_view> tags) {
  // No stitches give no group. Otherwise the one group gets the element's colour, lock stitches,
  // forced-lock flag and each tag in order, with no trim set.
  if (group.stitches.empty()) return {};
  group.color = element.color();
  group.lock_stitches = element.lock_stitches();
  group.force_lock_stitches = element.get_boolean_param("force_lock_stitches", false).value_or(false);
  for (std::string_view tag : tags) group.add_tag(tag);
  return {std::move(group)};
}

StitchGroup coloured_section_group(const FillStitch& element, const std::string& color, std::vector<Stitch> stitches,
                                   std::initializer_list<std::string_view> tags) {
  StitchGroup group;
  // The colour text goes through ThreadColor. Unlike top_stitch_group, the group is returned even
  // when it is empty, and trim_after is set by either a trim command or the trim_after parameter.
  group.color = ThreadColor(color);
  group.stitches = std::move(stitches);
  for (std::string_view tag : tags) group.add_tag(tag);
  group.force_lock_stitches = element.get_boolean_param("force_lock_stitches", false).value_or(false);
  group.lock_stitches = element.lock_stitches();
  group.trim_after = element.has_command("trim") || element.get_boolean_param("trim_after", false).value_or(false);
  return group;
}

}  // namespace velunda
