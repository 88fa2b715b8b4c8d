// Automatic satin routing for lettering (see the header).
#include "lettering/auto_satin_hook.hpp"

#include "elements/auto_satin.hpp"

namespace velunda::lettering {

void auto_satin_lettering(ElementList& elements) {
  std::vector<const EmbroideryElement*> routed;
  routed.reserve(elements.size());
  for (const ElementPtr& element : elements) routed.push_back(element.get());
  AutoSatinOptions options;
  options.preserve_order = true;
  options.trim = false;
  auto_satin(routed, options);
}

}  // namespace velunda::lettering
