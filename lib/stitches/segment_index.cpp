// The segment grid: segments are registered in every cell their line passes
// through; searches grow ring by ring around the query until nothing closer
// can lie outside the rings searched.
#include "stitches/segment_index.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velunda {

namespace {

// nx_ and ny_ are clamped to one more than this, so the grid never exceeds 513 by 513 cells.
constexpr int MAX_CELLS_PER_SIDE = 512;

// Positive when b turns counter-clockwise from a, negative when clockwise, zero when parallel.
double cross(const Point& a, const Point& b) { return a.x * b.y - a.y * b.x; }

bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Whether the segment a-b meets the box (Liang-Barsky clipping).
bool segment_meets_box(const Point& a, const Point& b, double minx, double miny, double maxx, double maxy) {
  // [t0, t1] is the part of the segment's parameter range still inside the box; each side of the
  // box narrows it.
  double t0 = 0.0, t1 = 1.0;
  Point d = b - a;
  auto clip = [&](double p, double q) {
    // p == 0 means the segment runs parallel to that side; it stays inside only if its start is on
    // the inner side (q >= 0).
    if (p == 0.0) return q >= 0.0;
    double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  // The four sides are left, right, bottom, top; the first one that empties the range stops the
  // test.
  return clip(-d.x, a.x - minx) && clip(d.x, maxx - a.x) && clip(-d.y, a.y - miny) && clip(d.y, maxy - a.y);
}

}  // namespace

double point_segment_distance(const Point& p, const Point& a, const Point& b, Point* nearest) {
  Point ab = b - a;
  double len2 = ab * ab;
  Point q = a;
  // The projection parameter is clamped to [0, 1] so q stays on the segment; e.g. p=(1,1),
  // a=(0,0), b=(2,0) gives t=0.5, q=(1,0), distance 1. A zero-length segment keeps q = a.
  if (len2 > 0.0) q = a + ab * std::clamp(((p - a) * ab) / len2, 0.0, 1.0);
  if (nearest != nullptr) *nearest = q;
  Point d = p - q;
  return std::sqrt(d * d);
}

bool segments_cross(const Point& a, const Point& b, const Point& c, const Point& d) {
  double d1 = cross(b - a, c - a), d2 = cross(b - a, d - a);
  double d3 = cross(d - c, a - c), d4 = cross(d - c, b - c);
  // Strict signs make touching, an end lying on the other segment, and collinear overlap all
  // false.
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

double segment_segment_distance(const Point& a, const Point& b, const Point& c, const Point& d) {
  if (segments_cross(a, b, c, d)) return 0.0;
  // Segments that do not cross properly are nearest at an end of one of them, so four point
  // distances give the exact minimum; touching segments come out 0 here.
  return std::min({point_segment_distance(a, c, d), point_segment_distance(b, c, d),
                   point_segment_distance(c, a, b), point_segment_distance(d, a, b)});
}

SegmentIndex::SegmentIndex(std::vector<Segment> segments) : segments_(std::move(segments)) {
  // One stamp per listed segment, non-finite ones included, so stamp_ is indexed like segments_.
  stamp_.assign(segments_.size(), 0);
  double minx = INFINITY, miny = INFINITY, maxx = -INFINITY, maxy = -INFINITY;
  std::size_t usable = 0;
  for (const Segment& s : segments_) {
    if (!finite(s.a) || !finite(s.b)) continue;
    minx = std::min({minx, s.a.x, s.b.x});
    miny = std::min({miny, s.a.y, s.b.y});
    maxx = std::max({maxx, s.a.x, s.b.x});
    maxy = std::max({maxy, s.a.y, s.b.y});
    ++usable;
  }
  // With no finite segment nx_ stays 0, which every query checks first.
  if (usable == 0) return;
  double w = maxx - minx, h = maxy - miny;
  double extent = std::max(w, h);
  // About one segment per cell on average (long segments are registered in
  // every cell they pass), within the grid size limit.
  double cell = w > 0 && h > 0 ? std::sqrt(w * h / static_cast<double>(usable)) : extent / static_cast<double>(usable);
  cell = std::max(cell, extent / MAX_CELLS_PER_SIDE);
  // All points coinciding give a zero extent and cell 0, replaced by 1.
  if (!(cell > 0.0) || !std::isfinite(cell)) cell = std::max(extent, 1.0);
  cell_ = cell;
  minx_ = minx;
  miny_ = miny;
  // The +1 puts the largest coordinate inside the last cell: w=100 and cell 5 give 21 columns.
  nx_ = std::clamp(static_cast<int>(std::floor(w / cell)) + 1, 1, MAX_CELLS_PER_SIDE + 1);
  ny_ = std::clamp(static_cast<int>(std::floor(h / cell)) + 1, 1, MAX_CELLS_PER_SIDE + 1);

  // Counting-sort layout: counts[c + 1] counts cell c, so after the prefix sum counts[c] is where
  // cell c's items start and the extra slot ends the last cell.
  std::vector<std::uint32_t> counts(static_cast<std::size_t>(nx_) * ny_ + 1, 0);
  // Called once to count and once to fill, so both passes must see the same cells for each
  // segment.
  auto each_cell = [&](std::size_t i, auto&& f) {
    const Segment& s = segments_[i];
    if (!finite(s.a) || !finite(s.b)) return;
    CellRange r = cells_of(std::min(s.a.x, s.b.x), std::min(s.a.y, s.b.y), std::max(s.a.x, s.b.x),
                           std::max(s.a.y, s.b.y));
    // A box one row or one column wide is crossed by the segment in every cell, so the clipping
    // test is skipped.
    bool single = r.x0 == r.x1 || r.y0 == r.y1;
    for (int y = r.y0; y <= r.y1; ++y) {
      for (int x = r.x0; x <= r.x1; ++x) {
        if (!single) {
          // The billionth-of-a-cell padding registers a segment lying along a cell edge or through
          // a corner in the cells on both sides despite rounding.
          double pad = cell_ * 1e-9;
          double cx = minx_ + x * cell_, cy = miny_ + y * cell_;
          if (!segment_meets_box(s.a, s.b, cx - pad, cy - pad, cx + cell_ + pad, cy + cell_ + pad)) continue;
        }
        f(static_cast<std::size_t>(y) * nx_ + x);
      }
    }
  };
  for (std::size_t i = 0; i < segments_.size(); ++i) each_cell(i, [&](std::size_t c) { ++counts[c + 1]; });
  for (std::size_t c = 1; c < counts.size(); ++c) counts[c] += counts[c - 1];
  cell_start_ = counts;
  cell_items_.resize(counts.back());
  // fill[c] advances with each insertion; as i ascends, each cell's items end up in ascending
  // segment order.
  std::vector<std::uint32_t> fill(counts.begin(), counts.end() - 1);
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    each_cell(i, [&](std::size_t c) { cell_items_[fill[c]++] = static_cast<std::uint32_t>(i); });
  }
}

SegmentIndex::CellRange SegmentIndex::cells_of(double minx, double miny, double maxx, double maxy) const {
  auto cx = [&](double x) {
    // Coordinates outside the grid clamp to the border cells, so any finite box yields a valid
    // range.
    double v = std::floor((x - minx_) / cell_);
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(nx_ - 1)));
  };
  auto cy = [&](double y) {
    double v = std::floor((y - miny_) / cell_);
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(ny_ - 1)));
  };
  return {cx(minx), cy(miny), cx(maxx), cy(maxy)};
}

