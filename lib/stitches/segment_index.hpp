// A uniform grid over straight segments, for the questions the fill routing
// asks thousands of times: which outline is nearest to a point, how far a
// travel edge is from the outline, which rows a travel edge crosses.
//
// An index is not safe for concurrent queries (it keeps a visit stamp per
// segment); each fill builds its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "utils/point.hpp"

namespace velunda {

class SegmentIndex {
 public:
  struct Segment {
    Point a;
    Point b;
  };
  struct Nearest {
    std::size_t index = 0;  // the segment's position in the list
    double distance = 0.0;
    Point point;  // the nearest point on the segment
  };

  SegmentIndex() = default;
  // Segments with a non-finite coordinate are kept in the list but never found.
  explicit SegmentIndex(std::vector<Segment> segments);

  std::size_t size() const { return segments_.size(); }
  const Segment& segment(std::size_t i) const { return segments_[i]; }

  // The segment nearest to p; of equally near ones the first in the list.
  std::optional<Nearest> nearest(const Point& p) const;
  // The smallest distance between the segment p-q and any indexed segment
  // (infinity for an empty index).
  double distance_to(const Point& p, const Point& q) const;
  // The indices of the segments whose grid cells meet the box, each once,
  // ascending.
  std::vector<std::size_t> candidates(double minx, double miny, double maxx, double maxy) const;
  // The same into the caller's list (cleared first), in no particular order.
  void candidates(double minx, double miny, double maxx, double maxy, std::vector<std::size_t>& out) const;

 private:
  struct CellRange {
    int x0, y0, x1, y1;
  };
  CellRange cells_of(double minx, double miny, double maxx, double maxy) const;
  template <class F>
  void visit_cells(const CellRange& r, const CellRange* skip, F&& f) const;

  std::vector<Segment> segments_;
  double minx_ = 0, miny_ = 0, cell_ = 1;
  int nx_ = 0, ny_ = 0;
  std::vector<std::uint32_t> cell_start_;  // nx_*ny_ + 1 offsets into cell_items_
  std::vector<std::uint32_t> cell_items_;
  mutable std::vector<std::uint32_t> stamp_;
  mutable std::uint32_t current_stamp_ = 0;
};

// Distance from p to the segment a-b, and the nearest point on it.
double point_segment_distance(const Point& p, const Point& a, const Point& b, Point* nearest = nullptr);
// Distance between the segments a-b and c-d (0 when they meet).
double segment_segment_distance(const Point& a, const Point& b, const Point& c, const Point& d);
// Whether the segments a-b and c-d cross properly: they meet in one point
// that is an end of neither.
bool segments_cross(const Point& a, const Point& b, const Point& c, const Point& d);

}  // namespace velunda
