// Row fill. The grating is computed by a scanline over the shape's edges
// instead of one GEOS intersection per row: a fill of a few hundred rows
// would otherwise spend nearly all of its time in GEOS overlays. The scanline
// keeps the boundary rules of a closed-shape intersection (see
// scan_row below).
#include "stitches/row_fill.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "exceptions.hpp"
#include "geos/prepared.hpp"
#include "stitches/segment_index.hpp"
#include "stitches/split_segment.hpp"
#include "stitches/stitch_limits.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

// Python-style modulo: the result has the sign of m (never negative for a
// positive m) and stays below m.
double floor_mod(double x, double m) {
  // fmod keeps the sign of x, so a negative remainder is shifted up by m; floor_mod(-7, 5) gives
  // 3.
  double r = std::fmod(x, m);
  if (r < 0) r += m;
  // A tiny negative remainder plus m can round to exactly m, which is folded to 0.
  if (r >= m) r = 0.0;
  return r;
}

void require_positive(double value, const char* what) {
  // The negated test also rejects NaN.
  if (!(std::isfinite(value) && value > 0.0)) {
    throw std::invalid_argument(std::string(what) + " must be a positive number");
  }
}

const StitchTags& row_start_tags() {
  // Built once on first use and returned by reference, so each stitch refers to the same tag set.
  static const StitchTags tags{FILL_ROW_START_TAG};
  return tags;
}
const StitchTags& row_tags() {
  static const StitchTags tags{FILL_ROW_TAG};
  return tags;
}

// Every ring (closed coordinate list) of the polygonal members of a shape.
void collect_rings(const geos::GeometryView& shape, std::vector<std::vector<Point>>& rings) {
  if (shape.is_empty()) return;
  switch (shape.type()) {
    case geos::GeometryType::Polygon: {
      auto add = [&](const geos::GeometryView& ring) {
        std::vector<Point> pts;
        for (const geos::Coord& c : ring.coords()) {
          // A non-finite coordinate throws rather than letting NaN reach the row positions.
          if (!std::isfinite(c.x) || !std::isfinite(c.y)) {
            throw std::invalid_argument("the shape has a coordinate that is not a finite number");
          }
          pts.push_back({c.x, c.y});
        }
        if (pts.size() >= 2) rings.push_back(std::move(pts));
      };
      add(shape.exterior());
      for (const geos::GeometryView& hole : shape.interiors()) add(hole);
      break;
    }
    case geos::GeometryType::MultiPolygon:
    case geos::GeometryType::GeometryCollection:
      for (const geos::GeometryView& member : shape.members()) collect_rings(member, rings);
      break;
    default:
      break;
  }
}

// An edge that is not flat, in coordinates relative to the shape's centre: v along north picks the
// row, w along east is the position within it.
struct ScanEdge {
  double lo, hi;  // extent along north, lo < hi
  double v0, w0;  // first end: (along north, along east)
  double v1, w1;
};

// An edge of constant v, kept with its east extent so a row lying exactly on it can include it.
struct FlatEdge {
  double v;
  double wmin, wmax;
};

// The pieces of one grating line inside the shape, as (start, end) along
// east. An edge counts for the line when lo <= y < hi, so a line through a
// vertex counts each boundary crossing once, a line touching a vertex from
// outside gives a zero-length span (dropped) or none, and edges lying on
// the line are added as they are: the intersection of the closed shape with
// the line includes them.
void scan_row(double y, const std::vector<const ScanEdge*>& active,
              const std::vector<FlatEdge>& flats, std::vector<double>& xs,
              std::vector<std::pair<double, double>>& spans) {
  xs.clear();
  spans.clear();
  for (const ScanEdge* e : active) {
    if (!(e->lo <= y && y < e->hi)) continue;
    // Scan edges never have v0 equal to v1, since flat edges are kept apart, so this never divides
    // by zero.
    double t = (y - e->v0) / (e->v1 - e->v0);
    xs.push_back(e->w0 + (e->w1 - e->w0) * t);
  }
  std::sort(xs.begin(), xs.end());
  // Sorted crossings pair up inside-outside: 1, 3, 6, 9 give [1,3] and [6,9]; an odd crossing left
  // over is ignored.
  for (std::size_t i = 0; i + 1 < xs.size(); i += 2) spans.emplace_back(xs[i], xs[i + 1]);
  auto flat = std::lower_bound(flats.begin(), flats.end(), y,
                               [](const FlatEdge& f, double value) { return f.v < value; });
  bool had_flat = false;
  // Only flat edges whose v equals y exactly are added.
  for (; flat != flats.end() && flat->v == y; ++flat) {
    spans.emplace_back(flat->wmin, flat->wmax);
    had_flat = true;
  }
  // Crossing spans are already sorted; only appended flat spans need a new sort.
  if (had_flat) std::sort(spans.begin(), spans.end());
  // Merge spans that overlap or touch, then drop what is only a point.
  std::size_t out = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    // Touching spans merge as well, e.g. [1,3] and [3,5] become [1,5].
    if (out > 0 && spans[i].first <= spans[out - 1].second) {
      spans[out - 1].second = std::max(spans[out - 1].second, spans[i].second);
    } else {
      spans[out++] = spans[i];
    }
  }
  spans.resize(out);
  std::erase_if(spans, [](const auto& s) { return !(s.second > s.first); });
}

