// Contour fill (see contour_fill.hpp). The offsets are GEOS buffers of one
// ring at a time; everything asked of the rings afterwards (projections,
// cuts, nearest points, resampling) works on point lists.
#include "stitches/contour_fill.hpp"

#include <algorithm>
#include <cmath>

#include "exceptions.hpp"
#include "stitches/fill_geometry.hpp"
#include "stitches/polyline.hpp"
#include "stitches/running_stitch.hpp"
#include "stitches/segment_index.hpp"
#include "utils/geometry.hpp"

namespace velunda {

namespace {

// Areas below this (square user units) end the offsetting of a branch.
constexpr double MIN_AREA = 0.1;

// Three points are accepted only when they are open, since closing them makes the four coordinates
// a ring needs.
bool is_valid_ring(const std::vector<Point>& ring) {
  return ring.size() > 3 || (ring.size() == 3 && !(ring.front() == ring.back()));
}

std::vector<Point> closed(std::vector<Point> ring) {
  // An empty list stays empty.
  if (!ring.empty() && !(ring.front() == ring.back())) ring.push_back(ring.front());
  return ring;
}

geos::Geometry polygon_of(const std::vector<Point>& ring) {
  return geos::Geometry::polygon(point_list_to_coordinate_list(closed(ring)));
}

// The rings of the polygon bounded by `ring`, shrunk by d (grown for a
// negative d), simplified, without rings that collapsed to lines.
std::vector<std::vector<Point>> offset_linear_ring(const std::vector<Point>& ring, double d, int join_style) {
  std::vector<std::vector<Point>> rings;
  try {
    geos::BufferParams params;
    // Arcs use 5 segments per quarter. The join style is clamped to the range 1 to 3, and the
    // mitre limit is 10.
    params.quadsegs = 5;
    params.join = static_cast<geos::JoinStyle>(std::clamp(join_style, 1, 3));
    params.mitre_limit = 10.0;
    geos::Geometry offset = polygon_of(ring).buffer(-d, params);
    if (offset.is_empty()) return rings;
    // The boundary holds the offset polygon's exterior and its hole rings, and each one becomes a
    // separate ring here.
    geos::Geometry lines = ensure_multi_line_string(offset.boundary());
    for (const geos::GeometryView& line : lines.members()) {
      std::vector<Point> points = simplify_line(line_string_to_point_list(line), 0.01);
      if (is_valid_ring(points)) rings.push_back(closed(std::move(points)));
    }
  } catch (const geos::GeosError&) {
    rings.clear();
  }
  return rings;
}

// Exterior clockwise and holes counter-clockwise in the x-right, y-up sense.
std::vector<Point> oriented(std::vector<Point> ring, bool counter_clockwise_up) {
  // A positive doubled signed area means counter-clockwise in the x-right, y-up sense; a zero area
  // counts as clockwise.
  if ((signed_area2(ring) > 0) != counter_clockwise_up) std::reverse(ring.begin(), ring.end());
  return ring;
}

std::size_t add_node(ContourTree& tree, ContourTree::Type type, std::vector<Point> ring,
                     std::optional<std::size_t> parent) {
  // The node's id is its index in tree.nodes. The parent is given the new id as a child.
  tree.nodes.push_back({type, parent, {}, std::move(ring)});
  std::size_t id = tree.nodes.size() - 1;
  if (parent) tree.nodes[*parent].children.push_back(id);
  return id;
}

void set_parent(ContourTree& tree, std::size_t child, std::size_t parent) {
  tree.nodes[child].parent = parent;
  tree.nodes[parent].children.push_back(child);
}

}  // namespace

ContourTree offset_polygon(const geos::GeometryView& polygon_in, double offset, int join_style, bool clockwise) {
  ContourTree tree;
  geos::Geometry polygon = ensure_polygon(polygon_in);
  if (polygon.is_empty() || !(offset > 0.0) || !std::isfinite(offset)) return tree;

  // Node 0 is always the polygon's exterior, and the walks in inner_to_outer and spiral_rings
  // start from it.
  add_node(tree, ContourTree::Type::Node, oriented(line_string_to_point_list(polygon.exterior()), false),
           std::nullopt);
  std::vector<std::size_t> root_holes;
  for (const geos::GeometryView& hole : polygon.interiors()) {
    root_holes.push_back(
        add_node(tree, ContourTree::Type::Hole, oriented(line_string_to_point_list(hole), true), std::nullopt));
  }

  // Each stack entry is a node to shrink together with the hole nodes whose grown areas must be
  // cut out of that node's shrunk area.
  std::vector<std::pair<std::size_t, std::vector<std::size_t>>> stack{{0, std::move(root_holes)}};
  while (!stack.empty()) {
    check_stop_flag();
    auto [current, holes] = std::move(stack.back());
    stack.pop_back();

    std::vector<geos::Geometry> outer;
    for (auto& ring : offset_linear_ring(tree.nodes[current].ring, offset, join_style)) {
      outer.push_back(geos::Geometry::line_string(point_list_to_coordinate_list(ring)));
    }
    std::vector<geos::Geometry> grown;
    for (std::size_t hole : holes) {
      // Passing a negative distance grows the hole by the offset. Only the first ring of the
      // result is used.
      auto rings = offset_linear_ring(tree.nodes[hole].ring, -offset, join_style);
      if (rings.empty()) continue;
      try {
        geos::Geometry p = polygon_of(rings.front());
        if (!p.is_empty()) grown.push_back(std::move(p));
      } catch (const geos::GeosError&) {
      }
    }

    geos::Geometry areas = geos::Geometry::empty(geos::GeometryType::MultiPolygon);
    try {
      if (!outer.empty()) areas = ensure_multi_polygon(geos::polygonize(std::move(outer)));
      if (!grown.empty() && !areas.is_empty()) {
        geos::Geometry hole_union = geos::unary_union(std::move(grown));
        // Grown holes can overlap, and the union is repaired before it is subtracted.
        if (!hole_union.is_valid()) hole_union = hole_union.make_valid();
        areas = ensure_multi_polygon(areas.difference(hole_union));
      }
    } catch (const geos::GeosError&) {
      areas = geos::Geometry::empty(geos::GeometryType::MultiPolygon);
    }

    for (const geos::GeometryView& area : areas.members()) {
      // Areas below MIN_AREA (0.1) get no node, so that branch stops shrinking.
      if (area.area() < MIN_AREA) continue;
      std::vector<Point> exterior = oriented(line_string_to_point_list(area.exterior()), false);
      if (!is_valid_ring(exterior)) continue;
      std::size_t node = add_node(tree, ContourTree::Type::Node, std::move(exterior), current);
      std::vector<std::size_t> new_holes;
      for (const geos::GeometryView& interior : area.interiors()) {
        std::size_t hole = add_node(tree, ContourTree::Type::Hole,
                                    oriented(line_string_to_point_list(interior), true), std::nullopt);
        new_holes.push_back(hole);
        geos::Geometry hole_polygon = polygon_of(tree.nodes[hole].ring);
        for (std::size_t old : holes) {
          // A hole that already has a parent is skipped, so each hole is linked to one new hole at
          // most.
          if (tree.nodes[old].parent) continue;
          try {
            if (hole_polygon.contains(polygon_of(tree.nodes[old].ring))) set_parent(tree, old, hole);
          } catch (const geos::GeosError&) {
          }
        }
      }
      stack.emplace_back(node, std::move(new_holes));
    }
    for (std::size_t hole : holes) {
      // Holes that no new hole swallowed become children of the current node.
      if (!tree.nodes[hole].parent) set_parent(tree, hole, current);
    }
  }

  // Every ring, whether node or hole, ends with the same orientation: counter-clockwise in the
  // y-up sense when `clockwise` is true, and clockwise otherwise.
  for (auto& node : tree.nodes) node.ring = oriented(std::move(node.ring), clockwise);
  return tree;
}

// ---- inner to outer

namespace {

// Marks where the walk leaves a parent ring for a child: the distance along the parent ring, the
// child's index, and the point on the child where the child's ring begins.
struct Entry {
  double along = 0.0;  // on the parent ring
  std::size_t child = 0;
  Point child_point;
};

// The first point along `ring` within `threshold` of the child ring, walked
// in steps of at most `step`.
std::optional<double> first_point_within(const Polyline& ring, const SegmentIndex& child, double threshold,
                                         double step) {
  const auto& pts = ring.points();
  double along = 0.0;
  // Only segments that come within the threshold of the child are sampled. For example, a segment
  // of length 5 with a step of 2 is split into 3 parts, at t = 0, 1/3, 2/3 and 1.
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const Point& a = pts[i - 1];
    const Point& b = pts[i];
    double len = a.distance(b);
    if (child.distance_to(a, b) <= threshold) {
      std::size_t samples = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(len / step)));
      for (std::size_t s = 0; s <= samples; ++s) {
        double t = static_cast<double>(s) / static_cast<double>(samples);
        auto nearest = child.nearest(a + (b - a) * t);
        if (nearest && nearest->distance <= threshold) return along + len * t;
      }
    }
    along += len;
  }
  return std::nullopt;
}

