// Element discovery: the walk over the document that picks embroiderable
// nodes, and the classification of a node into elements.
#pragma once

#include <optional>
#include <unordered_set>
#include <vector>

#include "elements/element.hpp"
#include "host/element.hpp"

namespace velunda {

// The embroiderable nodes below `node` in document order, children before
// their parent. With a selection only nodes at or below a selected node
// count. Troubleshooting also returns images, texts and marker objects.
std::vector<host::Element> iterate_nodes(host::Element node,
                                         const std::optional<std::vector<host::Element>>& selection = std::nullopt,
                                         bool troubleshoot = false);

// Zero, one or two elements for the node.
ElementList node_to_elements(host::Element node, bool clone_to_element = false);
ElementList nodes_to_elements(const std::vector<host::Element>& nodes);

// An svg:use whose reference resolves and that is not a command symbol.
bool is_clone(host::Element node);

}  // namespace velunda
