// Tartan as separate SVG elements (see tartan_svg_group.hpp).
#include "extensions/tartan_svg_group.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "elements/fill_stitch.hpp"
#include "exceptions.hpp"
#include "stitches/auto_fill.hpp"
#include "host/document.hpp"
#include "svg/document.hpp"
#include "svg/path_data.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "stitches/tartan_fill.hpp"
#include "tartan/stripes_to_shapes.hpp"
#include "utils/geometry.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

std::string number_text(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// Copies the geometry's coordinates in their stored order, so a ring keeps its closing coordinate.
std::vector<Point> to_points(const geos::GeometryView& line) {
  std::vector<Point> points;
  for (const auto& c : line.coords()) points.emplace_back(c.x, c.y);
  return points;
}

// Sums the straight segment lengths; an empty or single-point polyline gives 0.
double polyline_length(const std::vector<Point>& points) {
  double length = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) length += points[i - 1].distance(points[i]);
  return length;
}

// One outline ring with the distance along it of every coordinate.
struct Ring {
  // The ring's coordinates, including the closing one that repeats the first.
  std::vector<Point> points;
  // The cumulative length up to each coordinate, so distance[0] is 0 and the list never decreases.
  std::vector<double> distance;

  // Example: for the coordinates (0,0), (3,0), (3,4) the distances are 0, 3 and 7.
  explicit Ring(const std::vector<Point>& ring) : points(ring) {
    distance.reserve(points.size());
    double d = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i > 0) d += points[i - 1].distance(points[i]);
      distance.push_back(d);
    }
  }
  // The perimeter (the last cumulative distance), or 0 for a ring with no coordinates.
  double length() const { return distance.empty() ? 0.0 : distance.back(); }

  // lower_bound finds the first coordinate at or past d, and the point is interpolated on the
  // segment ending there. Distances before the start clamp to the first coordinate, and distances
  // past the end clamp to the last. With the ring above, d = 5 finds index 2 (distance 7), span 4
  // and t 0.5, giving (3,2). A zero-length span from a repeated coordinate gives t 0 rather than
  // dividing by zero.
  Point at(double d) const {
    auto it = std::lower_bound(distance.begin(), distance.end(), d);
    if (it == distance.begin()) return points.front();
    if (it == distance.end()) return points.back();
    const std::size_t i = static_cast<std::size_t>(it - distance.begin());
    const double span = distance[i] - distance[i - 1];
    const double t = span > 0.0 ? (d - distance[i - 1]) / span : 0.0;
    return points[i - 1] + (points[i] - points[i - 1]) * t;
  }

  // The ring from one distance to another, forwards (wrapping past its
  // start) or backwards.
  std::vector<Point> piece(double from, double to, bool forward) const {
    // along(d) is how far d lies past from in the chosen direction, in [0, total). Adding 2*total
    // keeps fmod's argument positive for distances on the ring.
    const double total = length();
    std::vector<Point> out{at(from)};
    // A degenerate ring yields only the start point.
    if (!(total > 0.0) || points.size() < 2) return out;
    auto along = [&](double d) {
      return forward ? std::fmod(d - from + 2.0 * total, total) : std::fmod(from - d + 2.0 * total, total);
    };
    const double travelled = along(to);
    std::vector<std::pair<double, Point>> passed;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {  // the last coordinate closes the ring
      const double d = along(distance[i]);
      // Only coordinates strictly between the two ends are kept, with a 1e-9 tolerance, so a
      // coordinate that coincides with an end is not repeated. Example: total 10, from 8, to 2,
      // forwards gives travelled 4. The coordinate at 9 has along 1 and the one at 0 has along 2,
      // so both are kept; the one at 5 has along 7 and is dropped.
      if (d > 1e-9 && d < travelled - 1e-9) passed.emplace_back(d, points[i]);
    }
    // Sorting by along puts the coordinates in travel order even when the piece wraps past the
    // ring's start. In the example the output is at(8), p(9), p(0), at(2).
    std::sort(passed.begin(), passed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& entry : passed) out.push_back(entry.second);
    out.push_back(at(to));
    return out;
  }

  // The shorter way round from one distance to another.
  std::vector<Point> shortest(double from, double to) const {
    // Compares the forward distance with the backward one (total minus forward). For total 10 from
    // 8 to 2, forward is 4 and backward is 6, so forward is used. Ties also go forward.
    const double total = length();
    const double forward = std::fmod(to - from + 2.0 * total, total);
    return piece(from, to, forward <= total - forward);
  }

};

