// Out-of-line parts of the graph library: its error types.
#include "graph/graph.hpp"

namespace velunda::graph {

// Constructors of the library's error types, each passing its message to its base, so every
// failure is a std::runtime_error through GraphError and can be caught as GraphError.
GraphError::GraphError(const std::string& what) : std::runtime_error(what) {}
NodeNotFound::NodeNotFound(const std::string& what) : GraphError(what) {}
EdgeNotFound::EdgeNotFound(const std::string& what) : GraphError(what) {}
NoPath::NoPath(const std::string& what) : GraphError(what) {}
// eulerian_circuit and eulerian_path throw this when no such walk exists.
NotEulerian::NotEulerian(const std::string& what) : GraphError(what) {}
NotConnected::NotConnected(const std::string& what) : GraphError(what) {}
Infeasible::Infeasible(const std::string& what) : GraphError(what) {}

}  // namespace velunda::graph