SegmentIndex index_of(const std::vector<Point>& ring) {
  std::vector<SegmentIndex::Segment> segments;
  for (std::size_t i = 1; i < ring.size(); ++i) segments.push_back({ring[i - 1], ring[i]});
  return SegmentIndex(std::move(segments));
}

class InnerToOuter {
 public:
  InnerToOuter(ContourTree& tree, double offset, bool avoid_self_crossing)
      : tree_(tree), offset_(offset), avoid_self_crossing_(avoid_self_crossing) {}

  // Rolls the ring so that it starts at the point nearest the entry. The rolled ring is written
  // back into the tree, so the walk changes the tree's rings.
  void path(std::size_t node, const Point& entry, bool forward, std::vector<Point>& out) {
    check_stop_flag();
    std::vector<Point> ring = tree_.nodes[node].ring;
    // With avoid_self_crossing the direction alternates between depths, because each child is
    // walked with !forward.
    if (!forward && avoid_self_crossing_) std::reverse(ring.begin(), ring.end());
    ring = roll_ring(ring, Polyline(ring).project(entry));
    tree_.nodes[node].ring = ring;
    Polyline line(ring);

    std::vector<Entry> entries;
    for (std::size_t child : tree_.nodes[node].children) {
      const std::vector<Point>& child_ring = tree_.nodes[child].ring;
      if (child_ring.size() < 2) continue;
      SegmentIndex index = index_of(child_ring);
      // Children are searched first within 1.5 offsets and then within 2.05 offsets, sampling
      // every half offset. A child found by neither search is not entered.
      std::optional<double> along = first_point_within(line, index, 1.5 * offset_, offset_ / 2.0);
      if (!along) along = first_point_within(line, index, 2.05 * offset_, offset_ / 2.0);
      if (!along) continue;
      auto nearest = index.nearest(line.interpolate(*along));
      entries.push_back({*along, child, nearest ? nearest->point : child_ring.front()});
    }
    // A stable sort keeps the order of children that share a distance.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.along < b.along; });

    if (entries.empty()) {
      // A leaf ring is emitted whole. Without avoid_self_crossing it is reversed.
      if (!avoid_self_crossing_) std::reverse(ring.begin(), ring.end());
      out.insert(out.end(), ring.begin(), ring.end());
      return;
    }

    out.push_back(ring.front());
    double base = 0.0;  // where the remaining ring begins
    bool remains = true;
    for (const Entry& entry : entries) {
      if (remains && entry.along > base) {
        std::vector<Point> before = line.substring(base, entry.along);
        out.insert(out.end(), before.begin(), before.end());
      }
      path(entry.child, entry.child_point, !forward, out);
      if (remains) {
        double rest = line.length() - std::max(entry.along, base);
        if (rest <= offset_) {
          remains = false;
        } else {
          // After each child the walk resumes one offset further along, so the way out does not
          // retrace the way in. For example, on a ring of length 100 with offset 2 and an entry at
          // 30, the path runs 0 to 30, enters the child, and resumes at 32.
          base = std::max(entry.along, base) + offset_;
        }
      }
    }
    if (remains) {
      double end = line.length();
      // The ring stops one offset short of its start, which is where the path began. In the
      // example above the rest runs from 32 to 98.
      if (end - base > offset_) end -= offset_;
      std::vector<Point> rest = line.substring(base, end);
      out.insert(out.end(), rest.begin(), rest.end());
    }
  }