// What one colour of one direction becomes, in sewing order.
struct RoutedItem {
  // Band refers to a band by index and needs start and end. Line and Travel carry their points in
  // line.
  enum class Kind { Band, Line, Travel };
  Kind kind = Kind::Travel;
  std::size_t band = 0;     // the band's index in its colour's list
  std::vector<Point> line;  // a line or a travel
  Point start, end;         // where a band's rows are to begin and end
  bool exterior = false;    // a travel along the exterior between warp and weft
};

// The travel between two points of the polygon's outlines, along the
// outline of the first and the shorter way round; nothing when the points
// lie on different outlines.
std::optional<RoutedItem> outline_travel(const FillPolygon& polygon, const Point& from, const Point& to) {
  // locate gives the outline a point lies on and its distance along that outline.
  const FillPolygon::Location a = polygon.locate(from);
  const FillPolygon::Location b = polygon.locate(to);
  if (a.outline != b.outline) return std::nullopt;
  Ring ring(polygon.outlines()[static_cast<std::size_t>(a.outline)]);
  RoutedItem travel;
  travel.line = ring.shortest(a.projection, b.projection);
  // A travel between coincident points, shorter than 1e-6, is dropped rather than emitted as an
  // empty path.
  if (travel.line.size() < 2 || polyline_length(travel.line) < 1e-6) return std::nullopt;
  return travel;
}

// The order in which one colour's bands (by their routing lines) or lines
// are sewn, with travel along the outline between them: the routing of the
// auto-fill, each routing line a row. The warp runs from its first line to
// its last, the weft the other way. Lines too short to route follow
// unrouted.
std::vector<RoutedItem> route(const FillPolygon& polygon, const std::vector<std::vector<Point>>& lines, bool weft,
                              bool bands) {
  std::vector<RoutedItem> items;
  if (lines.empty()) return items;
  // The warp enters at its first line's first point and leaves at its last line's last point. The
  // weft swaps the two, so it starts where the warp's order ends.
  const Point start = weft ? lines.back().back() : lines.front().front();
  const Point end = weft ? lines.front().front() : lines.back().back();
  std::vector<std::vector<Point>> segments;
  std::vector<std::size_t> owner;
  std::vector<bool> placed(lines.size(), false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines of fewer than two points, or no longer than 5.0 units, are kept out of the graph.
    // owner maps each graph segment back to its index in lines.
    if (lines[i].size() < 2 || polyline_length(lines[i]) <= 5.0) continue;
    segments.push_back(lines[i]);
    owner.push_back(i);
  }
  if (!segments.empty()) {
    FillGraph fill_graph = build_fill_stitch_graph(polygon, segments, start, end);
    // A graph without edges routes nothing, and every line then falls through to the unrouted loop
    // below.
    if (fill_graph.edge_count() > 0) {
      graph_make_valid(fill_graph);
      FillGraph travel_graph = build_travel_graph(fill_graph, polygon, 0.0, false);
      const std::vector<PathEdge> path = find_stitch_path(fill_graph, travel_graph, start, end, false);
      std::optional<Point> last_end;
      for (const PathEdge& edge : path) {
        // Only "segment" edges are the lines themselves. Travel edges are skipped here and
        // replaced by outline_travel between consecutive lines.
        if (edge.key != "segment") continue;
        std::optional<std::size_t> found;
        // A segment is matched by its endpoints in either direction. Lines already placed are
        // skipped, so two lines with the same endpoints are assigned in turn and none is emitted
        // twice.
        for (std::size_t k = 0; k < segments.size(); ++k) {
          if (placed[owner[k]]) continue;
          const auto& segment = segments[k];
          if ((segment.front() == edge.a && segment.back() == edge.b) ||
              (segment.front() == edge.b && segment.back() == edge.a)) {
            found = k;
            break;
          }
        }
        if (!found) continue;
        const std::size_t index = owner[*found];
        placed[index] = true;
        // A travel is added only when the previous item ended away from where this one begins. It
        // is dropped if the two points lie on different outlines.
        if (last_end && *last_end != edge.a) {
          if (auto travel = outline_travel(polygon, *last_end, edge.a)) items.push_back(std::move(*travel));
        }
        RoutedItem item;
        item.kind = bands ? RoutedItem::Kind::Band : RoutedItem::Kind::Line;
        // For bands this is the index into lines (the routing lines); the caller maps it to the
        // band list.
        item.band = index;
        item.start = edge.a;
        item.end = edge.b;
        // A line is reversed when needed so that it begins at edge.a. A band only records its
        // ends, and its rows are laid later.
        if (!bands) {
          item.line = lines[index];
          if (item.line.front() != edge.a) std::reverse(item.line.begin(), item.line.end());
        }
        items.push_back(std::move(item));
        last_end = edge.b;
      }
    }
  }
  // Lines the path never reached, including the short ones, follow in their original order and
  // direction. Empty lines are dropped.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (placed[i] || lines[i].empty()) continue;
    RoutedItem item;
    item.kind = bands ? RoutedItem::Kind::Band : RoutedItem::Kind::Line;
    item.band = i;
    item.start = lines[i].front();
    item.end = lines[i].back();
    if (!bands) item.line = lines[i];
    items.push_back(std::move(item));
  }
  return items;
}