template <class F>
void SegmentIndex::visit_cells(const CellRange& r, const CellRange* skip, F&& f) const {
  for (int y = r.y0; y <= r.y1; ++y) {
    for (int x = r.x0; x <= r.x1; ++x) {
      // A cell inside skip was covered by an earlier ring; x jumps to skip's right edge and the
      // loop's ++x resumes just past it.
      if (skip != nullptr && x >= skip->x0 && x <= skip->x1 && y >= skip->y0 && y <= skip->y1) {
        x = skip->x1;
        continue;
      }
      std::size_t c = static_cast<std::size_t>(y) * nx_ + x;
      for (std::uint32_t k = cell_start_[c]; k < cell_start_[c + 1]; ++k) {
        std::uint32_t item = cell_items_[k];
        // A segment registered in several cells is reported only once per query.
        if (stamp_[item] == current_stamp_) continue;
        stamp_[item] = current_stamp_;
        f(item);
      }
    }
  }
}

std::vector<std::size_t> SegmentIndex::candidates(double minx, double miny, double maxx, double maxy) const {
  std::vector<std::size_t> out;
  candidates(minx, miny, maxx, maxy, out);
  // Visit order follows the cells, so sorting gives the ascending order.
  std::sort(out.begin(), out.end());
  return out;
}

