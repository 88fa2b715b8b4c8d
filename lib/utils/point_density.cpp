/*
 * For each point, counts the points within a radius by sorting the points into square grid cells
 * at least as wide as that radius, so every neighbour lies in the point's own cell or one of the
 * eight around it. The points are sorted by cell, so each cell's points form one contiguous range
 * in a copy, found through a hash map from cell to range. Points with a non-finite coordinate stay
 * out of the grid and keep their starting count.
 */
#include "utils/point_density.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace velunda {

namespace {

using CellIndex = std::int64_t;

// Orders by x, then by y, so that sorting puts the points of equal cells next to each other.
struct Cell {
  CellIndex x;
  CellIndex y;
  bool operator==(const Cell&) const = default;
  bool operator<(const Cell& o) const { return x != o.x ? x < o.x : y < o.y; }
};

// Combines both indices into one hash; casting a negative index to unsigned is well defined.
struct CellHash {
  std::size_t operator()(const Cell& c) const noexcept {
    const auto ux = static_cast<std::uint64_t>(c.x);
    const auto uy = static_cast<std::uint64_t>(c.y);
    return static_cast<std::size_t>((ux * 0x9E3779B97F4A7C15ULL) ^ (uy + 0x632BE59BD9B4E019ULL + (ux << 6) + (ux >> 2)));
  }
};

}  // namespace

std::vector<std::size_t> count_points_within(const std::vector<Point>& points, double radius, std::size_t cap) {
  const std::size_t n = points.size();
  // Every point counts itself (1), unless cap is 0. The early return and the skipped non-finite
  // points keep this value.
  std::vector<std::size_t> counts(n, std::min<std::size_t>(1, cap));
  // Writing !(radius >= 0) also rejects a NaN radius.
  if (n == 0 || cap <= 1 || !(radius >= 0) || !std::isfinite(radius)) return counts;

  // Cells no smaller than the radius; for a zero radius (identical points
  // only) any positive size works. The size also keeps cell indices far
  // from overflowing for coordinates of any sane drawing.
  double max_coordinate = 0;
  for (const Point& p : points) {
    if (std::isfinite(p.x) && std::isfinite(p.y))
      max_coordinate = std::max({max_coordinate, std::abs(p.x), std::abs(p.y)});
  }
  // For example, radius 2 with coordinates up to 100 gives cells of size 2; radius 0 with
  // coordinates up to 1e6 gives cells of size 1e-6.
  const double cell_size = std::max({radius, max_coordinate * 1e-12, 1e-12});
  auto cell_of = [&](const Point& p) {
    return Cell{static_cast<CellIndex>(std::floor(p.x / cell_size)), static_cast<CellIndex>(std::floor(p.y / cell_size))};
  };

  // Points sorted by cell, and each cell's range in that order.
  std::vector<std::size_t> order;
  order.reserve(n);
  std::vector<Cell> cells(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) continue;
    cells[i] = cell_of(points[i]);
    order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return cells[a] < cells[b]; });
  std::vector<Point> sorted(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) sorted[k] = points[order[k]];
  std::unordered_map<Cell, std::pair<std::size_t, std::size_t>, CellHash> ranges;
  ranges.reserve(order.size());
  // Scans each run of equal cells: sorted cells A, A, B give A the range [0, 2) and B the range
  // [2, 3).
  for (std::size_t k = 0; k < order.size();) {
    std::size_t end = k + 1;
    while (end < order.size() && cells[order[end]] == cells[order[k]]) ++end;
    ranges.emplace(cells[order[k]], std::make_pair(k, end));
    k = end;
  }

  const double radius_squared = radius * radius;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Point p = sorted[k];
    const Cell c = cells[order[k]];
    std::size_t count = 0;
    // The loop conditions stop visiting further cells once cap is reached. The point itself is
    // found in its own cell at distance 0, so it is counted.
    for (CellIndex dx = -1; dx <= 1 && count < cap; ++dx) {
      for (CellIndex dy = -1; dy <= 1 && count < cap; ++dy) {
        auto found = ranges.find(Cell{c.x + dx, c.y + dy});
        if (found == ranges.end()) continue;
        for (std::size_t j = found->second.first; j < found->second.second; ++j) {
          const double ex = sorted[j].x - p.x;
          const double ey = sorted[j].y - p.y;
          // count grows only on a hit. The break leaves just the innermost loop; the outer
          // conditions end the rest.
          if (ex * ex + ey * ey <= radius_squared && ++count >= cap) break;
        }
      }
    }
    counts[order[k]] = count;
  }
  return counts;
}

}  // namespace velunda