// The corners of the smallest-area rectangle at any angle around a convex
// hull: one of its sides lies on a side of the hull.
std::vector<Point> minimum_rotated_rectangle(const std::vector<Point>& hull) {
  std::vector<Point> best;
  // INFINITY lets the first usable hull edge always win the first comparison.
  double best_area = INFINITY;
  for (std::size_t i = 1; i < hull.size(); ++i) {
    const Point edge = hull[i] - hull[i - 1];
    const double length = std::hypot(edge.x, edge.y);
    // Repeated hull points give zero-length edges, which are skipped. The negated test also skips
    // a NaN length. A hull with no nonzero edge returns no corners.
    if (!(length > 0.0)) continue;
    // u runs along the edge and v is perpendicular to it. Projecting onto both gives the rectangle
    // aligned with that edge.
    const Point u = edge * (1.0 / length), v(-u.y, u.x);
    double lo_u = INFINITY, hi_u = -INFINITY, lo_v = INFINITY, hi_v = -INFINITY;
    for (const Point& p : hull) {
      const double a = p.x * u.x + p.y * u.y, b = p.x * v.x + p.y * v.y;
      lo_u = std::min(lo_u, a), hi_u = std::max(hi_u, a), lo_v = std::min(lo_v, b), hi_v = std::max(hi_v, b);
    }
    const double area = (hi_u - lo_u) * (hi_v - lo_v);
    if (area < best_area) {
      best_area = area;
      // The corners go round the rectangle, so corners 0 and 2 are opposite. Example: the unit
      // square's first edge gives u (1,0), v (0,1), area 1, and corners (0,0), (1,0), (1,1),
      // (0,1). Later edges of equal area do not replace it because the test is strict.
      best = {u * lo_u + v * lo_v, u * hi_u + v * lo_v, u * hi_u + v * hi_v, u * lo_u + v * hi_v};
    }
  }
  return best;
}