 private:
  ContourTree& tree_;
  double offset_;
  bool avoid_self_crossing_;
};

std::vector<Point> without_repeats(const std::vector<Point>& points) {
  std::vector<Point> out;
  out.reserve(points.size());
  for (const Point& p : points) {
    // Only consecutive duplicates are removed.
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  }
  return out;
}

std::vector<Point> sew(const std::vector<Point>& path, const ContourStitchParams& params) {
  return running_stitch(path, params.stitch_length, params.tolerance, params.random, params.jitter, params.seed);
}

}  // namespace

std::vector<Point> inner_to_outer(ContourTree& tree, const geos::GeometryView& polygon, double offset,
                                  double smoothness, bool avoid_self_crossing, const ContourStitchParams& params) {
  if (tree.nodes.empty()) return {};
  std::vector<Point> path;
  InnerToOuter walk(tree, offset, avoid_self_crossing);
  // The walk starts at node 0 from the starting point, or from the origin when none is given.
  walk.path(0, params.starting_point.value_or(Point(0, 0)), true, path);
  path = without_repeats(path);
  if (smoothness > 0 && path.size() >= 2) {
    // Smoothing runs only for a positive smoothness and at least two points, and the smoothed path
    // is then passed with the polygon to clamp_path_to_polygon.
    path = smooth_path(path, smoothness);
    path = clamp_path_to_polygon(path, polygon);
  }
  return sew(path, params);
}

