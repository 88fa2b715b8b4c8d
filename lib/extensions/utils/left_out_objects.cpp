// Naming the texts and images a machine file leaves out.
#include "extensions/utils/left_out_objects.hpp"

#include <iostream>
#include <string>
#include <vector>

#include "i18n.hpp"

namespace velunda {

// Texts (text and flowRoot) and images are named by label, or by id when the label is empty; a
// flag per kind decides which hint follows.
void report_left_out_objects(const std::vector<host::Element>& nodes) {
  std::vector<std::string> names;
  bool texts = false, images = false;
  for (host::Element node : nodes) {
    const bool text = node.is(host::Tag::Text) || node.is(host::Tag::FlowRoot);
    if (!text && !node.is(host::Tag::Image)) continue;
    (text ? texts : images) = true;
    const std::string label = node.label();
    names.push_back(label.empty() ? node.get_id() : label);
  }
  if (names.empty()) return;
  constexpr std::size_t SHOWN = 10;
  std::string list;
  // At most ten names are listed; with 13 names the list ends with "and 3 more".
  for (std::size_t i = 0; i < names.size() && i < SHOWN; ++i) list += (i ? ", " : "") + names[i];
  if (names.size() > SHOWN)
    list += " " + format_text(_("and %s more"), {std::to_string(names.size() - SHOWN)});
  std::cerr << format_text(_("These objects are not stitched: %s"), {list}) << "\n";
  // Each hint is printed once, however many objects of its kind were found.
  if (texts) {
    std::cerr << _("To stitch a text, turn it into paths (Path > Object to Path) or write it with "
                   "Extensions > Velunda > Lettering.")
              << "\n";
  }
  if (images) {
    std::cerr << _("To stitch an image, trace it (Path > Trace Bitmap) or draw over it.") << "\n";
  }
}

}  // namespace velunda