// Two runs are the same run when their segments lie within 1.1 times the larger spacing and the
// quadrilateral between them is covered by the shape or lies at least 90% inside it; with spacing
// 2, runs more than 2.2 apart are never the same run.
bool same_run(const GratingRun& run1, const GratingRun& run2, const geos::GeometryView& shape,
              const geos::PreparedGeometry* prepared, double row_spacing,
              std::optional<double> end_row_spacing) {
  if (run1.empty() || run2.empty()) return false;
  double spacing = row_spacing;
  if (end_row_spacing && *end_row_spacing > 0) spacing = std::max(row_spacing, *end_row_spacing);
  if (segment_segment_distance(run1.front(), run1.back(), run2.front(), run2.back()) > 1.1 * spacing) return false;
  try {
    geos::Geometry quad = geos::Geometry::polygon(std::vector<geos::Coord>{
        {run1.front().x, run1.front().y},
        {run1.back().x, run1.back().y},
        {run2.back().x, run2.back().y},
        {run2.front().x, run2.front().y},
        {run1.front().x, run1.front().y}});
    double area = quad.area();
    if (!(area > 0.0)) return true;  // the two runs lie on one line
    // A prepared covers test answers without computing an intersection.
    if (prepared != nullptr && prepared->covers(quad)) return true;
    return quad.intersection(shape).area() / area >= 0.9;
  } catch (const geos::GeosError&) {
    return false;
  }
}

}  // namespace

// East and north are perpendicular unit vectors; angle 0 gives east (1,0) and north (0,1).
Point east(double angle) { return {std::cos(angle), -std::sin(angle)}; }

Point north(double angle) { return {std::sin(angle), std::cos(angle)}; }

// The point's projection on north in units of the spacing, rounded: angle 0, y = 6.8, spacing 2
// give 3.4, so row 3.
long long row_num(const Point& point, double angle, double row_spacing) {
  return static_cast<long long>(std::nearbyint((point * north(angle)) / row_spacing));
}

