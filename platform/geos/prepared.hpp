// Prepared geometries: a geometry indexed once for many fast predicate tests
// against other geometries.
#pragma once

#include <memory>

#include "geos/geometry.hpp"

namespace velunda::geos {

class PreparedGeometry {
 public:
  // Keeps its own copy (or takes the moved geometry) for as long as it lives.
  explicit PreparedGeometry(Geometry geometry);
  explicit PreparedGeometry(const GeometryView& geometry) : PreparedGeometry(geometry.clone()) {}
  PreparedGeometry(PreparedGeometry&&) noexcept;
  PreparedGeometry& operator=(PreparedGeometry&&) noexcept;
  ~PreparedGeometry();

  const Geometry& geometry() const { return geometry_; }

  bool contains(const GeometryView& other) const;
  bool contains_properly(const GeometryView& other) const;
  bool covers(const GeometryView& other) const;
  bool covered_by(const GeometryView& other) const;
  bool intersects(const GeometryView& other) const;
  bool touches(const GeometryView& other) const;
  bool within(const GeometryView& other) const;
  bool crosses(const GeometryView& other) const;
  bool overlaps(const GeometryView& other) const;
  bool disjoint(const GeometryView& other) const;

 private:
  struct Handle;
  Geometry geometry_;
  std::unique_ptr<Handle> prepared_;
};

}  // namespace velunda::geos
