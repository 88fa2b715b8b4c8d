// Small document utilities shared by commands and elements.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/document.hpp"
#include "host/element.hpp"
#include "geos/geometry.hpp"
#include "host/path.hpp"
#include "utils/point.hpp"

namespace velunda {

// The root element of the node's document.
host::Element get_document(host::Element node);

// An id that starts with `prefix` and is used neither in the document nor
// in `blocklist`.
std::string generate_unique_id(host::Element document_or_element, const std::string& prefix = "path",
                               const std::set<std::string>& blocklist = {});
std::string generate_unique_id(host::Document& document, const std::string& prefix = "path",
                               const std::set<std::string>& blocklist = {});

// An XPath query over the node's whole document with the namespace map.
std::vector<host::Element> find_elements(host::Element node, const std::string& xpath);

// Deletes the elements; one that lies inside another of the list goes with
// it, and duplicates count once. Every handle is read before any node is
// freed.
void remove_elements(const std::vector<host::Element>& elements);

// A new element of the same type with a copy of the node's attributes and
// no children (not yet in the tree).
host::OwnedElement copy_no_children(host::Element node);

// Lists of points as the cubic form with every handle on its point.
host::CubicSuperPath point_lists_to_csp(const std::vector<std::vector<Point>>& point_lists);

// GEOS line strings (a line string, multi-line string or collection) in the
// cubic form with straight segments; absent input gives absent output.
std::optional<host::CubicSuperPath> line_strings_to_csp(const geos::GeometryView* line_strings);
// A new path element (not yet in the tree) whose d draws the line strings.
host::OwnedElement line_strings_to_path(host::Document& document, const geos::GeometryView& line_strings);

// A guide of the named view, in user units.
struct InkscapeGuide {
  std::string label;
  Point position;
  Point direction;
};

// One guide per sodipodi:guide child of the named view (empty without a
// named view). The y position is measured from the page bottom in the
// document unit; it is stored from the top in user units.
std::vector<InkscapeGuide> get_guides(host::Element svg);

}  // namespace velunda