// A band's routing line: the diagonal of its smallest rotated rectangle,
// from where it first enters the band to where it last leaves it.
std::vector<Point> band_routing_line(const geos::GeometryView& band) {
  const geos::Geometry hull = band.convex_hull();
  // A band too thin to have a polygon hull (a point or line) gets no routing line, and the caller
  // then skips it.
  if (hull.is_empty() || hull.type() != geos::GeometryType::Polygon) return {};
  const std::vector<Point> corners = minimum_rotated_rectangle(to_points(hull.exterior()));
  if (corners.size() < 4) return {};
  const Point a = corners[0], c = corners[2];
  // A concave band can cut the diagonal into several pieces.
  const geos::Geometry pieces = geos::Geometry::line_string({{a.x, a.y}, {c.x, c.y}}).intersection(band);
  std::vector<Point> first, last;
  // Point members of the intersection are ignored. Only line pieces with at least two points
  // count.
  for (const auto& piece : pieces.is_empty() ? std::vector<geos::GeometryView>{} : pieces.members()) {
    if (piece.type() != geos::GeometryType::LineString) continue;
    std::vector<Point> points = to_points(piece);
    if (points.size() < 2) continue;
    if (first.empty()) first = points;
    last = points;
  }
  // Without any line piece, the whole diagonal is used.
  if (first.empty()) return {a, c};
  return {first.front(), last.back()};
}

// One colour's elements across warp and weft, before they become paths.
struct ColorItems {
  // bands and weft are parallel lists indexed by RoutedItem::band, across both warp and weft of
  // the colour.
  std::vector<geos::Geometry> bands;
  std::vector<bool> weft;  // per band
  std::vector<RoutedItem> fills;
  std::vector<RoutedItem> strokes;
};
using ColorElements = std::vector<std::pair<std::string, ColorItems>>;

// The linear search keeps colours in first-seen order and appends an unseen colour. A later call
// that appends may move the entries, so the returned reference is used only within one colour's
// step.
ColorItems& items_of(ColorElements& elements, const std::string& color) {
  for (auto& entry : elements) {
    if (entry.first == color) return entry.second;
  }
  elements.emplace_back(color, ColorItems{});
  return elements.back().second;
}

// Searches from the back, skipping travels and lines.
std::optional<Point> last_band_end(const std::vector<RoutedItem>& items) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (it->kind == RoutedItem::Kind::Band) return it->end;
  }
  return std::nullopt;
}

// Travel along the exterior, the shorter way round.
std::optional<RoutedItem> exterior_travel(const FillPolygon& polygon, const Point& from, const Point& to) {
  // The first outline is the exterior. A point on a hole is projected onto the exterior so the
  // travel still runs along it.
  Ring ring(polygon.outlines().front());
  const FillPolygon::Location a = polygon.locate(from), b = polygon.locate(to);
  const double pa = a.outline == 0 ? a.projection : polygon.project(from, 0);
  const double pb = b.outline == 0 ? b.projection : polygon.project(to, 0);
  RoutedItem travel;
  travel.exterior = true;
  travel.line = ring.shortest(pa, pb);
  if (travel.line.size() < 2 || polyline_length(travel.line) < 1e-6) return std::nullopt;
  return travel;
}

