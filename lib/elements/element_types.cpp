#include "elements/element_types.hpp"

#include "elements/stroke.hpp"

namespace velunda {

ElementTypes& element_types() {
  static ElementTypes types = [] {
    ElementTypes t;
    t.stroke = [](host::Element node) -> ElementPtr { return std::make_unique<Stroke>(node); };
    return t;
  }();
  return types;
}

}  // namespace velunda