// Converts every ring edge to (v, w) coordinates and sweeps rows of constant v from the
// grid-aligned start to the far side, keeping the edges whose v range covers the row active. Each
// row's spans become runs in the plane, ordered by distance of their starts from the box's minimum
// corner.
std::vector<GratingRow> intersect_region_with_grating(const geos::GeometryView& shape, double angle,
                                                      double row_spacing,
                                                      std::optional<double> end_row_spacing, bool flip) {
  require_positive(row_spacing, "the row spacing");
  if (!std::isfinite(angle)) throw std::invalid_argument("the fill angle must be a finite number");
  std::vector<GratingRow> rows;
  std::vector<std::vector<Point>> rings;
  collect_rings(shape, rings);
  if (rings.empty()) return rows;

  double minx = INFINITY, miny = INFINITY, maxx = -INFINITY, maxy = -INFINITY;
  for (const auto& ring : rings) {
    for (const Point& p : ring) {
      minx = std::min(minx, p.x);
      miny = std::min(miny, p.y);
      maxx = std::max(maxx, p.x);
      maxy = std::max(maxy, p.y);
    }
  }
  const Point upper_left{minx, miny};
  const Point c{(minx + maxx) / 2, (miny + maxy) / 2};
  const Point n = north(angle);
  const Point e = east(angle);

  std::vector<ScanEdge> edges;
  std::vector<FlatEdge> flats;
  double start = INFINITY, end = -INFINITY;
  for (const auto& ring : rings) {
    double pv = 0, pw = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      Point rel = ring[i] - c;
      double v = rel * n, w = rel * e;
      start = std::min(start, v);
      end = std::max(end, v);
      if (i > 0) {
        // A changed v makes a scan edge and a changed w only a flat edge; a repeated point adds
        // nothing.
        if (pv != v) {
          edges.push_back({std::min(pv, v), std::max(pv, v), pv, pw, v, w});
        } else if (pw != w) {
          flats.push_back({v, std::min(pw, w), std::max(pw, w)});
        }
      }
      pv = v;
      pw = w;
    }
  }
  double height = std::abs(end - start);
  if (!(height > 0.0)) return rows;
  // Moves start down so that v + n·c, the point's north projection, is a multiple of the spacing,
  // putting rows of any shape at this angle on one grid: start -3.3, n·c = 10, spacing 2 give
  // floor_mod(6.7, 2) = 0.7, so start becomes -4.
  start -= floor_mod(start + n * c, row_spacing);

  bool end_spacing = end_row_spacing && *end_row_spacing > 0 && std::isfinite(*end_row_spacing);
  double min_spacing = end_spacing ? std::min(row_spacing, *end_row_spacing) : row_spacing;
  // Checked with the smaller spacing because with an end spacing the row step varies.
  if ((end - start) / min_spacing > static_cast<double>(MAX_GRATING_ROWS)) {
    throw std::invalid_argument("the fill would need more than " + std::to_string(MAX_GRATING_ROWS) +
                                " rows; the row spacing is too small for the shape");
  }

  std::sort(edges.begin(), edges.end(), [](const ScanEdge& a, const ScanEdge& b) { return a.lo < b.lo; });
  std::sort(flats.begin(), flats.end(), [](const FlatEdge& a, const FlatEdge& b) { return a.v < b.v; });
  std::vector<const ScanEdge*> active;
  std::size_t next_edge = 0;
  std::vector<double> xs;
  std::vector<std::pair<double, double>> spans;

  double y = start;
  for (std::size_t k = 0; y < end; ++k) {
    check_stop_flag();
    // Also checked per row, since a varying step can yield more rows than the estimate above.
    if (k > MAX_GRATING_ROWS) {
      throw std::invalid_argument("the fill would need more than " + std::to_string(MAX_GRATING_ROWS) +
                                  " rows; the row spacing is too small for the shape");
    }
    while (next_edge < edges.size() && edges[next_edge].lo <= y) active.push_back(&edges[next_edge++]);
    std::erase_if(active, [y](const ScanEdge* edge) { return edge->hi <= y; });
    scan_row(y, active, flats, xs, spans);
    if (!spans.empty()) {
      GratingRow row;
      row.reserve(spans.size());
      Point base = c + n * y;
      for (const auto& [w0, w1] : spans) row.push_back({base + e * w0, base + e * w1});
      // A stable sort keeps runs at equal distance in their east order.
      std::stable_sort(row.begin(), row.end(), [&](const GratingRun& a, const GratingRun& b) {
        return a.front().distance(upper_left) < b.front().distance(upper_left);
      });
      // Flipping reverses both the order of runs and the direction of each.
      if (flip) {
        std::reverse(row.begin(), row.end());
        for (GratingRun& run : row) std::reverse(run.begin(), run.end());
      }
      rows.push_back(std::move(row));
    }
    if (end_spacing) {
      // The step grows linearly with the fraction of height covered: spacing 2, end spacing 4 and
      // height 10 give a step of 3 halfway.
      y += row_spacing + (*end_row_spacing - row_spacing) * ((y - start) / height);
    } else {
      // Multiplying rather than adding keeps far rows on the global grid.
      y = start + static_cast<double>(k + 1) * row_spacing;
    }
    check_stop_flag();
  }
  return rows;
}

// Moves the point back along east onto its row's stitch grid, shifted by the fraction of a stitch
// length set by the row number over staggers: staggers 4 and row 5 give 1.25, phase 0.25, an
// offset of a quarter stitch.
Point adjust_stagger(const Point& point, double angle, double row_spacing, double max_stitch_length,
                     double staggers) {
  // With 0 or a non-finite value every row gets phase 0, so all rows align.
  if (staggers == 0.0 || !std::isfinite(staggers)) staggers = 1.0;
  double rows = static_cast<double>(row_num(point, angle, row_spacing)) / staggers;
  double phase = rows - std::floor(rows);
  double stagger_offset = phase * max_stitch_length;
  Point e = east(angle);
  double offset = floor_mod(point * e - stagger_offset, max_stitch_length);
  return point - e * offset;
}

