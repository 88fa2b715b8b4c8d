// Automatic satin routing for lettering (see the header).
#include "lettering/auto_satin_hook.hpp"

namespace velunda::lettering {

void auto_satin_lettering(ElementList& elements) {
  // Nothing to route until automatic satin routing exists: the glyphs are
  // sewn as digitised, each satin column with its own start and end.
  (void)elements;
}

}  // namespace velunda::lettering