// A legacy fill always begins and ends in a corner of its rows; of the four
// ways to sew them (plain, reversed, reversed and flipped, flipped) the one
// that begins nearest to where the routing enters the band, and then ends
// nearest to where it leaves, is kept: each metre between them is a jump.
// Returns the first and the last stitch of the way kept.
std::optional<std::pair<Point, Point>> choose_legacy_direction(host::Element path, const Point& start,
                                                               const Point& end) {
  struct Way {
    const char* reverse;
    const char* flip;
  };
  // The four combinations of velunda:reverse and velunda:flip, tried in this order.
  static constexpr Way ways[] = {{"False", "False"}, {"True", "False"}, {"True", "True"}, {"False", "True"}};
  std::optional<std::size_t> best;
  double best_distance = 0.0;
  std::pair<Point, Point> best_ends;
  for (std::size_t i = 0; i < std::size(ways); ++i) {
    path.set("velunda:reverse", ways[i].reverse);
    path.set("velunda:flip", ways[i].flip);
    std::vector<StitchGroup> groups;
    try {
      // Building and sewing the band with each way set lets the real first and last stitches be
      // measured. A VelundaException counts as sewing nothing.
      FillStitch band(path);
      groups = band.to_stitch_groups(nullptr, nullptr);
    } catch (const VelundaException&) {
      groups.clear();
    }
    if (groups.empty() || groups.front().stitches.empty()) {
      // If the plain way sews nothing, the others are not tried, and the attributes are removed
      // below.
      if (i == 0) break;  // a band that sews nothing keeps its settings
      continue;
    }
    // Example: a first stitch 2 units from start and a last stitch 3 units from end score 5; the
    // lowest score wins, and ties keep the earlier way.
    const double distance =
        groups.front().stitches.front().distance(start) + groups.back().stitches.back().distance(end);
    if (!best || distance < best_distance) {
      best = i;
      best_distance = distance;
      best_ends = {groups.front().stitches.front(), groups.back().stitches.back()};
    }
  }
  // Removing both attributes leaves the band with its default direction.
  if (!best) {
    path.remove_attribute("velunda:reverse");
    path.remove_attribute("velunda:flip");
    return std::nullopt;
  }
  // The loop leaves the last way tried on the path, so the best one is written again.
  path.set("velunda:reverse", ways[*best].reverse);
  path.set("velunda:flip", ways[*best].flip);
  return best_ends;
}

}  // namespace

bool is_tartan_group(host::Element node) {
  // rfind from position 0 tests only for the prefix at the start of the id; a null element is
  // never a group.
  return node && node.get("id", "").rfind(TARTAN_GROUP_PREFIX, 0) == 0;
}

// The palette and the warp and weft stripes depend only on the settings. They are computed once
// and reused for every polygon of every shape.
TartanSvgGroup::TartanSvgGroup(const TartanSettings& settings) : settings_(settings) {
  palette_ = tartan_palette(settings_);
  auto stripes = get_tartan_stripes(settings_);
  warp_ = std::move(stripes.first);
  weft_ = std::move(stripes.second);
}

