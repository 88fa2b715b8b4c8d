// STR-tree over GEOSSTRtree. Items are stored as index + 1 in the tree's
// item pointers, so index 0 never looks like a null item.
#include "geos/strtree.hpp"

#include <algorithm>
#include <cstdint>

#include "geos/context.hpp"
#include "geos/internal.hpp"

namespace velunda::geos {

using detail::Context;

// Forwards to detail::STRtreeDeleter, keeping GEOS's free function out of the header.
void STRtree::Deleter::operator()(GEOSSTRtree_t* tree) const { detail::STRtreeDeleter{}(tree); }

STRtree::STRtree(std::size_t node_capacity) {
  // Node capacities below 2 are refused before any GEOS call.
  if (node_capacity < 2) throw InvalidInput("an STR-tree node needs room for two children");
  Context ctx;
  tree_.reset(ctx.check(GEOSSTRtree_create_r(ctx, node_capacity), "creating an STR-tree"));
}

STRtree::STRtree(const std::vector<Geometry>& geometries, std::size_t node_capacity)
    : STRtree(node_capacity) {
  // Each geometry's position in the list becomes its index.
  for (std::size_t i = 0; i < geometries.size(); ++i) insert(geometries[i], i);
}

STRtree::STRtree(STRtree&&) noexcept = default;
STRtree& STRtree::operator=(STRtree&&) noexcept = default;
STRtree::~STRtree() = default;

void STRtree::insert(const GeometryView& geometry, std::size_t index) {
  if (!tree_) throw GeosError("moved-from STR-tree used");
  if (built_) throw GeosError("cannot insert into an STR-tree after it has been built");
  // SIZE_MAX + 1 would wrap to 0 and look like a null item, so that one index is refused.
  if (index == SIZE_MAX) throw InvalidInput("STR-tree index out of range");
  Context ctx;
  void* item = reinterpret_cast<void*>(static_cast<std::uintptr_t>(index) + 1);
  GEOSSTRtree_insert_r(ctx, tree_.get(), geometry.raw(), item);
  // GEOS's insert returns nothing, so a failure shows only as a recorded error in the context.
  if (!ctx.last_error().empty()) ctx.fail("STR-tree insert");
  ++size_;
}

// The zero box's hits are thrown away; the query is made only because it sets built_.
void STRtree::build() {
  if (built_) return;
  // GEOS 3.11 has no explicit build call: the first query packs the tree.
  query(Bounds{0, 0, 0, 0});
}

namespace {

void collect(void* item, void* userdata) {
  auto* out = static_cast<std::vector<std::size_t>*>(userdata);
  // Undoes the +1 added in insert.
  out->push_back(static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(item) - 1));
}

}  // namespace

std::vector<std::size_t> STRtree::query(const Bounds& box) {
  for (double v : {box.minx, box.miny, box.maxx, box.maxy}) {
    detail::require_finite(v, "an STR-tree query box");
  }
  Context ctx;
  // The query only uses the envelope of the geometry it is given.
  detail::GeometryPtr probe(ctx.check(
      GEOSGeom_createRectangle_r(ctx, box.minx, box.miny, box.maxx, box.maxy), "STR-tree query"));
  return query(GeometryView(probe.get()));
}

std::vector<std::size_t> STRtree::query(const GeometryView& geometry) {
  if (!tree_) throw GeosError("moved-from STR-tree used");
  std::vector<std::size_t> hits;
  Context ctx;
  GEOSSTRtree_query_r(ctx, tree_.get(), geometry.raw(), &collect, &hits);
  if (!ctx.last_error().empty()) ctx.fail("STR-tree query");
  // Set after any query, so a later insert throws.
  built_ = true;
  // Sorted because the tree returns hits in its own order, not by index.
  std::sort(hits.begin(), hits.end());
  return hits;
}

}  // namespace velunda::geos
