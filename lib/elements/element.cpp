/*
 * Implements the base embroidery element. It reads the node's velunda: parameters, parsing them,
 * clamping them to their declared bounds and converting _mm values to pixels. It caches data
 * derived from the node on first use: transform, path, flattened polylines, clip shape, commands
 * and lock stitches. It turns the node into stitch groups: embroider wraps embroider_unguarded,
 * which first looks in the stitch cache under get_cache_key. On a miss it validates, calls the
 * type's to_stitch_groups, checks the stitch budget, applies patterns, trim and stop flags and
 * minimum lengths, then stores the result. The cached members are filled lazily from const
 * methods; set_param and remove_param drop only the parsed parameter list.
 */
#include "elements/element.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <mutex>
#include <sstream>
#include <typeindex>
#include <unordered_map>

#include "bug_report.hpp"
#include "elements/param_bounds.hpp"
#include "elements/stitch_budget.hpp"
#include "elements/stitch_group_io.hpp"
#include "exceptions.hpp"
#include "host/numbers.hpp"
#include "i18n.hpp"
#include "marker.hpp"
#include "patterns.hpp"
#include "svg/clip.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "svg/units.hpp"
#include "utils/cache.hpp"
#include "utils/cache_key.hpp"
#include "utils/string_utils.hpp"