void TartanSvgGroup::add_polygon_elements(host::Element group, host::Element shape, const std::string& transform,
                                          const geos::GeometryView& polygon) const {
  const geos::Bounds bounds = polygon.bounds();
  const Point center((bounds.minx + bounds.maxx) / 2.0, (bounds.miny + bounds.maxy) / 2.0);
  // Stripes are laid from the sett origin to the polygon's far bounds.
  const Point origin = tartan_sett_origin(polygon, settings_);
  StripeRegion region{origin.x, origin.y, bounds.maxx, bounds.maxy};
  // A rotated sett must still cover the polygon after rotation about its centre, so the region is
  // widened to the centre plus the minimum bounding radius.
  if (settings_.rotate != 0.0) {
    const double r = polygon.minimum_bounding_radius();
    region.maxx = center.x + r;
    region.maxy = center.y + r;
  }
  const FillPolygon fill_polygon(polygon);

  ColorElements elements;
  // Warp is processed before weft. The weft's elements of each colour are then appended after the
  // warp's, joined by an exterior travel.
  for (int weft = 0; weft < 2; ++weft) {
    const ColorShapes shapes =
        stripes_to_shapes(weft ? weft_ : warp_, region, polygon, settings_.rotate, center, palette_.symmetry,
                          settings_.scale, settings_.min_stripe_width, weft == 1, true);
    for (const auto& [color, stripe_shapes] : shapes) {
      check_stop_flag();
      ColorItems& items = items_of(elements, color);
      // The bands, routed by their routing lines.
      std::vector<std::vector<Point>> routing;
      std::vector<std::size_t> band_index;
      // Empty bands and bands without a routing line get no element. band_index maps each routing
      // line to its band's place in items.bands.
      for (const auto& band : stripe_shapes.polygons) {
        if (band.is_empty()) continue;
        std::vector<Point> line = band_routing_line(band);
        if (line.size() < 2) continue;
        routing.push_back(std::move(line));
        band_index.push_back(items.bands.size());
        items.bands.push_back(band.clone());
        items.weft.push_back(weft == 1);
      }
      std::vector<RoutedItem> fills = route(fill_polygon, routing, weft == 1, true);
      for (RoutedItem& item : fills) {
        if (item.kind == RoutedItem::Kind::Band) item.band = band_index[item.band];
      }
      std::vector<std::vector<Point>> lines;
      for (const auto& line : stripe_shapes.lines) {
        // Multi-part stroke geometries are flattened into separate polylines of at least two
        // points.
        for (const auto& member : line.is_empty() ? std::vector<geos::GeometryView>{} : line.members()) {
          std::vector<Point> points = to_points(member);
          if (points.size() > 1) lines.push_back(std::move(points));
        }
      }
      std::vector<RoutedItem> strokes = route(fill_polygon, lines, weft == 1, false);

      // Warp and weft of one colour join along the exterior.
      if (!fills.empty()) {
        const std::optional<Point> previous = last_band_end(items.fills);
        const auto first = std::find_if(fills.begin(), fills.end(),
                                        [](const RoutedItem& i) { return i.kind == RoutedItem::Kind::Band; });
        if (previous && first != fills.end()) {
          if (auto travel = exterior_travel(fill_polygon, *previous, first->start)) {
            items.fills.push_back(std::move(*travel));
          }
        }
        for (RoutedItem& item : fills) items.fills.push_back(std::move(item));
      }
      if (!strokes.empty()) {
        // The strokes continue from the colour's previous strokes. If there are none yet, they
        // continue from its last band, so the strokes follow the fills.
        std::optional<Point> previous;
        if (!items.strokes.empty()) {
          previous = items.strokes.back().line.back();
        } else {
          previous = last_band_end(items.fills);
        }
        if (previous) {
          if (auto travel = exterior_travel(fill_polygon, *previous, strokes.front().line.front())) {
            items.strokes.push_back(std::move(*travel));
          }
        }
        for (RoutedItem& item : strokes) items.strokes.push_back(std::move(item));
      }
    }
  }

  // The pointers stay valid because elements is not changed after this point. Paths are written in
  // the order the two lists hold after sorting.
  std::vector<std::pair<std::string, const ColorItems*>> fills, strokes;
  for (const auto& [color, items] : elements) {
    if (!items.fills.empty()) fills.emplace_back(color, &items);
    if (!items.strokes.empty()) strokes.emplace_back(color, &items);
  }
  sort_fills_and_strokes(fills, strokes);

  // Returns a null element for fewer than two points, which the caller tests before using it. Bean
  // stitch repeats are set only on running lines, never on travels.
  auto add_line = [&](const std::string& color, const std::vector<Point>& points, bool running) {
    host::Element path;
    if (points.size() < 2) return path;
    path = group.add_child(SVG_PATH_TAG);
    path.set_id(generate_unique_id(shape, "path"));
    path.set("d", polylines_to_path_data({points}, false));
    path.set("style", "fill:none;stroke:" + color + ";stroke-opacity:0.6;");
    if (!transform.empty()) path.set("transform", transform);
    if (running && settings_.bean_stitch_repeats > 0) {
      path.set("velunda:bean_stitch_repeats", std::to_string(settings_.bean_stitch_repeats));
    }
    return path;
  };
  // Any stitch type other than "auto_fill" is sewn as a legacy fill.
  const bool legacy = settings_.stitch_type != "auto_fill";
  // For auto fill, travels are written as they come. For legacy fill, a travel is held until the
  // next band's direction is chosen, so it can run from the previous band's real last stitch to
  // this band's real first stitch.
  for (const auto& [color, items] : fills) {
    // A legacy band's rows begin and end where its direction puts them, so
    // the travel to it is laid once both ends are known.
    std::optional<Point> previous_end;
    const RoutedItem* pending = nullptr;
    for (const RoutedItem& item : items->fills) {
      check_stop_flag();
      if (item.kind != RoutedItem::Kind::Band) {
        if (legacy) {
          pending = &item;
        } else {
          add_line(color, item.line, false);
        }
        continue;
      }
      host::Element path = group.add_child(SVG_PATH_TAG);
      path.set_id(generate_unique_id(shape, "path"));
      // The band's rings are written as closed subpaths.
      path.set("d", polylines_to_path_data(polygon_rings({items->bands[item.band].clone()}), true));
      path.set("style", "fill:" + color + ";fill-opacity:0.6;");
      if (!transform.empty()) path.set("transform", transform);
      if (!legacy) {
        path.set("velunda:fill_method", "auto_fill");
        path.set("velunda:underpath", "False");
      } else {
        path.set("velunda:fill_method", "legacy_fill");
      }
      path.set("velunda:fill_underlay", "False");
      path.set("velunda:row_spacing_mm", number_text(settings_.row_spacing));
      // The sett rotation is subtracted from the warp or weft angle. For example, an angle of 45
      // with a rotation of 10 gives 35.
      const double angle = (items->weft[item.band] ? settings_.angle_weft : settings_.angle_warp) - settings_.rotate;
      path.set("velunda:angle", number_text(angle));
      if (!legacy) continue;
      const auto ends = choose_legacy_direction(path, item.start, item.end);
      if (pending != nullptr) {
        std::vector<Point> line = pending->line;
        // The travel is rebuilt only when both ends are known; otherwise the routed line is kept.
        // add_previous places it before the band's path.
        if (ends && previous_end) {
          const auto travel = pending->exterior ? exterior_travel(fill_polygon, *previous_end, ends->first)
                                                : outline_travel(fill_polygon, *previous_end, ends->first);
          if (travel) line = travel->line;
        }
        if (host::Element travel = add_line(color, line, false)) path.add_previous(travel);
        pending = nullptr;
      }
      // Without a chosen way, the routed end of the band stands in as the last stitch.
      previous_end = ends ? ends->second : item.end;
    }
    // A travel with no band after it is written as it was routed.
    if (pending != nullptr) add_line(color, pending->line, false);
  }
  // All strokes are written after every colour's fills.
  for (const auto& [color, items] : strokes) {
    for (const RoutedItem& item : items->strokes) add_line(color, item.line, item.kind == RoutedItem::Kind::Line);
  }
}

