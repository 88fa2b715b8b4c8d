/*
 * Builds the process-wide element type table once, on the first call, with one factory per type
 * that wraps a node in a new element; later calls return the same table, whose entries callers may
 * overwrite.
 */
#include "elements/element_types.hpp"

#include "elements/clone.hpp"
#include "elements/fill_stitch.hpp"
#include "elements/satin_column.hpp"
#include "elements/stroke.hpp"

namespace velunda {

ElementTypes& element_types() {
  static ElementTypes types = [] {
    ElementTypes t;
    t.fill = [](host::Element node) -> ElementPtr { return std::make_unique<FillStitch>(node); };
    t.stroke = [](host::Element node) -> ElementPtr { return std::make_unique<Stroke>(node); };
    t.satin = [](host::Element node) -> ElementPtr { return std::make_unique<SatinColumn>(node); };
    t.clone = [](host::Element node) -> ElementPtr { return std::make_unique<Clone>(node); };
    return t;
  }();
  return types;
}

}  // namespace velunda
