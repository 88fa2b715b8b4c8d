/*
 * Shared machinery for the commands. Construction registers the Velunda namespace and ignores the
 * editor's page options, and load() upgrades older documents. The element helpers turn the
 * selection, or the whole document, into embroidery elements and stitch groups: get_nodes() feeds
 * get_elements(), whose result in `elements` is what elements_to_stitch_groups() is usually given.
 * Two free functions convert between class names and command names.
 */
#include "extensions/base.hpp"

#include <cctype>
#include <iostream>

#include "elements/discovery.hpp"
#include "elements/stitch_budget.hpp"
#include "i18n.hpp"
#include "svg/tags.hpp"
#include "update.hpp"
#include "utils/file_name.hpp"

namespace velunda {

VelundaExtension::VelundaExtension() {
  register_velunda_namespace();
  // The editor passes the dialog's page options along with every command.
  for (const char* ignored : {"notebook", "tabs", "tab", "nb", "options"}) arg_parser.ignore(ignored);
}

void VelundaExtension::run(const std::vector<std::string>& args, std::ostream& out) {
  host::EffectExtension::run(args, out);
}

std::unique_ptr<host::Document> VelundaExtension::load(const std::filesystem::path& path) {
  std::unique_ptr<host::Document> loaded = host::EffectExtension::load(path);
  // Upgrading right after loading means every command sees the current document version.
  update_velunda_document(*loaded);
  return loaded;
}

void VelundaExtension::hide_all_layers() {
  for (host::Element child : svg().children()) {
    // Only direct children of the root are checked, so a layer nested inside another is not
    // hidden.
    if (child.is(host::Tag::Group) && child.get(INKSCAPE_GROUPMODE, "") == "layer") {
      child.set("style", "display:none");
    }
  }
}

host::Element VelundaExtension::get_current_layer() {
  host::Element layer = document->current_layer();
  if (layer && layer != svg()) return layer;
  host::Element found;
  // The first layer group the walk reaches is kept; every later callback returns false at once
  // without replacing it.
  svg().walk([&](host::Element e) {
    if (found) return false;
    if (e.is(host::Tag::Group) && e.get(INKSCAPE_GROUPMODE, "") == "layer") {
      found = e;
      return false;
    }
    return true;
  });
  return found ? found : svg();
}

void VelundaExtension::no_elements_error() {
  if (!document->selection().empty()) {
    std::cerr << _("Velunda doesn't know how to work with any of the objects you've selected. "
                   "Please check if selected elements are visible.")
              << "\n";
  } else {
    std::cerr << _("There are no objects in the entire document that Velunda knows how to work with.") << "\n";
  }
  std::cerr << _("Tip: Run Extensions > Velunda > Troubleshoot > Troubleshoot Objects") << "\n";
}

std::vector<host::Element> VelundaExtension::get_nodes(bool troubleshoot) {
  const auto& selected = document->selection().elements();
  // With no selection, nullopt is passed so that the whole document is searched.
  if (selected.empty()) return iterate_nodes(svg(), std::nullopt, troubleshoot);
  return iterate_nodes(svg(), selected, troubleshoot);
}

bool VelundaExtension::get_elements(bool troubleshoot) {
  elements = nodes_to_elements(get_nodes(troubleshoot));
  if (!elements.empty()) return true;
  if (!troubleshoot) no_elements_error();
  return false;
}

std::vector<StitchGroup> VelundaExtension::elements_to_stitch_groups(ElementList& list) {
  // The estimate is checked before any element is stitched.
  check_design_estimate(list);
  std::vector<StitchGroup> groups;
  PlanBudget budget;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The pointer is taken before this element's groups are appended, so it names the previous
    // element's last group and is used only before groups grows.
    const StitchGroup* last = groups.empty() ? nullptr : &groups.back();
    const EmbroideryElement* next = i + 1 < list.size() ? list[i + 1].get() : nullptr;
    std::vector<StitchGroup> produced = list[i]->embroider(last, next);
    budget.add(*list[i], produced);
    for (auto& g : produced) groups.push_back(std::move(g));
  }
  return groups;
}

VelundaMetadata VelundaExtension::get_velunda_metadata() { return VelundaMetadata(svg()); }

std::string VelundaExtension::get_base_file_name() {
  // The document's name is the document's to choose: it becomes a plain
  // file name before anything joins it to a folder.
  std::string name = plain_file_name(svg().get("sodipodi:docname", ""));
  auto dot = name.rfind('.');
  // A dot at position 0 is kept, so ".hidden" stays whole, while "design.v2.svg" becomes
  // "design.v2".
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  // The name is made plain again after the extension is cut off.
  return plain_file_name(name);
}

std::string VelundaExtension::uniqueId(const std::string& prefix, bool) { return document->unique_id(prefix); }

std::string command_name_from_class(std::string_view class_name) {
  std::string out;
  for (std::size_t i = 0; i < class_name.size(); ++i) {
    char c = class_name[i];
    if (std::isupper(static_cast<unsigned char>(c))) {
      // Each capital but the first gets an underscore before it, so "ABC" gives "a_b_c".
      if (i != 0) out += '_';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out;
}

std::string class_name_from_command(std::string_view command_name) {
  std::string out;
  bool start = true;
  for (char c : command_name) {
    // Runs of underscores collapse, so "png__realistic" still gives "PngRealistic".
    if (c == '_') {
      start = true;
      continue;
    }
    out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                 : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    start = false;
  }
  return out;
}

}  // namespace velunda