host::Element TartanSvgGroup::generate(host::Element shape) const {
  host::Element group = shape.parent();
  // A shape already inside a tartan group reuses that group. Everything else in the group is
  // removed so the tartan is regenerated from scratch.
  if (is_tartan_group(group)) {
    for (host::Element child : group.child_list()) {
      if (child != shape) child.remove();
    }
  } else {
    host::OwnedElement owned = shape.document().create_element(SVG_GROUP_TAG);
    // The new group's id is the prefix followed by the current time in seconds.
    std::string id = std::string(TARTAN_GROUP_PREFIX) + "-" +
                     std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
    // Two groups made within the same second would share an id, so a unique one is generated
    // instead.
    if (shape.document().get_element_by_id(id)) id = generate_unique_id(shape, id + "-");
    owned->set_id(id);
    // Inserting the group at the shape's index puts it where the shape stood in the drawing order.
    group = shape.parent().insert(shape.index(), std::move(owned));
  }
  // The correction transform is applied to every generated path.
  const std::string transform = get_correction_transform(shape);

  FillStitch fill(shape);
  const geos::Geometry& outline = fill.shape();
  // Each polygon of a multi-part shape gets its own set of bands and lines.
  for (const auto& polygon : outline.is_empty() ? std::vector<geos::GeometryView>{} : outline.members()) {
    if (polygon.is_empty()) continue;
    add_polygon_elements(group, shape, transform, polygon);
  }

  // The shape is hidden and moved into the group as its last child, so only the generated paths
  // show.
  host::Style style = shape.style();
  style.set("display", "none");
  shape.set("style", style.to_string());
  group.append(shape);
  return group;
}

}  // namespace velunda