// ---- spirals

std::vector<std::vector<Point>> spiral_rings(const ContourTree& tree) {
  std::vector<std::vector<Point>> rings;
  if (tree.nodes.empty()) return rings;
  // The centroid is the average of the ring's points, with the closing duplicate left out.
  auto centroid = [](const std::vector<Point>& ring) {
    Point sum;
    std::size_t n = ring.size() > 1 && ring.front() == ring.back() ? ring.size() - 1 : ring.size();
    for (std::size_t i = 0; i < n; ++i) sum += ring[i];
    return n ? sum / static_cast<double>(n) : sum;
  };
  std::size_t node = 0;
  while (true) {
    check_stop_flag();
    rings.push_back(tree.nodes[node].ring);
    const auto& children = tree.nodes[node].children;
    if (children.empty()) break;
    std::size_t next = children.front();
    // Where a node has several children, the walk continues into the one whose centroid is nearest
    // this ring's centroid. The others are never visited.
    if (children.size() > 1) {
      Point c = centroid(tree.nodes[node].ring);
      double best = INFINITY;
      for (std::size_t child : children) {
        double d = centroid(tree.nodes[child].ring).distance(c);
        if (d < best) {
          best = d;
          next = child;
        }
      }
    }
    node = next;
  }
  return rings;
}

namespace {

std::vector<Point> rotate_to_nearest(std::vector<Point> points, const Point& start) {
  // On ties the earliest point wins.
  std::size_t best = 0;
  double best_d = INFINITY;
  for (std::size_t i = 0; i < points.size(); ++i) {
    double d = points[i].distance(start);
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  std::rotate(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(best), points.end());
  return points;
}

// The whole ring once round, from its point nearest to `start`.
std::vector<Point> lap_of(std::vector<Point> ring, const std::optional<Point>& start) {
  // The closing point is removed before rotating and added again afterwards, so the lap stays
  // closed.
  if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  if (start) ring = rotate_to_nearest(std::move(ring), *start);
  if (!ring.empty()) ring.push_back(ring.front());
  return ring;
}

std::vector<Point> interpolate_linear_rings(const std::vector<Point>& outer, const std::vector<Point>& inner,
                                            double stitch_length, const std::optional<Point>& start) {
  // For example, an outer ring of length 100 with a stitch length of 2.5 gives floor(20 * 100 /
  // 2.5) = 800 samples. The count is clamped to the range 2 to 1e6, and a non-finite count becomes
  // 2.
  double n_real = std::floor(20.0 * polyline_length(outer) / stitch_length);
  std::size_t n = std::isfinite(n_real) ? static_cast<std::size_t>(std::clamp(n_real, 2.0, 1e6)) : 2;
  std::vector<Point> a = resample_evenly(outer, n);
  std::vector<Point> b = resample_evenly(inner, n);
  if (start) {
    a = rotate_to_nearest(std::move(a), *start);
    b = rotate_to_nearest(std::move(b), *start);
  }
  std::vector<Point> blended;
  blended.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    // The weight rises from 0 at the first sample to 1 at the last, so the turn starts on the
    // outer ring and ends on the inner one.
    double w = static_cast<double>(k) / static_cast<double>(n - 1);
    blended.push_back(a[k] * (1.0 - w) + b[k] * w);
  }
  return simplify_line(blended, 0.1);
}

}  // namespace

