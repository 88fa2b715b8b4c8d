/*
 * Copies the velunda: attributes of the first selected shape onto every other selected shape.
 * Non-shape selections are ignored, and fewer than two shapes only prints a hint.
 */
#include "extensions/duplicate_params.hpp"

#include <iostream>

#include "host/namespaces.hpp"
#include "i18n.hpp"
#include "svg/tags.hpp"

namespace velunda {

namespace {

// The attributes of the program's namespace on an element, as
// (qualified name, value).
std::vector<std::pair<std::string, std::string>> velunda_attributes(host::Element element) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [name, value] : element.attributes()) {
    // rfind with start 0 is a prefix test: it matches only names that begin with "velunda:".
    if (name.rfind("velunda:", 0) == 0) out.emplace_back(name, value);
  }
  return out;
}

}  // namespace

void DuplicateParams::effect() {
  std::vector<host::Element> shapes;
  for (host::Element e : document->selection()) {
    if (e.is_shape()) shapes.push_back(e);
  }
  if (shapes.size() < 2) {
    std::cerr << _("This function copies Velunda parameters from the first selected element to the rest of the "
                   "selection. Please select at least two elements.")
              << "\n";
    return;
  }
  auto source = velunda_attributes(shapes.front());
  for (std::size_t i = 1; i < shapes.size(); ++i) {
    // Clearing first means a target keeps none of its own settings that the source lacks, so it
    // ends with exactly the source's set.
    for (const auto& [name, value] : velunda_attributes(shapes[i])) shapes[i].remove_attribute(name);
  }
  // The source is included too; setting its own values back on it changes nothing.
  for (host::Element e : shapes) {
    for (const auto& [name, value] : source) e.set(name, value);
  }
}

}  // namespace velunda
