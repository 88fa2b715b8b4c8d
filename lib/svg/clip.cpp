/*
 * Works out the region a clip path leaves visible, in stitch coordinates. clip_element_of resolves
 * a node's clip-path attribute to a clipPath element. clip_mode reads the node's first powerclip
 * path effect to decide whether the clip applies as it is, inverted or not at all. clip_region
 * flattens the clip's shapes, sorts the rings by area and builds one polygon from them, with the
 * largest ring as the shell and the others as holes. get_clip_path intersects the node's region
 * with those of its enclosing groups.
 */
#include "svg/clip.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "host/document.hpp"
#include "svg/flatten.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "utils/geometry.hpp"

namespace velunda {

namespace {

enum class ClipMode { normal, inverse, ignored };

host::Element clip_element_of(host::Element node) {
  auto ref = node.get("clip-path");
  // The full attribute text, "url(" wrapper included, is what gets passed to get_element_by_id.
  if (!ref || ref->find("url(") == std::string::npos) return {};
  host::Element clip = node.document().get_element_by_id(*ref);
  // A referenced element that is not a clipPath counts as no clip.
  return clip && clip.is(host::Tag::ClipPath) ? clip : host::Element{};
}

bool is_set(const std::optional<std::string>& value) {
  // Only "1", "true" and "True" count; anything else, or an absent value, is false.
  return value && (*value == "1" || *value == "true" || *value == "True");
}

// The first power-clip path effect of the node decides how its clip works.
ClipMode clip_mode(host::Element node) {
  auto effects = node.get(PATH_EFFECT);
  if (!effects) return ClipMode::normal;
  std::stringstream list(*effects);
  std::string ref;
  // The list is split on ';' with all whitespace removed. References that do not resolve, or
  // effects that are not powerclip, are passed over. hide_clip or flatten is checked before
  // inverse, so either one wins over inverse.
  while (std::getline(list, ref, ';')) {
    ref.erase(std::remove_if(ref.begin(), ref.end(), [](unsigned char c) { return std::isspace(c); }),
              ref.end());
    if (ref.empty()) continue;
    host::Element effect = node.document().get_element_by_id(ref);
    if (!effect || effect.get("effect", "") != "powerclip") continue;
    if (is_set(effect.get("hide_clip")) || is_set(effect.get("flatten"))) return ClipMode::ignored;
    if (is_set(effect.get("inverse"))) return ClipMode::inverse;
    return ClipMode::normal;
  }
  return ClipMode::normal;
}

// Shoelace sum with a wrapping index, so the ring is treated as closed. The absolute value makes
// winding order irrelevant: (0,0),(2,0),(2,2),(0,2) sums to 8, giving area 4.
double ring_area(const std::vector<Point>& ring) {
  double sum = 0;
  for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
    const Point& a = ring[i];
    const Point& b = ring[(i + 1) % n];
    sum += a.x * b.y - b.x * a.y;
  }
  return std::abs(sum) / 2;
}

// Subpaths of more than three points of a shape inside the clip element, in
// stitch coordinates.
void collect_subpaths(host::Element shape, host::Element clip, const host::Transform& placement,
                      std::vector<std::vector<Point>>& out) {
  host::Transform within_clip;
  // Composes the transforms from the shape up to, but not including, the clip element, with outer
  // ones on the left.
  for (host::Element e = shape; e && e != clip; e = e.parent()) within_clip = e.transform() * within_clip;
  for (auto& points : flatten_path(shape.path(), placement * within_clip)) {
    bool finite = std::all_of(points.begin(), points.end(),
                              [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
    // Subpaths with any non-finite coordinate, or with three or fewer points, are dropped.
    if (finite && points.size() > 3) out.push_back(std::move(points));
  }
}

}  // namespace

std::optional<geos::Geometry> clip_region(host::Element node) {
  host::Element clip = clip_element_of(node);
  if (!clip) return std::nullopt;
  ClipMode mode = clip_mode(node);
  if (mode == ClipMode::ignored) return std::nullopt;
  // The clip's shapes are mapped through the clipped node's own transform.
  host::Transform placement = get_node_transform(node);
  std::vector<std::vector<Point>> subpaths;
  if (mode == ClipMode::inverse) {
    host::Element powerclip;
    // Keeps the first path of class "powerclip" in walk order; once it is found, later visits
    // return false and change nothing.
    clip.walk([&](host::Element e) {
      if (powerclip) return false;
      if (e.is(host::Tag::Path) && e.get("class", "") == "powerclip") powerclip = e;
      return true;
    });
    if (!powerclip) return std::nullopt;
    collect_subpaths(powerclip, clip, placement, subpaths);
  } else {
    // In normal mode every shape anywhere inside the clip adds its subpaths.
    for (host::Element e : clip.descendants()) {
      if (e.is_shape()) collect_subpaths(e, clip, placement, subpaths);
    }
  }
  if (subpaths.empty()) return std::nullopt;
  // Sorted by falling area, so the largest ring becomes the shell and every other ring becomes a
  // hole, whether or not it lies inside the shell. Rings of equal area keep their order.
  std::stable_sort(subpaths.begin(), subpaths.end(),
                   [](const auto& a, const auto& b) { return ring_area(a) > ring_area(b); });
  auto coords = [](const std::vector<Point>& ring) {
    std::vector<geos::Coord> out;
    out.reserve(ring.size() + 1);
    for (const auto& p : ring) out.push_back({p.x, p.y});
    return out;
  };
  std::vector<std::vector<geos::Coord>> holes;
  for (std::size_t i = 1; i < subpaths.size(); ++i) holes.push_back(coords(subpaths[i]));
  // A GEOS error while building or repairing the polygon gives no region, as if nothing clipped.
  try {
    geos::Geometry polygon = geos::Geometry::polygon(coords(subpaths.front()), holes);
    return ensure_multi_polygon(polygon.make_valid());
  } catch (const geos::GeosError&) {
    return std::nullopt;
  }
}

// Only group ancestors are checked, nearest first; the node's own clip-path is not included.
std::vector<host::Element> get_clips(host::Element node) {
  std::vector<host::Element> clips;
  for (host::Element parent = node.parent(); parent; parent = parent.parent()) {
    if (!parent.is(host::Tag::Group)) continue;
    if (host::Element clip = clip_element_of(parent)) clips.push_back(clip);
  }
  return clips;
}

std::optional<geos::Geometry> get_clip_path(host::Element node) {
  // Starts from the node's own region. Ancestor groups without a region are skipped, and the first
  // one found becomes the starting region when the node has none.
  std::optional<geos::Geometry> result = clip_region(node);
  for (host::Element parent = node.parent(); parent; parent = parent.parent()) {
    if (!parent.is(host::Tag::Group)) continue;
    auto region = clip_region(parent);
    if (!region) continue;
    if (!result) {
      result = std::move(region);
    } else {
      result = ensure_multi_polygon(result->intersection(*region));
    }
  }
  return result;
}

}  // namespace velunda
