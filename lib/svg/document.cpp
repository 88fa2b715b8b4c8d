/*
 * Document helpers that reach the document through any of its elements. They cover ids from
 * unique_id, XPath queries, attribute-only copies of elements, conversions from point lists and
 * GEOS line strings to cubic superpaths and path elements, guide reading from the named view, and
 * removal of element sets that may nest.
 */
#include "svg/document.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_set>

#include "host/numbers.hpp"
#include "host/units.hpp"
#include "svg/tags.hpp"
#include "svg/units.hpp"
#include "utils/geometry.hpp"
#include "utils/svg_number.hpp"

namespace velunda {

host::Element get_document(host::Element node) { return node.root(); }

std::string generate_unique_id(host::Element document_or_element, const std::string& prefix,
                               const std::set<std::string>& blocklist) {
  return document_or_element.document().unique_id(prefix, blocklist);
}

std::string generate_unique_id(host::Document& document, const std::string& prefix,
                               const std::set<std::string>& blocklist) {
  return document.unique_id(prefix, blocklist);
}

std::vector<host::Element> find_elements(host::Element node, const std::string& xpath) {
  // The node only selects the document; the query runs over all of it wherever the node sits.
  return node.document().xpath(xpath);
}

host::OwnedElement copy_no_children(host::Element node) {
  host::OwnedElement copy = node.document().create_element(node.tag_name());
  // Only attributes are copied; children and text are left behind.
  for (const auto& [name, value] : node.attributes()) copy.get().set(name, value);
  return copy;
}

host::CubicSuperPath point_lists_to_csp(const std::vector<std::vector<Point>>& point_lists) {
  host::CubicSuperPath csp;
  csp.reserve(point_lists.size());
  for (const auto& points : point_lists) {
    host::CspSubpath sub;
    sub.reserve(points.size());
    for (const auto& p : points) {
      host::Vector2d v{p.x, p.y};
      // All three entries are the same point, so every segment between neighbours is straight.
      sub.push_back({v, v, v});
    }
    csp.push_back(std::move(sub));
  }
  return csp;
}

std::optional<host::CubicSuperPath> line_strings_to_csp(const geos::GeometryView* line_strings) {
  if (line_strings == nullptr) return std::nullopt;
  // Normalising to a multi-line string lets a single line string and a collection be read member
  // by member in the same way.
  geos::Geometry lines = ensure_multi_line_string(*line_strings);
  std::vector<std::vector<Point>> point_lists;
  for (std::size_t i = 0; i < lines.num_geometries(); ++i) {
    point_lists.push_back(line_string_to_point_list(lines.member(i)));
  }
  return point_lists_to_csp(point_lists);
}

host::OwnedElement line_strings_to_path(host::Document& document, const geos::GeometryView& line_strings) {
  host::OwnedElement path = document.create_element(SVG_PATH_TAG);
  // The pointer passed is never null, so the optional is always filled and *csp is valid.
  auto csp = line_strings_to_csp(&line_strings);
  path->set("d", host::Path::from_superpath(*csp).to_string(SVG_NUMBER_DIGITS));
  return path;
}

namespace {

// Commas become spaces, so "10,20" and "10 20" parse alike. Numbers past the second are ignored,
// and a failed parse or fewer than two numbers gives (0, 0).
std::pair<double, double> two_numbers(const std::string& text) {
  std::string blanks = text;
  for (auto& c : blanks) {
    if (c == ',') c = ' ';
  }
  auto numbers = host::parse_number_list(blanks);
  if (!numbers || numbers->size() < 2) return {0.0, 0.0};
  return {(*numbers)[0], (*numbers)[1]};
}

}  // namespace

std::vector<InkscapeGuide> get_guides(host::Element svg) {
  std::vector<InkscapeGuide> guides;
  host::Element view = svg.document().named_view();
  if (view) {
    double page_height = get_doc_size(svg).second;
    std::string unit = svg.document().document_unit();
    for (host::Element child : view.children()) {
      if (child.tag_name() != SODIPODI_GUIDE) continue;
      auto [x, y] = two_numbers(child.get("position", "0,0"));
      auto [o1, o2] = two_numbers(child.get("orientation", "0,0"));
      InkscapeGuide g;
      g.label = child.get(INKSCAPE_LABEL, "");
      double y_px = y;
      // If the unit conversion throws, y is used unconverted.
      try {
        y_px = host::convert_units(y, unit, "px");
      } catch (const std::exception&) {
      }
      // Flips y to count from the top: a page 297 high with y_px 10 gives 287. Only y goes through
      // the unit conversion; x is used as read.
      g.position = Point(x, page_height - y_px);
      // The orientation components are stored in swapped order.
      g.direction = Point(o2, o1);
      guides.push_back(std::move(g));
    }
  }
  return guides;
}

void remove_elements(const std::vector<host::Element>& elements) {
  std::unordered_set<host::Element> listed(elements.begin(), elements.end());
  std::vector<host::Element> topmost;
  std::unordered_set<host::Element> taken;
  // All checks run before any removal, so no handle is read after its node is gone. Null handles
  // and repeats are skipped, and an element with a listed ancestor is left out because removing
  // the ancestor already takes it.
  for (host::Element e : elements) {
    if (!e || !taken.insert(e).second) continue;
    const auto ancestors = e.ancestors();
    if (std::none_of(ancestors.begin(), ancestors.end(), [&](host::Element a) { return listed.count(a) != 0; }))
      topmost.push_back(e);
  }
  for (host::Element e : topmost) e.remove();
}

}  // namespace velunda