std::vector<Point> make_spiral(const std::vector<std::vector<Point>>& rings, double stitch_length,
                               const std::optional<Point>& start) {
  std::vector<Point> path;
  if (rings.size() < 2 || !(stitch_length > 0.0)) return path;
  for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
    check_stop_flag();
    std::vector<Point> turn = interpolate_linear_rings(rings[i], rings[i + 1], stitch_length, start);
    if (turn.empty()) continue;
    bool last = i + 2 == rings.size();
    // Every turn except the last drops its final point, which lies on the ring where the next turn
    // begins.
    path.insert(path.end(), turn.begin(), last ? turn.end() : turn.end() - 1);
  }
  return path;
}

std::vector<Point> make_fermat_spiral(const std::vector<std::vector<Point>>& rings, double stitch_length,
                                      const std::optional<Point>& start) {
  std::vector<std::vector<Point>> even, odd;
  // Rings at even indices form one spiral and rings at odd indices the other.
  for (std::size_t i = 0; i < rings.size(); ++i) (i % 2 == 0 ? even : odd).push_back(rings[i]);
  // With two or three rings one half has a single ring, which no spiral
  // blends into anything: it is sewn as the ring itself, else the band it
  // lies in would stay bare.
  auto half = [&](const std::vector<std::vector<Point>>& part) {
    if (part.size() == 1 && rings.size() >= 2) return lap_of(part.front(), start);
    return make_spiral(part, stitch_length, start);
  };
  std::vector<Point> path = half(even);
  std::vector<Point> back = half(odd);
  // The odd half is appended reversed, so the path goes inward through one set of rings and back
  // out through the others.
  path.insert(path.end(), back.rbegin(), back.rend());
  return path;
}

bool spiral_fits(const ContourTree& tree) {
  for (const auto& node : tree.nodes) {
    // A spiral fits only when there are no holes and no node has more than one child.
    if (node.type != ContourTree::Type::Node || node.children.size() > 1) return false;
  }
  return true;
}

std::optional<std::vector<Point>> spiral_stitches(const ContourTree& tree, const geos::GeometryView& polygon,
                                                  double offset, bool double_spiral,
                                                  const ContourStitchParams& params) {
  if (tree.nodes.size() < 2 || !spiral_fits(tree)) return std::nullopt;
  std::vector<std::vector<Point>> rings = spiral_rings(tree);
  // A spiral leaves a wedge along the outline bare: where a turn ends, the
  // thread is a row spacing (two for the double spiral) inside the outline.
  // One lap of the outline closes it, first for the single spiral, last for
  // the double one, which then still ends where it began.
  std::vector<Point> path;
  if (double_spiral) {
    path = make_fermat_spiral(rings, params.stitch_length, params.starting_point);
    if (!path.empty()) {
      std::vector<Point> lap = lap_of(rings.front(), path.back());
      path.insert(path.end(), lap.begin(), lap.end());
    }
  } else {
    path = lap_of(rings.front(), params.starting_point);
    std::vector<Point> spiral = make_spiral(rings, params.stitch_length, params.starting_point);
    path.insert(path.end(), spiral.begin(), spiral.end());
  }
  path = without_repeats(path);
  if (path.size() < 2) return std::nullopt;
  // A turn blends two rings point by point; on a shape with narrow parts the
  // blend can cut across a concave corner and out of the shape.
  try {
    // The path may stray from the polygon by at most half an offset plus 0.01. If it goes further,
    // or GEOS fails, the result is nothing.
    geos::Geometry allowed = polygon.buffer(offset / 2.0 + 0.01);
    if (!allowed.covers(geos::Geometry::line_string(point_list_to_coordinate_list(path)))) return std::nullopt;
  } catch (const geos::GeosError&) {
    return std::nullopt;
  }
  return sew(path, params);
}

std::vector<Point> single_spiral(const ContourTree& tree, const ContourStitchParams& params) {
  // Unlike spiral_stitches, this adds no outline lap and does not check that the path stays inside
  // the polygon.
  return sew(make_spiral(spiral_rings(tree), params.stitch_length, params.starting_point), params);
}

std::vector<Point> double_spiral(const ContourTree& tree, const ContourStitchParams& params) {
  return sew(make_fermat_spiral(spiral_rings(tree), params.stitch_length, params.starting_point), params);
}

}  // namespace velunda
