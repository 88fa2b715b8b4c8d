// New elements for commands (see new_element.hpp).
#include "svg/new_element.hpp"

namespace velunda {

host::OwnedElement new_element(host::Document& document, std::string_view name) {
  host::OwnedElement element = document.create_element(name);
  element->set_id(document.unique_id(element->local_name()));
  return element;
}

}  // namespace velunda
