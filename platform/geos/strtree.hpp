// A Sort-Tile-Recursive tree over the bounding boxes of geometries, for
// finding candidates of repeated spatial queries quickly.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "geos/geometry.hpp"

struct GEOSSTRtree_t;

namespace velunda::geos {

class STRtree {
 public:
  explicit STRtree(std::size_t node_capacity = 10);
  // Every geometry inserted under its position in the list.
  explicit STRtree(const std::vector<Geometry>& geometries, std::size_t node_capacity = 10);
  STRtree(STRtree&&) noexcept;
  STRtree& operator=(STRtree&&) noexcept;
  ~STRtree();

  // Adds an item under the caller's index (only the geometry's bounding box
  // is kept). Empty geometries are never found. The tree is packed once, on
  // the first query or build(); inserting after that throws GeosError.
  void insert(const GeometryView& geometry, std::size_t index);
  void build();
  bool is_built() const { return built_; }
  std::size_t size() const { return size_; }

  // Indices of the items whose boxes intersect the given box, ascending.
  std::vector<std::size_t> query(const Bounds& box);
  // Same, for the bounding box of a geometry (none for an empty one).
  std::vector<std::size_t> query(const GeometryView& geometry);

 private:
  struct Deleter {
    void operator()(GEOSSTRtree_t* tree) const;
  };
  std::unique_ptr<GEOSSTRtree_t, Deleter> tree_;
  std::size_t size_ = 0;
  bool built_ = false;
};

}  // namespace velunda::geos