void stitch_row(std::vector<Stitch>& stitches, const Point& start, const Point& end, double angle,
                double row_spacing, double max_stitch_length, double staggers, bool skip_last, bool random,
                double random_jitter, std::string_view random_seed) {
  // A zero-length row gets its start stitch only.
  if (end == start) {
    stitches.emplace_back(start, StitchOptions{.tags = row_start_tags()});
    return;
  }
  stitches.emplace_back(start, StitchOptions{.tags = row_start_tags()});
  double row_length = start.distance(end);
  bool usable = std::isfinite(max_stitch_length) && max_stitch_length > 0.0 && std::isfinite(row_length);
  if (usable) {
    // Absurdly short stitches are lengthened rather than made by the million.
    max_stitch_length = std::max(max_stitch_length, row_length / static_cast<double>(MAX_STITCHES_PER_CALL));
  }
  if (usable && random) {
    for (const Point& p : split_segment_random_phase(start, end, max_stitch_length, random_jitter, random_seed)) {
      stitches.emplace_back(p);
    }
  } else if (usable && row_spacing > 0.0) {
    Point u = (end - start).unit();
    Point first = adjust_stagger(start, angle, row_spacing, max_stitch_length, staggers);
    // The staggered point lies at or behind the start along east; when that is behind along the
    // row, it moves one stitch length forward.
    if ((first - start) * u < 0) first = first + u * max_stitch_length;
    double offset = start.distance(first);
    for (std::size_t k = 0; offset < row_length; ++k) {
      stitches.emplace_back(start + u * offset, StitchOptions{.tags = row_tags()});
      // Computed from k rather than added up, so rounding does not build up along long rows.
      offset = start.distance(first) + static_cast<double>(k + 1) * max_stitch_length;
    }
  }
  // The end is added unless skipped or within 0.1 mm of the last stitch.
  if (!skip_last && end.distance(stitches.back()) > 0.1 * PIXELS_PER_MM) {
    stitches.emplace_back(end, StitchOptions{.tags = row_start_tags()});
  }
}

bool is_same_run(const GratingRun& run1, const GratingRun& run2, const geos::GeometryView& shape,
                 double row_spacing, std::optional<double> end_row_spacing) {
  return same_run(run1, run2, shape, nullptr, row_spacing, end_row_spacing);
}

// Each pass takes the first remaining run of consecutive rows for as long as it is the same run as
// the one taken before, giving a group to stitch back and forth; the first non-empty row always
// starts a group, so every pass removes at least one run.
std::vector<std::vector<GratingRun>> pull_runs(const std::vector<GratingRow>& rows_in,
                                               const geos::GeometryView& shape, double row_spacing,
                                               std::optional<double> end_row_spacing) {
  // Rows are consumed from the front, so each is kept reversed.
  std::vector<GratingRow> rows;
  rows.reserve(rows_in.size());
  for (const GratingRow& row : rows_in) {
    if (!row.empty()) rows.emplace_back(row.rbegin(), row.rend());
  }
  std::optional<geos::PreparedGeometry> prepared;
  try {
    // If the shape cannot be prepared, same_run falls back to its intersection area test.
    prepared.emplace(shape);
  } catch (const geos::GeosError&) {
  }
  std::vector<std::vector<GratingRun>> groups;
  while (!rows.empty()) {
    check_stop_flag();
    std::vector<GratingRun> group;
    for (GratingRow& row : rows) {
      if (row.empty()) continue;
      const GratingRun& run = row.back();
      if (!group.empty() && !same_run(group.back(), run, shape, prepared ? &*prepared : nullptr, row_spacing,
                                      end_row_spacing)) {
        // A mismatch ends the group; later rows keep their runs for the next pass.
        break;
      }
      group.push_back(run);
      row.pop_back();
    }
    groups.push_back(std::move(group));
    // Emptied rows are removed so the outer loop ends.
    std::erase_if(rows, [](const GratingRow& row) { return row.empty(); });
  }
  return groups;
}

std::vector<Stitch> section_to_stitches(const std::vector<GratingRun>& group, double angle,
                                        double row_spacing, double max_stitch_length, double staggers,
                                        bool skip_last) {
  std::vector<Stitch> stitches;
  bool swap = false;
  for (const GratingRun& run : group) {
    if (run.empty()) continue;
    const Point& a = swap ? run.back() : run.front();
    const Point& b = swap ? run.front() : run.back();
    stitch_row(stitches, a, b, angle, row_spacing, max_stitch_length, staggers, skip_last);
    // Alternating the direction makes the rows run back and forth.
    swap = !swap;
  }
  return stitches;
}

std::vector<std::vector<Stitch>> legacy_fill(const geos::GeometryView& shape, double angle,
                                             double row_spacing, std::optional<double> end_row_spacing,
                                             double max_stitch_length, bool flip, bool reverse,
                                             double staggers, bool skip_last) {
  require_positive(max_stitch_length, "the maximum stitch length");
  std::vector<GratingRow> rows = intersect_region_with_grating(shape, angle, row_spacing, end_row_spacing, flip);
  std::vector<std::vector<Stitch>> lists;
  for (const auto& group : pull_runs(rows, shape, row_spacing, end_row_spacing)) {
    lists.push_back(section_to_stitches(group, angle, row_spacing, max_stitch_length, staggers, skip_last));
  }
  // Reversing both the list order and each list runs the whole fill backwards.
  if (reverse) {
    std::reverse(lists.begin(), lists.end());
    for (auto& list : lists) std::reverse(list.begin(), list.end());
  }
  return lists;
}

}  // namespace velunda