namespace velunda {

namespace {

// Trims whitespace from both ends, so empty or all-blank text gives an empty string. The cast to
// unsigned char keeps isspace defined for bytes above 127.
std::string strip(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

bool ends_with(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Infinity and NaN are rejected like unparsable text, so text that reads as infinite falls back to
// the caller's default.
std::optional<double> parse_double(const std::string& text) {
  auto v = host::parse_number(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// from_chars does not accept a leading '+', so one is skipped first. Trailing characters, empty
// text, a lone "+" and out-of-range values all fail. For example, "+12" gives 12, while "12mm" and
// "1.5" give nullopt.
std::optional<long long> parse_whole(const std::string& text) {
  long long value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return value;
}

// Works on a copy and maps both handles and the on-curve point of every node through t.
host::CubicSuperPath transform_csp(const host::CubicSuperPath& csp, const host::Transform& t) {
  host::CubicSuperPath out = csp;
  for (auto& sub : out) {
    for (auto& node : sub) {
      node.handle_in = t.apply(node.handle_in);
      node.point = t.apply(node.point);
      node.handle_out = t.apply(node.handle_out);
    }
  }
  return out;
}

Point to_point(const host::Vector2d& v) { return {v.x, v.y}; }

// Gives the perpendicular distance as the 2D cross product of p - a with the unit chord direction.
// A zero-length chord (a == b) falls back to the plain distance to a.
double distance_to_chord(const Point& p, const Point& a, const Point& b) {
  Point ab = b - a;
  double len = ab.length();
  if (len == 0) return p.distance(a);
  Point direction = ab / len;
  return std::abs((p - a).x * direction.y - (p - a).y * direction.x);
}

// Halves the cubic until its control points lie within 0.1 of its chord and
// keeps the on-curve points (without the start point).
void flatten_cubic(std::vector<Point>& out, Point p0, Point p1, Point p2, Point p3, int depth) {
  double d1 = distance_to_chord(p1, p0, p3);
  double d2 = distance_to_chord(p2, p0, p3);
  // Coordinates so large that the distances overflow cannot be subdivided
  // meaningfully; the depth limit bounds a curve to 2^16 points.
  bool flat = !std::isfinite(d1) || !std::isfinite(d2) || (d1 <= 0.1 && d2 <= 0.1);
  // Only the end point is appended; the caller supplies the start point, so neighbouring segments
  // never duplicate a point.
  if (flat || depth >= 16) {
    out.push_back(p3);
    return;
  }
  // This is the de Casteljau split at t = 0.5. For p0 (0,0), p1 (0,1), p2 (1,1), p3 (1,0): p01
  // (0,0.5), p12 (0.5,1), p23 (1,0.5), then p012 (0.25,0.75), p123 (0.75,0.75), giving mid
  // (0.5,0.75).
  Point p01 = (p0 + p1) * 0.5, p12 = (p1 + p2) * 0.5, p23 = (p2 + p3) * 0.5;
  Point p012 = (p01 + p12) * 0.5, p123 = (p12 + p23) * 0.5;
  Point mid = (p012 + p123) * 0.5;
  flatten_cubic(out, p0, p01, p012, mid, depth + 1);
  flatten_cubic(out, mid, p123, p23, p3, depth + 1);
}

geos::Coord coord_of(const Point& p) { return {p.x, p.y}; }

}  // namespace

// Only the node is stored; everything else is derived from it lazily and cached in mutable
// members.
EmbroideryElement::EmbroideryElement(host::Element node_) : node(node_) {}

std::string EmbroideryElement::id() const { return node.get_id(); }

// ------------------------------------------------------------ parameters

std::vector<Param> EmbroideryElement::get_params() const { return base_params(); }

// Builds the parameters every element shares, with sort_index 200 to 213. A select_items pair ties
// a parameter to one value of lock_start or lock_end.
std::vector<Param> EmbroideryElement::base_params() {
  // Builds the combo choices from the lock defaults of one position, as id and translated name
  // with no third field.
  auto locks = [](bool start) {
    std::vector<ParamOption> options;
    for (const auto& def : lock_defaults(start ? LockPosition::start : LockPosition::end)) {
      options.push_back({def->id(), def->name(), std::nullopt});
    }
    return options;
  };
  std::vector<Param> p;
  auto add = [&p](Param param) { p.push_back(std::move(param)); };
  add({.name = "min_stitch_length_mm", .description = _("Minimum stitch length"), .unit = "mm", .type = "float",
       .tooltip = _("Overwrite global minimum stitch length setting. Shorter stitches than that will be removed."),
       .sort_index = 200});
  add({.name = "min_jump_stitch_length_mm", .description = _("Minimum jump stitch length"), .unit = "mm",
       .type = "float",
       .tooltip = _("Overwrite global minimum jump stitch length setting. Shorter distances to the next object will "
                    "have no lock stitches."),
       .sort_index = 201});
  // The chosen index is stored as text. lock_stitches reads 0 as both ends, 1 as start only, 2 as
  // end only and 3 as neither.
  add({.name = "ties", .description = _("Allow lock stitches"), .type = "dropdown",
       .dropdown_options = {_("Both"), _("Before"), _("After"), _("Neither")}, .default_value = "0",
       .tooltip = _("Tie thread at the beginning and/or end of this object. Manual stitch will only add lock "
                    "stitches if force lock stitched is checked."),
       .sort_index = 202});
  add({.name = "force_lock_stitches", .description = _("Force lock stitches"), .type = "boolean",
       .default_value = "false",
       .tooltip = _("Sew lock stitches after sewing this element, even if the distance to the next object is "
                    "shorter than defined by the minimum jump stitch length value in the Velunda preferences."),
       .sort_index = 203});
  add({.name = "lock_start", .description = _("Tack stitch"), .type = "combo", .combo_options = locks(true),
       .default_value = "half_stitch", .sort_index = 204});
  add({.name = "lock_custom_start", .description = _("Custom path"), .type = "string", .default_value = "",
       .tooltip = _("Enter a custom path. For svg paths The last node will not be embroidered, but represents the "
                    "first stitch of the element."),
       .sort_index = 205, .select_items = {{"lock_start", "custom"}}});
  add({.name = "lock_start_scale_mm", .description = _("Scale tack stitch"), .unit = "mm", .type = "float",
       .default_value = "0.7", .tooltip = _("Set stitch length. A 1 in a custom path equals this values."),
       .sort_index = 206, .select_items = {{"lock_start", "back_forth"}, {"lock_start", "custom"}}});
  add({.name = "lock_start_scale_percent", .description = _("Scale tack stitch"), .unit = "%", .type = "float",
       .default_value = "100", .sort_index = 207,
       .select_items = {{"lock_start", "arrow"}, {"lock_start", "bowtie"}, {"lock_start", "cross"},
                        {"lock_start", "star"}, {"lock_start", "simple"}, {"lock_start", "triangle"},
                        {"lock_start", "zigzag"}, {"lock_start", "custom"}}});
  add({.name = "lock_end", .description = _("Lock stitch"), .type = "combo", .combo_options = locks(false),
       .default_value = "half_stitch", .sort_index = 208});
  add({.name = "lock_custom_end", .description = _("Custom path"), .type = "string", .default_value = "",
       .tooltip = _("Enter a custom path. For svg paths the first node will not be embroidered, but represents the "
                    "last stitch of the element."),
       .sort_index = 209, .select_items = {{"lock_end", "custom"}}});
  add({.name = "lock_end_scale_mm", .description = _("Scale lock stitch"), .unit = "mm", .type = "float",
       .default_value = "0.7", .tooltip = _("Set stitch length. A 1 in a custom path equals this values."),
       .sort_index = 210, .select_items = {{"lock_end", "back_forth"}, {"lock_end", "custom"}}});
  add({.name = "lock_end_scale_percent", .description = _("Scale lock stitch"), .unit = "%", .type = "float",
       .default_value = "100", .sort_index = 211,
       .select_items = {{"lock_end", "arrow"}, {"lock_end", "cross"}, {"lock_end", "bowtie"},
                        {"lock_end", "star"}, {"lock_end", "simple"}, {"lock_end", "triangle"},
                        {"lock_end", "zigzag"}, {"lock_end", "custom"}}});
  add({.name = "trim_after", .description = _("Trim After"), .type = "boolean", .default_value = "false",
       .tooltip = _("Add a TRIM command after stitching this object."), .sort_index = 212});
  add({.name = "stop_after", .description = _("Stop After"), .type = "boolean", .default_value = "false",
       .tooltip = _("Add a STOP command after stitching this object."), .sort_index = 213});
  return p;
}

// Sort index 100 places it before the shared parameters; the caller decides which other parameter
// values it is tied to.
Param EmbroideryElement::random_seed_param(std::vector<std::pair<std::string, std::string>> select_items) {
  return {.name = "random_seed", .description = _("Random seed"), .type = "random_seed", .default_value = "",
          .tooltip = _("Use a specific seed for randomized attributes. Uses the element ID if empty."),
          .sort_index = 100, .select_items = std::move(select_items)};
}

namespace {

using NamesAndDefaults = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The names and defaults of a type's declarations, sorted by name with one
// entry per name (a later declaration's default wins, as in a map built
// from them in order). Building a table costs its translated texts; with
// thousands of elements in a design that showed, so each type's table is
// read once per process.
const NamesAndDefaults& names_and_defaults(const EmbroideryElement& element) {
  // One table per dynamic type, shared by all threads. The lock covers both the lookup and the
  // build, so get_params must not call back into this function. The returned reference stays valid
  // because unordered_map never moves its elements on rehash.
  static std::mutex mutex;
  static std::unordered_map<std::type_index, NamesAndDefaults> by_type;
  std::lock_guard lock(mutex);
  auto [entry, added] = by_type.try_emplace(std::type_index(typeid(element)));
  if (added) {
    std::map<std::string, std::optional<std::string>> sorted;
    for (const auto& p : element.get_params()) sorted[p.name] = p.default_value;
    entry->second.assign(sorted.begin(), sorted.end());
  }
  return entry->second;
}

constexpr std::string_view PARAM_PREFIX = "velunda:";

}  // namespace

// Every declared name appears exactly once. The value is the trimmed attribute text, else the
// declared default, else nullopt. The table is already sorted, so hinting at the end inserts each
// entry without a search.
std::map<std::string, std::optional<std::string>> EmbroideryElement::get_params_and_values() const {
  std::map<std::string, std::optional<std::string>> out;
  for (const auto& [name, fallback] : names_and_defaults(*this)) out.emplace_hint(out.end(), name, get_param(name, fallback));
  return out;
}

// Writes the same map without building it: the entry count first, then a name and value per entry,
// in the table's sorted order. It must stay in step with get_params_and_values, or equal
// parameters would give different keys.
void EmbroideryElement::feed_params_and_values(CacheKeyGenerator& key) const {
  // The bytes of key.update(get_params_and_values()).
  const NamesAndDefaults& table = names_and_defaults(*this);
  key.begin_map(table.size());
  for (const auto& [name, fallback] : table) {
    key.update(name);
    const std::optional<std::string>& value = raw_param(name);
    key.update(value ? value : fallback);
  }
}

// The first call scans the node's attributes once and stores each velunda: name without its
// prefix, with its trimmed text. Empty or blank text is stored as nullopt, which reads the same as
// absent. The returned reference points into params_ or a static empty value; set_param and
// remove_param reset params_, so the reference must not be held across them.
const std::optional<std::string>& EmbroideryElement::raw_param(const std::string& name) const {
  static const std::optional<std::string> absent;
  if (!params_) {
    params_.emplace();
    for (auto& [attribute, text] : node.attributes()) {
      if (!attribute.starts_with(PARAM_PREFIX)) continue;
      // A foreign namespace may use the same prefix: only ours counts.
      if (!node.has(attribute)) continue;
      std::optional<std::string> value;
      std::string stripped = strip(text);
      if (!stripped.empty()) value = std::move(stripped);
      params_->emplace_back(attribute.substr(PARAM_PREFIX.size()), std::move(value));
    }
  }
  // Linear search; with duplicate names the first attribute in the node's order wins.
  for (const auto& [present, value] : *params_) {
    if (present == name) return value;
  }
  return absent;
}

std::optional<std::string> EmbroideryElement::get_param(const std::string& name,
                                                        std::optional<std::string> fallback) const {
  const auto& value = raw_param(name);
  return value ? value : fallback;
}

// Matching ignores case: yes, y, true, t and 1 give true. Any other stored text gives false, not
// the fallback; for example "No" is false and "TRUE" is true. Only a missing or blank value
// returns the fallback.
std::optional<bool> EmbroideryElement::get_boolean_param(const std::string& name,
                                                         std::optional<bool> fallback) const {
  const auto& value = raw_param(name);
  if (!value) return fallback;
  std::string lower = *value;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == "yes" || lower == "y" || lower == "true" || lower == "t" || lower == "1";
}

namespace {

// A stored value within the parameter's declared bounds (see
// param_bounds.hpp): a value typed into the file by hand must not make the
// stitching run away before any budget can look at it.
double within_declared_bounds(const std::string& name, double value) {
  const ParamBounds bounds = param_bounds(name);
  // A negative minimum length is stored on purpose (imported files keep
  // every stitch): only the editor keeps it from being typed.
  const bool negative_means_none = name == "min_stitch_length_mm" || name == "min_jump_stitch_length_mm";
  // The minimum is skipped for the two minimum-length parameters, so their negative values
  // survive; the maximum still applies.
  if (bounds.min && value < *bounds.min && !negative_means_none) value = *bounds.min;
  if (bounds.max && value > *bounds.max) value = *bounds.max;
  return value;
}

}  // namespace

// A stored value that does not parse leaves the fallback in place, and the fallback is not
// clamped. The _mm conversion applies to whichever value results, including the fallback, so _mm
// fallbacks are given in millimetres.
std::optional<double> EmbroideryElement::get_float_param(const std::string& name,
                                                         std::optional<double> fallback) const {
  std::optional<double> result = fallback;
  if (const auto& value = raw_param(name)) {
    if (auto parsed = parse_double(*value)) result = within_declared_bounds(name, *parsed);
  }
  if (result && ends_with(name, "_mm")) *result *= PIXELS_PER_MM;
  return result;
}

// The stored value is clamped first, then a _mm name converts it to pixels, truncating toward
// zero. Unlike get_float_param, a missing or unparsable value returns the fallback as given,
// without bounds or conversion.
std::optional<long long> EmbroideryElement::get_int_param(const std::string& name,
                                                          std::optional<long long> fallback) const {
  const auto& value = raw_param(name);
  if (!value) return fallback;
  auto parsed = parse_whole(*value);
  if (!parsed) return fallback;
  const ParamBounds bounds = param_bounds(name);
  if (bounds.min && static_cast<double>(*parsed) < *bounds.min) *parsed = static_cast<long long>(*bounds.min);
  if (bounds.max && static_cast<double>(*parsed) > *bounds.max) *parsed = static_cast<long long>(*bounds.max);
  if (ends_with(name, "_mm")) return static_cast<long long>(std::trunc(static_cast<double>(*parsed) * PIXELS_PER_MM));
  return parsed;
}

// Splits on whitespace. One number is used for both halves, and numbers after the second are
// ignored. If either of the first two fails to parse, the whole fallback is returned, unclamped.
// No mm conversion happens here.
std::pair<double, double> EmbroideryElement::get_split_float_param(const std::string& name,
                                                                   std::pair<double, double> fallback) const {
  const auto& value = raw_param(name);
  if (!value) return fallback;
  std::istringstream pieces(*value);
  std::vector<std::string> parts;
  for (std::string piece; pieces >> piece;) parts.push_back(piece);
  if (parts.empty()) return fallback;
  auto first = parse_double(parts[0]);
  if (!first) return fallback;
  *first = within_declared_bounds(name, *first);
  if (parts.size() == 1) return {*first, *first};
  auto second = parse_double(parts[1]);
  if (!second) return fallback;
  return {*first, within_declared_bounds(name, *second)};
}

// Converts both halves, including a fallback pair, from millimetres to pixels.
std::pair<double, double> EmbroideryElement::get_split_mm_param_as_px(const std::string& name,
                                                                      std::pair<double, double> fallback) const {
  auto [a, b] = get_split_float_param(name, fallback);
  return {a * PIXELS_PER_MM, b * PIXELS_PER_MM};
}

// Splits on single spaces and skips the empty pieces left by repeated spaces. One bad piece
// discards all of them: "1 2 x" with fallback "3" gives {3}, and a fallback that does not parse
// gives {0}. Empty text gives an empty vector, and no bounds are applied.
std::vector<long long> EmbroideryElement::get_multiple_int_param(const std::string& name,
                                                                 const std::string& fallback) const {
  std::string text = get_param(name, fallback).value_or(fallback);
  std::vector<long long> out;
  std::size_t start = 0;
  bool failed = false;
  // Using <= lets text ending in a space reach start == size, which yields an empty piece that is
  // skipped before the break.
  while (start <= text.size()) {
    std::size_t space = text.find(' ', start);
    std::string piece = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
    if (!piece.empty()) {
      if (auto v = parse_whole(piece)) out.push_back(*v);
      else failed = true;
    }
    if (space == std::string::npos) break;
    start = space + 1;
  }
  if (failed) return {parse_whole(strip(fallback)).value_or(0)};
  return out;
}

// Text that fails to parse or convert is ignored and the fallback is used; with no fallback the
// result is an empty DotDict.
DotDict EmbroideryElement::get_json_param(const std::string& name, const std::optional<DotDict>& fallback) const {
  if (const auto& value = raw_param(name)) {
    try {
      return DotDict::from_json(nlohmann::json::parse(*value));
    } catch (const std::exception&) {
    }
  }
  return fallback ? *fallback : DotDict();
}

// VELUNDA_ATTRIBS.at throws std::out_of_range for a name it does not list. Resetting params_ makes
// the next read rescan the node's attributes.
void EmbroideryElement::set_param(const std::string& name, const std::string& value) {
  node.set(VELUNDA_ATTRIBS.at(name), value);
  params_.reset();
}

void EmbroideryElement::set_param(const std::string& name, double value) { set_param(name, shortest_number_text(value)); }

void EmbroideryElement::set_param(const std::string& name, long long value) {
  set_param(name, std::to_string(value));
}

// Written as "True"/"False", which get_boolean_param reads back case-insensitively.
void EmbroideryElement::set_param(const std::string& name, bool value) {
  set_param(name, std::string(value ? "True" : "False"));
}

void EmbroideryElement::set_json_param(const std::string& name, const DotDict& value) {
  set_param(name, value.to_json().dump());
}

// Removing a parameter the node does not carry is treated as a caller error and throws.
void EmbroideryElement::remove_param(const std::string& name) {
  if (!node.remove_attribute(VELUNDA_ATTRIBS.at(name))) {
    throw std::logic_error("remove_param: the attribute velunda:" + name + " does not exist");
  }
  params_.reset();
}

// A blank stored seed reads as absent in raw_param, so the node id is used instead.
std::string EmbroideryElement::random_seed() const {
  if (auto seed = get_param("random_seed")) return *seed;
  return node.get_id();
}

// ------------------------------------------------------------ style and geometry

std::optional<std::string> EmbroideryElement::get_style(const std::string& property,
                                                        std::optional<std::string> fallback) const {
  // "none" and "None" give nullopt, also when they come from the fallback. currentColor resolves
  // to the color property, and to black when that is unset or is itself currentColor.
  std::optional<std::string> value = node.style_value(property);
  if (!value) value = fallback;
  if (!value || *value == "none" || *value == "None") return std::nullopt;
  if (*value == "currentColor") {
    auto color = node.style_value("color");
    if (!color || *color == "currentColor") return std::string("black");
    return color;
  }
  return value;
}

const host::Transform& EmbroideryElement::transform() const {
  if (!transform_) transform_ = get_node_transform(node);
  return *transform_;
}

// Averages the transformed lengths of the unit x and y vectors, measured from the transformed
// origin so translation cancels out. For example, scale(2,3) gives 2.5.
double EmbroideryElement::stroke_scale() const {
  if (!stroke_scale_) {
    const host::Transform& t = transform();
    host::Vector2d o = t.apply(0, 0), x = t.apply(1, 0), y = t.apply(0, 1);
    stroke_scale_ = (o.distance(x) + o.distance(y)) / 2.0;
  }
  return *stroke_scale_;
}

// A width that convert_length rejects is read as a plain number, then as 1.0. A non-finite result
// also becomes 1.0 before the transform's scale is applied.
double EmbroideryElement::stroke_width() const {
  std::string width = get_style("stroke-width", std::string("1.0")).value_or("1.0");
  double value = 1.0;
  try {
    value = convert_length(width);
  } catch (const std::exception&) {
    value = host::parse_number(width).value_or(1.0);
  }
  if (!std::isfinite(value)) value = 1.0;
  return value * stroke_scale();
}

// A path that fails to convert is cached as empty, so later calls do not retry it.
const host::CubicSuperPath& EmbroideryElement::path() const {
  if (!path_) {
    try {
      path_ = node.path().to_superpath();
    } catch (const std::exception&) {
      path_ = host::CubicSuperPath{};
    }
  }
  return *path_;
}

// The node's own path mapped through its full transform; paths() and the cache key both build on
// this.
const host::CubicSuperPath& EmbroideryElement::parse_path() const {
  if (!parse_path_) parse_path_ = transform_csp(path(), transform());
  return *parse_path_;
}

const std::vector<std::vector<Point>>& EmbroideryElement::paths() const {
  if (!paths_) paths_ = flatten(parse_path());
  return *paths_;
}

std::vector<std::vector<Point>> EmbroideryElement::flatten(const host::CubicSuperPath& path) {
  std::vector<std::vector<Point>> out;
  out.reserve(path.size());
  for (const auto& sub : path) out.push_back(flatten_subpath(sub));
  return out;
}

// Starts with the first on-curve point; each following segment then adds its flattened points
// without its start. A one-node subpath gives a single point. The reserve is only an estimate.
std::vector<Point> EmbroideryElement::flatten_subpath(const host::CspSubpath& subpath) {
  std::vector<Point> out;
  if (subpath.empty()) return out;
  out.reserve(subpath.size() * 2);
  out.push_back(to_point(subpath.front().point));
  for (std::size_t i = 1; i < subpath.size(); ++i) {
    Point p0 = to_point(subpath[i - 1].point), p1 = to_point(subpath[i - 1].handle_out);
    Point p2 = to_point(subpath[i].handle_in), p3 = to_point(subpath[i].point);
    flatten_cubic(out, p0, p1, p2, p3, 0);
  }
  return out;
}

// Keeps the on-curve points in order and drops both handles, without subdividing curves.
std::vector<Point> EmbroideryElement::strip_control_points(const host::CspSubpath& subpath) {
  std::vector<Point> out;
  out.reserve(subpath.size());
  for (const auto& n : subpath) out.push_back(to_point(n.point));
  return out;
}

// Any failure while reading the clip path is cached as "no clip", so it is not retried either.
const std::optional<geos::Geometry>& EmbroideryElement::clip_shape() const {
  if (!clip_shape_) {
    try {
      clip_shape_ = get_clip_path(node);
    } catch (const std::exception&) {
      clip_shape_ = std::optional<geos::Geometry>{};
    }
  }
  return *clip_shape_;
}

// ------------------------------------------------------------ commands

const std::vector<Command>& EmbroideryElement::commands() const {
  if (!commands_) commands_ = find_commands(node);
  return *commands_;
}

// The pointers refer into the cached command list and stay valid while this element lives.
std::vector<const Command*> EmbroideryElement::get_commands(const std::string& name) const {
  std::vector<const Command*> out;
  for (const auto& c : commands()) {
    if (c.command == name) out.push_back(&c);
  }
  return out;
}

bool EmbroideryElement::has_command(const std::string& name) const { return get_command(name) != nullptr; }

const Command* EmbroideryElement::get_command(const std::string& name) const {
  for (const auto& c : commands()) {
    if (c.command == name) return &c;
  }
  return nullptr;
}

// ------------------------------------------------------------ stitching

const std::pair<std::optional<LockStitch>, std::optional<LockStitch>>& EmbroideryElement::lock_stitches() const {
  // A ties value of 0 gives both locks, 1 start only, 2 end only, and 3 or any other value
  // neither. force_lock_stitches adds the end lock in every case. The custom path is only read
  // when the type is custom.
  if (!lock_stitches_) {
    long long ties = get_int_param("ties", 0).value_or(0);
    bool forced = get_boolean_param("force_lock_stitches", false).value_or(false);
    auto make = [this](LockPosition position, const std::string& prefix) {
      std::string type = get_param("lock_" + prefix, std::string("half_stitch")).value_or("half_stitch");
      double percent = get_float_param("lock_" + prefix + "_scale_percent", 100.0).value_or(100.0);
      // The fallback 0.7 is in millimetres; get_float_param converts it, so the value_or only
      // applies if that call returns nothing.
      double absolute = get_float_param("lock_" + prefix + "_scale_mm", 0.7).value_or(0.7 * PIXELS_PER_MM);
      LockStitch lock(position, type, percent, absolute);
      if (type == "custom") lock.set_path(get_param("lock_custom_" + prefix, std::string()).value_or(""));
      return lock;
    };
    std::optional<LockStitch> start, end;
    if (ties == 0 || ties == 1) start = make(LockPosition::start, "start");
    if (ties == 0 || ties == 2 || forced) end = make(LockPosition::end, "end");
    lock_stitches_ = std::make_pair(std::move(start), std::move(end));
  }
  return *lock_stitches_;
}

// Returns the point of this element's shape nearest to the next element's shape when that element
// uses the previous stitch, and otherwise nearest to its first stitch. An empty shape, a missing
// first stitch or any exception gives nullopt.
std::optional<Point> EmbroideryElement::next_stitch(const EmbroideryElement* next_element) const {
  if (next_element == nullptr || !uses_next_element()) return std::nullopt;
  try {
    const geos::Geometry& own = shape();
    if (own.is_empty()) return std::nullopt;
    if (next_element->uses_previous_stitch()) {
      const geos::Geometry& other = next_element->shape();
      if (other.is_empty()) return std::nullopt;
      auto [a, b] = own.nearest_points(other);
      return Point(a.x, a.y);
    }
    auto first = next_element->first_stitch();
    if (!first) return std::nullopt;
    auto [a, b] = own.nearest_points(geos::Geometry::point(coord_of(*first)));
    return Point(a.x, a.y);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A hook for subclasses to add their own key data; the base adds nothing.
void EmbroideryElement::add_cache_key_data(CacheKeyGenerator&, const std::optional<Point>&,
                                           const EmbroideryElement*) const {}

namespace {
// Part of every element's cache key. A user's stitch cache outlives the
// program that filled it: whenever a change alters the stitches some element
// gets (a fill, a tile, routing ...), give this a new value so that entries
// of the older program are not taken for this one's.
constexpr std::string_view STITCHING_GENERATION = "2026-12-18";
}  // namespace

// Only the key with no previous stitch and no next element is memoized. The order of the updates
// below is part of the key, so adding or reordering one changes every key. The next element
// contributes its own plain key, not its full one.
std::string EmbroideryElement::get_cache_key(const std::optional<Point>& previous_stitch,
                                             const EmbroideryElement* next_element) const {
  const bool plain = !previous_stitch && next_element == nullptr;
  if (plain && plain_cache_key_) return *plain_cache_key_;
  CacheKeyGenerator key;
  key.update(STITCHING_GENERATION);
  key.update(type_name());
  feed_params_and_values(key);
  // The path in stitch coordinates, node by node.
  std::vector<std::vector<Point>> nodes;
  for (const auto& sub : parse_path()) {
    std::vector<Point> flat;
    for (const auto& n : sub) {
      flat.push_back(to_point(n.handle_in));
      flat.push_back(to_point(n.point));
      flat.push_back(to_point(n.handle_out));
    }
    nodes.push_back(std::move(flat));
  }
  key.update(nodes);
  const auto& clip = clip_shape();
  if (clip) key.update(clip->to_wkt());
  else key.update(std::nullopt);
  std::vector<std::pair<std::string, std::string>> style;
  for (const auto& d : node.specified_style()) style.emplace_back(d.name, d.value);
  key.update(style);
  key.update(std::map<std::string, std::string>{});  // gradient data (fills with gradients add theirs below)
  key.update(previous_stitch);
  if (next_element != nullptr) key.update(next_element->get_cache_key(std::nullopt, nullptr));
  else key.update(std::nullopt);
  std::vector<std::pair<std::string, Point>> commands_data;
  for (const auto& c : commands()) commands_data.emplace_back(c.command, c.target_point);
  key.update(commands_data);
  key.update(get_patterns_cache_key_data(node));
  key.update(get_marker_elements_cache_key_data(node, "guide-line"));
  key.update(get_marker_elements_cache_key_data(node, "anchor-line"));
  add_cache_key_data(key, previous_stitch, next_element);
  key.update(node.get(VELUNDA_TARTAN));
  std::string result = key.get_cache_key();
  if (plain) plain_cache_key_ = result;
  return result;
}

// VelundaException and SystemExit pass through unchanged. Anything else, including non-std
// exceptions, is rethrown as a VelundaException carrying the formatted uncaught exception.
std::vector<StitchGroup> EmbroideryElement::embroider(const StitchGroup* last_stitch_group,
                                                      const EmbroideryElement* next_element) {
  try {
    return embroider_unguarded(last_stitch_group, next_element);
  } catch (const VelundaException&) {
    throw;
  } catch (const SystemExit&) {
    throw;
  } catch (...) {
    throw VelundaException(format_uncaught_exception(std::current_exception()));
  }
}

std::vector<StitchGroup> EmbroideryElement::embroider_unguarded(const StitchGroup* last_stitch_group,
                                                                const EmbroideryElement* next_element) {
  std::optional<Point> previous_stitch;
  // The previous stitch is the last stitch of the last group; an empty group gives none.
  if (last_stitch_group != nullptr && !last_stitch_group->stitches.empty()) {
    previous_stitch = last_stitch_group->stitches.back().position();
  }
  bool use_cache = !is_cache_disabled();
  std::string cache_key;
  if (use_cache) {
    // The previous stitch enters the key only for elements that use it. Elements that ignore it
    // then hit the same entry whatever precedes them.
    std::optional<Point> key_stitch = uses_previous_stitch() ? previous_stitch : std::nullopt;
    cache_key = get_cache_key(key_stitch, next_element);
    if (auto bytes = get_stitch_plan_cache().get(cache_key)) {
      // Cached bytes that fail to decode, or that decode to no groups, count as a miss and the
      // element is stitched again.
      if (auto groups = stitch_groups_from_bytes(*bytes); groups && !groups->empty()) return std::move(*groups);
    }
  }

  // Validation runs only on a cache miss; an error throws through fatal before any stitching.
  validate();
  std::vector<StitchGroup> groups = to_stitch_groups(last_stitch_group, next_element);
  // Each type estimates its count before stitching where parameters can
  // make it explode; this catches whatever got past those estimates.
  std::size_t produced = 0;
  for (const auto& group : groups) produced += group.stitches.size();
  check_element_budget(*this, static_cast<double>(produced), {});
  apply_patterns(groups, node);
  // Trim and stop are set on the last group only, either from a command on the node or from the
  // parameter.
  if (!groups.empty()) {
    StitchGroup& last = groups.back();
    if (has_command("trim") || get_boolean_param("trim_after", false).value_or(false)) last.trim_after = true;
    if (has_command("stop") || get_boolean_param("stop_after", false).value_or(false)) last.stop_after = true;
  }
  // Read without fallback, so an absent parameter gives nullopt; both values are applied to every
  // group.
  std::optional<double> min_jump = get_float_param("min_jump_stitch_length_mm");
  std::optional<double> min_stitch = get_float_param("min_stitch_length_mm");
  for (auto& group : groups) {
    group.min_jump_stitch_length = min_jump;
    group.set_minimum_stitch_length(min_stitch);
  }

  if (use_cache) {
    StitchCache& cache = get_stitch_plan_cache();
    std::string bytes = stitch_groups_to_bytes(groups);
    // The lookup above missed this key.
    cache.set(cache_key, bytes);
    // With a known previous stitch, the same bytes are also stored under the key with no previous
    // stitch and no next element. set_if_absent leaves an entry already there untouched.
    if (previous_stitch) {
      std::string plain_key = get_cache_key(std::nullopt, nullptr);
      cache.set_if_absent(plain_key, bytes);
    }
  }
  return groups;
}

// ------------------------------------------------------------ validation

void EmbroideryElement::validate() const {
  // Only the first validation error is reported, with the troubleshooting hint.
  auto errors = validation_errors();
  if (!errors.empty()) fatal(errors.front()->description(), true);
}

// Gives "label (id)" when both exist, the label alone when there is no id, and otherwise the id.
// For example, label "Leaf" and id "path12" give "Leaf (path12)".
std::string EmbroideryElement::display_name() const {
  std::string label = node.get(INKSCAPE_LABEL, "");
  std::string id = node.get("id", "");
  if (!label.empty()) return id.empty() ? label : label + " (" + id + ")";
  // An object without id or label still needs a name the user can search
  // for (Edit > Find): the one the document gives it from now on.
  if (id.empty()) id = node.get_id();
  return id;
}

// Always throws, with the element's display name in front of the message.
void EmbroideryElement::fatal(const std::string& message, bool troubleshoot_hint) const {
  std::string text = display_name() + ": " + message;
  if (troubleshoot_hint) {
    text += "\n\n" + _("Please run Extensions > Velunda > Troubleshoot > Troubleshoot objects. This will show you the "
                       "exact location of the problem.");
  }
  throw VelundaException(text);
}

}  // namespace velunda
