/*
 * Builds the lookup for parameter attributes and binds the namespace prefix. The fixed name list
 * is turned, on first use, into one table of ("name", "velunda:name") pairs plus a hash index from
 * name to position. VELUNDA_ATTRIBS holds no data of its own: each of its methods reads that
 * single shared table, so the map and its order cannot differ between callers. Namespace
 * registration goes through std::call_once, so repeated or concurrent calls register the prefix a
 * single time. tag_is is a plain string comparison.
 */
#include "svg/tags.hpp"

#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "host/namespaces.hpp"

namespace velunda {

void register_velunda_namespace() {
  // The flag is function-local and static, so every caller in every thread shares it and the
  // registration lambda runs at most once per process.
  static std::once_flag once;
  std::call_once(once, [] { host::register_namespace("velunda", VELUNDA_NAMESPACE_URI); });
}

namespace {

// The order here is the order that items() and velunda_param_names() report, and the attribute for
// each entry is "velunda:" followed by the name.
const std::vector<std::string> PARAM_NAMES = {
    "min_stitch_length_mm", "min_jump_stitch_length_mm", "ties", "force_lock_stitches", "lock_start",
    "lock_start_scale_mm", "lock_start_scale_percent", "lock_custom_start", "lock_end", "lock_end_scale_mm",
    "lock_end_scale_percent", "lock_custom_end", "clone", "flip_angle", "polyline", "angle", "auto_fill",
    "fill_method", "contour_strategy", "guided_fill_strategy", "join_style", "avoid_self_crossing",
    "smoothness_mm", "clockwise", "reverse", "meander_pattern", "meander_scale_percent", "meander_angle",
    "expand_mm", "fill_underlay", "fill_underlay_angle", "fill_underlay_inset_mm",
    "fill_underlay_max_stitch_length_mm", "fill_underlay_row_spacing_mm", "fill_underlay_skip_last",
    "max_stitch_length_mm", "row_spacing_mm", "end_row_spacing_mm", "skip_last", "staggers",
    "underlay_underpath", "underpath", "stop_at_ending_point", "flip", "clip", "rows_per_thread",
    "herringbone_width_mm", "tartan_angle", "enable_random_stitch_length", "random_stitch_length_jitter_percent",
    "gap_fill_rows", "stroke_method", "bean_stitch_repeats", "repeats", "running_stitch_length_mm",
    "running_stitch_tolerance_mm", "cutwork_needle", "zigzag_width_mm", "manual_pattern_placement",
    "flip_copies", "line_count", "min_line_dist_mm", "satin_guide_pattern_position", "exponent",
    "flip_exponent", "skip_start", "skip_end", "scale_axis", "scale_start", "scale_end", "rotate_ripples",
    "grid_size_mm", "grid_first", "satin_column", "satin_method", "short_stitch_distance_mm",
    "short_stitch_inset", "reverse_rails", "swap_satin_rails", "center_walk_underlay",
    "center_walk_underlay_stitch_length_mm", "center_walk_underlay_stitch_tolerance_mm",
    "center_walk_underlay_repeats", "center_walk_underlay_position", "contour_underlay",
    "contour_underlay_stitch_length_mm", "contour_underlay_stitch_tolerance_mm", "contour_underlay_inset_mm",
    "contour_underlay_inset_percent", "zigzag_underlay", "zigzag_spacing_mm", "zigzag_underlay_inset_mm",
    "zigzag_underlay_inset_percent", "zigzag_underlay_spacing_mm", "zigzag_underlay_max_stitch_length_mm",
    "e_stitch", "stroke_pull_compensation_mm", "pull_compensation_mm", "pull_compensation_percent",
    "stroke_first", "random_width_decrease_percent", "random_width_increase_percent",
    "random_zigzag_spacing_percent", "split_method", "split_staggers", "random_split_phase",
    "random_split_jitter_percent", "min_random_split_length_mm", "running_stitch_position",
    "start_at_nearest_point", "end_at_nearest_point", "invisible_layers", "layer_visibility", "trim_after",
    "stop_after", "random_seed", "manual_stitch", "grid_size", "sew_stack_only", "sew_stack"};

// The index keys are string_views into the names stored in items, so items must not change once
// the index has been built.
struct AttribTable {
  std::vector<std::pair<std::string, std::string>> items;
  std::unordered_map<std::string_view, std::size_t> index;
  AttribTable() {
    // Reserving the exact size means no reallocation while the pairs are appended.
    items.reserve(PARAM_NAMES.size());
    for (const auto& name : PARAM_NAMES) items.emplace_back(name, "velunda:" + name);
    // The index is filled only after items is complete, so every view points at a string that
    // stays put. If a name were listed twice, emplace would keep the first position while items
    // would hold both.
    for (std::size_t i = 0; i < items.size(); ++i) index.emplace(items[i].first, i);
  }
};

// A function-local static is built on the first call, and the language guarantees that this
// initialisation happens once even under concurrent first calls.
const AttribTable& table() {
  static const AttribTable t;
  return t;
}

}  // namespace

// This returns the same vector the table is built from, so its order matches items().
const std::vector<std::string>& velunda_param_names() { return PARAM_NAMES; }

const VelundaAttribs VELUNDA_ATTRIBS{};

const std::string& VelundaAttribs::at(std::string_view name) const {
  const auto& t = table();
  auto it = t.index.find(name);
  // A lookup with an unknown name does not insert anything; it fails with the offending name in
  // the message.
  if (it == t.index.end()) throw std::out_of_range("not a Velunda parameter: " + std::string(name));
  return t.items[it->second].second;
}

bool VelundaAttribs::contains(std::string_view name) const { return table().index.count(name) != 0; }

std::size_t VelundaAttribs::size() const { return table().items.size(); }

const std::vector<std::pair<std::string, std::string>>& VelundaAttribs::items() const { return table().items; }

// The comparison is exact and byte for byte, with no namespace resolution. The prefix must
// therefore be written exactly as the tag is stored: "svg:path" does not match a tag spelled with
// its namespace URI.
bool tag_is(std::string_view element_tag, std::string_view qualified) { return element_tag == qualified; }

}  // namespace velunda