void SegmentIndex::candidates(double minx, double miny, double maxx, double maxy, std::vector<std::size_t>& out) const {
  out.clear();
  if (nx_ == 0 || !(minx <= maxx) || !(miny <= maxy)) return;
  // A box wholly beyond the grid returns nothing rather than being clamped onto border cells.
  if (maxx < minx_ || maxy < miny_ || minx > minx_ + nx_ * cell_ || miny > miny_ + ny_ * cell_) return;
  // Every query takes a fresh stamp; when the counter wraps to 0 all stamps are cleared so that
  // none left from an earlier query matches.
  if (++current_stamp_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    current_stamp_ = 1;
  }
  visit_cells(cells_of(minx, miny, maxx, maxy), nullptr, [&](std::uint32_t i) { out.push_back(i); });
}

namespace {

// The smallest distance from the box [bx0, bx1] x [by0, by1] (the query's
// extent) to any cell outside the cell range r, or infinity when r covers
// the whole grid.
double outside_bound(int x0, int y0, int x1, int y1, int nx, int ny, double minx, double miny, double cell,
                     double bx0, double by0, double bx1, double by1) {
  double bound = INFINITY;
  auto side = [&](bool open, double gap) {
    // A side counts only when the range stops short of the grid border there; the gap is floored
    // at 0 for a query box reaching past the range.
    if (open) bound = std::min(bound, std::max(0.0, gap));
  };
  // Any segment not yet visited lies only in cells outside the range, so it is at least this far
  // away: cell 5, minx 0, x0=2 and bx0=12 give a gap of 12 - 10 = 2.
  side(x0 > 0, bx0 - (minx + x0 * cell));
  side(y0 > 0, by0 - (miny + y0 * cell));
  side(x1 < nx - 1, (minx + (x1 + 1) * cell) - bx1);
  side(y1 < ny - 1, (miny + (y1 + 1) * cell) - by1);
  return bound;
}

}  // namespace

std::optional<SegmentIndex::Nearest> SegmentIndex::nearest(const Point& p) const {
  if (nx_ == 0 || !finite(p)) return std::nullopt;
  // A point off the grid starts from the nearest border cell.
  CellRange home = cells_of(p.x, p.y, p.x, p.y);
  std::optional<Nearest> best;
  if (++current_stamp_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    current_stamp_ = 1;
  }
  CellRange previous{};
  for (int r = 0;; ++r) {
    CellRange ring{std::max(home.x0 - r, 0), std::max(home.y0 - r, 0), std::min(home.x1 + r, nx_ - 1),
                   std::min(home.y1 + r, ny_ - 1)};
    visit_cells(ring, r == 0 ? nullptr : &previous, [&](std::uint32_t i) {
      Point q;
      double d = point_segment_distance(p, segments_[i].a, segments_[i].b, &q);
      // Rings do not follow list order, so ties are broken by index to return the first in the
      // list.
      if (!best || d < best->distance || (d == best->distance && i < best->index)) best = Nearest{i, d, q};
    });
    double bound = outside_bound(ring.x0, ring.y0, ring.x1, ring.y1, nx_, ny_, minx_, miny_, cell_, p.x, p.y, p.x, p.y);
    // Infinity means the ring covers the whole grid and every segment has been seen.
    if (bound == INFINITY) break;
    // The test is strict: a segment outside at exactly the same distance may still have a lower
    // index.
    if (best && best->distance < bound) break;
    previous = ring;
  }
  return best;
}

double SegmentIndex::distance_to(const Point& a, const Point& b) const {
  if (nx_ == 0 || !finite(a) || !finite(b)) return INFINITY;
  double bx0 = std::min(a.x, b.x), by0 = std::min(a.y, b.y), bx1 = std::max(a.x, b.x), by1 = std::max(a.y, b.y);
  CellRange home = cells_of(bx0, by0, bx1, by1);
  double best = INFINITY;
  if (++current_stamp_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    current_stamp_ = 1;
  }
  CellRange previous{};
  for (int r = 0;; ++r) {
    CellRange ring{std::max(home.x0 - r, 0), std::max(home.y0 - r, 0), std::min(home.x1 + r, nx_ - 1),
                   std::min(home.y1 + r, ny_ - 1)};
    visit_cells(ring, r == 0 ? nullptr : &previous, [&](std::uint32_t i) {
      best = std::min(best, segment_segment_distance(a, b, segments_[i].a, segments_[i].b));
    });
    // Nothing can be closer than 0, so there is no need to widen further.
    if (best == 0.0) break;
    double bound = outside_bound(ring.x0, ring.y0, ring.x1, ring.y1, nx_, ny_, minx_, miny_, cell_, bx0, by0, bx1, by1);
    if (bound == INFINITY || best < bound) break;
    previous = ring;
  }
  return best;
}

}  // namespace velunda
