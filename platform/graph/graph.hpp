// Node-keyed graphs: undirected and directed, simple and multi, with an
// attribute record per node and per edge.
//
// Nodes are the caller's own values (points, names, numbers) looked up by
// hash. Multigraph edges are identified by (u, v, key) with a text key; in an
// undirected graph (u, v, key) and (v, u, key) are the same edge. Simple
// graphs hold at most one edge per node pair and have no keys (their key is
// the empty text).
//
// Iteration is deterministic and follows insertion order:
//   - nodes in the order they were first added;
//   - the edges of a node grouped by neighbour, neighbours in the order in
//     which they first became adjacent (a neighbour whose last edge was
//     removed and that is connected again moves to the end), parallel edges
//     in the order of their keys' insertion;
//   - all edges node by node in node order, each undirected edge once, seen
//     from the earlier of its two nodes.
// Copies keep these orders.
//
// Below the node-keyed interface sits an index level (NodeId, EdgeId) that
// the algorithms use. A NodeId stays valid until a node is removed; an EdgeId
// until an edge is removed.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velunda::graph {

// Every failure of this library derives from GraphError.
class GraphError : public std::runtime_error {
 public:
  explicit GraphError(const std::string& what);
};
class NodeNotFound : public GraphError {
 public:
  explicit NodeNotFound(const std::string& what);
};
class EdgeNotFound : public GraphError {
 public:
  explicit EdgeNotFound(const std::string& what);
};
// No path joins two nodes.
class NoPath : public GraphError {
 public:
  explicit NoPath(const std::string& what);
};
// An Eulerian circuit or path was asked of a graph that has none.
class NotEulerian : public GraphError {
 public:
  explicit NotEulerian(const std::string& what);
};
// An operation that needs a connected graph got one that is not.
class NotConnected : public GraphError {
 public:
  explicit NotConnected(const std::string& what);
};
// The offered candidate edges cannot give the asked connectivity.
class Infeasible : public GraphError {
 public:
  explicit Infeasible(const std::string& what);
};

// The attribute record of graphs whose nodes or edges carry nothing.
struct NoAttributes {
  friend constexpr bool operator==(NoAttributes, NoAttributes) { return true; }
};

// Hash for point-like node types with double members x and y. Equal points
// must hash equally, so -0.0 is folded onto 0.0 (they compare equal).
struct XYHash {
  static std::size_t hash_double(double d) noexcept {
    if (d == 0.0) d = 0.0;
    return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(d));
  }
  template <class P>
  std::size_t operator()(const P& p) const noexcept {
    std::size_t h = hash_double(p.x);
    h ^= hash_double(p.y) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
  }
};

enum class Directedness { undirected, directed };
enum class Multiplicity { simple, multi };

using NodeId = std::uint32_t;
using EdgeId = std::uint32_t;
inline constexpr std::uint32_t INVALID_ID = std::numeric_limits<std::uint32_t>::max();

// One edge as a plain value: (u, v, key).
template <class Node>
struct EdgeTriple {
  Node u;
  Node v;
  std::string key;
  friend bool operator==(const EdgeTriple&, const EdgeTriple&) = default;
};

template <Directedness D, Multiplicity M, class Node, class NodeAttr = NoAttributes,
          class EdgeAttr = NoAttributes, class Hash = std::hash<Node>>
class BasicGraph {
 public:
  static constexpr bool directed = D == Directedness::directed;
  static constexpr bool multigraph = M == Multiplicity::multi;
  using node_type = Node;
  using node_attr_type = NodeAttr;
  using edge_attr_type = EdgeAttr;
  using hash_type = Hash;
  using Triple = EdgeTriple<Node>;

  // One edge seen from a node: u is that node, v the other end. A light
  // handle into the graph, valid until the graph changes.
  template <class Attr>
  class BasicEdgeRef {
   public:
    BasicEdgeRef(const Node& u, const Node& v, const std::string& key, Attr& attr, EdgeId id)
        : u_(&u), v_(&v), key_(&key), attr_(&attr), id_(id) {}
    const Node& u() const { return *u_; }
    const Node& v() const { return *v_; }
    const std::string& key() const { return *key_; }
    Attr& attr() const { return *attr_; }
    EdgeId id() const { return id_; }
    Triple triple() const { return {*u_, *v_, *key_}; }

   private:
    const Node* u_;
    const Node* v_;
    const std::string* key_;
    Attr* attr_;
    EdgeId id_;
  };
  using EdgeRef = BasicEdgeRef<EdgeAttr>;
  using ConstEdgeRef = BasicEdgeRef<const EdgeAttr>;

 private:
  struct NeighborGroup {
    NodeId nbr;  // INVALID_ID once the group has no edges left
    std::vector<EdgeId> edges;
  };
  struct Adjacency {
    std::vector<NeighborGroup> groups;
    std::uint32_t dead = 0;
  };
  struct NodeSlot {
    Node key;
    NodeAttr attr;
    Adjacency out;
    Adjacency in;  // directed graphs only
    bool alive = true;
  };
  struct EdgeSlot {
    NodeId u;
    NodeId v;
    std::string key;
    EdgeAttr attr;
    bool alive = true;
  };

  enum class Walk { out, in, all };

 public:
  // ---- iteration -------------------------------------------------------

  class NodeRange {
   public:
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Node;
      using difference_type = std::ptrdiff_t;
      using pointer = const Node*;
      using reference = const Node&;
      iterator() = default;
      iterator(const std::vector<NodeSlot>* slots, std::size_t i) : slots_(slots), i_(i) { settle(); }
      const Node& operator*() const { return (*slots_)[i_].key; }
      const Node* operator->() const { return &(*slots_)[i_].key; }
      iterator& operator++() {
        ++i_;
        settle();
        return *this;
      }
      iterator operator++(int) {
        iterator old = *this;
        ++*this;
        return old;
      }
      bool operator==(const iterator& o) const { return i_ == o.i_; }

     private:
      void settle() {
        while (i_ < slots_->size() && !(*slots_)[i_].alive) ++i_;
      }
      const std::vector<NodeSlot>* slots_ = nullptr;
      std::size_t i_ = 0;
    };
    explicit NodeRange(const std::vector<NodeSlot>* slots) : slots_(slots) {}
    iterator begin() const { return iterator(slots_, 0); }
    iterator end() const { return iterator(slots_, slots_->size()); }

   private:
    const std::vector<NodeSlot>* slots_;
  };

  // Distinct neighbours of a node (successors or predecessors).
  class NeighborRange {
   public:
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Node;
      using difference_type = std::ptrdiff_t;
      using pointer = const Node*;
      using reference = const Node&;
      iterator() = default;
      iterator(const BasicGraph* g, const Adjacency* adj, std::size_t i) : g_(g), adj_(adj), i_(i) {
        settle();
      }
      const Node& operator*() const { return g_->nodes_[adj_->groups[i_].nbr].key; }
      const Node* operator->() const { return &**this; }
      iterator& operator++() {
        ++i_;
        settle();
        return *this;
      }
      iterator operator++(int) {
        iterator old = *this;
        ++*this;
        return old;
      }
      bool operator==(const iterator& o) const { return i_ == o.i_; }

     private:
      void settle() {
        while (i_ < adj_->groups.size() && adj_->groups[i_].nbr == INVALID_ID) ++i_;
      }
      const BasicGraph* g_ = nullptr;
      const Adjacency* adj_ = nullptr;
      std::size_t i_ = 0;
    };
    NeighborRange(const BasicGraph* g, const Adjacency* adj) : g_(g), adj_(adj) {}
    iterator begin() const { return iterator(g_, adj_, 0); }
    iterator end() const { return iterator(g_, adj_, adj_->groups.size()); }

   private:
    const BasicGraph* g_;
    const Adjacency* adj_;
  };

  template <bool Const>
  class EdgeRange {
    using GraphPtr = std::conditional_t<Const, const BasicGraph*, BasicGraph*>;
    using Ref = std::conditional_t<Const, ConstEdgeRef, EdgeRef>;

   public:
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Ref;
      using difference_type = std::ptrdiff_t;
      using pointer = void;
      using reference = Ref;
      iterator() = default;
      iterator(GraphPtr g, Walk walk, NodeId node) : g_(g), walk_(walk), node_(node) { settle(); }
      Ref operator*() const {
        const NeighborGroup& grp = adjacency().groups[group_];
        EdgeId e = grp.edges[pos_];
        const Node& here = g_->nodes_[node_].key;
        const Node& there = g_->nodes_[grp.nbr].key;
        const std::string& key = g_->edges_[e].key;
        auto& attr = g_->edges_[e].attr;
        if (walk_ == Walk::in) return Ref(there, here, key, attr, e);
        return Ref(here, there, key, attr, e);
      }
      iterator& operator++() {
        ++pos_;
        settle();
        return *this;
      }
      iterator operator++(int) {
        iterator old = *this;
        ++*this;
        return old;
      }
      bool operator==(const iterator& o) const {
        return node_ == o.node_ && group_ == o.group_ && pos_ == o.pos_;
      }

     private:
      const Adjacency& adjacency() const {
        return walk_ == Walk::in ? g_->nodes_[node_].in : g_->nodes_[node_].out;
      }
      void settle() {
        while (node_ != INVALID_ID) {
          if (walk_ == Walk::all && (node_ >= g_->nodes_.size())) {
            node_ = INVALID_ID;
            break;
          }
          if (walk_ == Walk::all && !g_->nodes_[node_].alive) {
            ++node_;
            continue;
          }
          const Adjacency& adj = adjacency();
          if (group_ >= adj.groups.size()) {
            if (walk_ != Walk::all) {
              node_ = INVALID_ID;
              break;
            }
            ++node_;
            group_ = pos_ = 0;
            continue;
          }
          const NeighborGroup& grp = adj.groups[group_];
          bool skip = grp.nbr == INVALID_ID || pos_ >= grp.edges.size() ||
                      (walk_ == Walk::all && !directed && grp.nbr < node_);
          if (!skip) return;
          ++group_;
          pos_ = 0;
        }
        group_ = pos_ = 0;
      }
      GraphPtr g_ = nullptr;
      Walk walk_ = Walk::out;
      NodeId node_ = INVALID_ID;
      std::size_t group_ = 0;
      std::size_t pos_ = 0;
    };
    EdgeRange(GraphPtr g, Walk walk, NodeId start) : g_(g), walk_(walk), start_(start) {}
    iterator begin() const { return iterator(g_, walk_, start_); }
    iterator end() const { return iterator(g_, walk_, INVALID_ID); }

   private:
    GraphPtr g_;
    Walk walk_;
    NodeId start_;
  };

  // ---- construction ----------------------------------------------------

  BasicGraph() = default;

  // ---- nodes -----------------------------------------------------------

  // Adds the node if it is new; the attributes of an existing node are kept.
  NodeAttr& add_node(const Node& n) { return nodes_[ensure_node(n)].attr; }
  // Adds the node, or replaces the attributes of an existing one.
  NodeAttr& add_node(const Node& n, NodeAttr attr) {
    NodeAttr& a = nodes_[ensure_node(n)].attr;
    a = std::move(attr);
    return a;
  }
  bool has_node(const Node& n) const { return index_.find(n) != index_.end(); }
  std::size_t node_count() const { return live_nodes_; }
  bool empty() const { return live_nodes_ == 0; }
  NodeRange nodes() const { return NodeRange(&nodes_); }
  // The first node in insertion order; the graph must not be empty.
  const Node& first_node() const {
    if (empty()) throw GraphError("the graph has no nodes");
    return *nodes().begin();
  }
  NodeAttr& node_attr(const Node& n) { return nodes_[require(n)].attr; }
  const NodeAttr& node_attr(const Node& n) const { return nodes_[require(n)].attr; }
  NodeAttr* find_node_attr(const Node& n) {
    NodeId id = id_of(n);
    return id == INVALID_ID ? nullptr : &nodes_[id].attr;
  }
  const NodeAttr* find_node_attr(const Node& n) const {
    NodeId id = id_of(n);
    return id == INVALID_ID ? nullptr : &nodes_[id].attr;
  }

  // Removes the node and its edges; a missing node is an error.
  void remove_node(const Node& n) { remove_node_id(require(n)); }
  // Removes every listed node that exists; returns how many were removed.
  template <class Range>
  std::size_t remove_nodes_from(const Range& nodes) {
    std::size_t removed = 0;
    for (const auto& n : nodes) {
      NodeId id = id_of(n);
      if (id == INVALID_ID) continue;
      remove_node_id(id);
      ++removed;
    }
    return removed;
  }

  // Number of edge ends at the node: a loop counts twice; in a directed
  // graph incoming plus outgoing edges.
  std::size_t degree(const Node& n) const { return degree_id(require(n)); }
  std::size_t out_degree(const Node& n) const { return edge_total(nodes_[require(n)].out); }
  std::size_t in_degree(const Node& n) const
    requires directed
  {
    return edge_total(nodes_[require(n)].in);
  }

  // Neighbours (successors in a directed graph), each once.
  NeighborRange neighbors(const Node& n) const { return NeighborRange(this, &nodes_[require(n)].out); }
  NeighborRange successors(const Node& n) const
    requires directed
  {
    return neighbors(n);
  }
  NeighborRange predecessors(const Node& n) const
    requires directed
  {
    return NeighborRange(this, &nodes_[require(n)].in);
  }

  // ---- edges -----------------------------------------------------------

  // Adds the edge (u, v, key), adding its nodes as needed; an existing edge
  // with that key gets the new attributes.
  EdgeAttr& add_edge(const Node& u, const Node& v, const std::string& key, EdgeAttr attr)
    requires multigraph
  {
    NodeId a = ensure_node(u);
    NodeId b = ensure_node(v);
    return edges_[put_edge(a, b, key, std::move(attr))].attr;
  }
  // As above with default attributes for a new edge; an existing edge keeps
  // its attributes.
  EdgeAttr& add_edge(const Node& u, const Node& v, const std::string& key)
    requires multigraph
  {
    NodeId a = ensure_node(u);
    NodeId b = ensure_node(v);
    return edges_[put_edge(a, b, key, EdgeAttr{}, false)].attr;
  }
  // Adds a new parallel edge under the lowest free whole-number key counted
  // from the number of edges already joining u and v; returns that key.
  std::string add_edge_with_new_key(const Node& u, const Node& v, EdgeAttr attr = {})
    requires multigraph
  {
    NodeId a = ensure_node(u);
    NodeId b = ensure_node(v);
    std::string key = new_key(a, b);
    put_edge(a, b, key, std::move(attr));
    return key;
  }
  // Adds the edge (u, v) of a simple graph, or gives the existing one the
  // new attributes.
  EdgeAttr& add_edge(const Node& u, const Node& v, EdgeAttr attr)
    requires(!multigraph)
  {
    NodeId a = ensure_node(u);
    NodeId b = ensure_node(v);
    return edges_[put_edge(a, b, std::string(), std::move(attr))].attr;
  }
  // As above with default attributes for a new edge; an existing edge keeps
  // its attributes.
  EdgeAttr& add_edge(const Node& u, const Node& v)
    requires(!multigraph)
  {
    NodeId a = ensure_node(u);
    NodeId b = ensure_node(v);
    return edges_[put_edge(a, b, std::string(), EdgeAttr{}, false)].attr;
  }

  bool has_edge(const Node& u, const Node& v) const {
    NodeId a = id_of(u), b = id_of(v);
    if (a == INVALID_ID || b == INVALID_ID) return false;
    const NeighborGroup* grp = find_group(a, b);
    return grp != nullptr && !grp->edges.empty();
  }
  bool has_edge(const Node& u, const Node& v, const std::string& key) const {
    return find_edge_id(u, v, key) != INVALID_ID;
  }
  // Number of edges from u to v (either way when undirected).
  std::size_t edge_count(const Node& u, const Node& v) const {
    NodeId a = id_of(u), b = id_of(v);
    if (a == INVALID_ID || b == INVALID_ID) return 0;
    const NeighborGroup* grp = find_group(a, b);
    return grp == nullptr ? 0 : grp->edges.size();
  }
  std::size_t edge_count() const { return live_edges_; }
  // The keys of the edges from u to v, in insertion order.
  std::vector<std::string> edge_keys(const Node& u, const Node& v) const {
    std::vector<std::string> keys;
    NodeId a = id_of(u), b = id_of(v);
    if (a == INVALID_ID || b == INVALID_ID) return keys;
    if (const NeighborGroup* grp = find_group(a, b)) {
      for (EdgeId e : grp->edges) keys.push_back(edges_[e].key);
    }
    return keys;
  }

  EdgeAttr* find_edge(const Node& u, const Node& v, const std::string& key) {
    EdgeId e = find_edge_id(u, v, key);
    return e == INVALID_ID ? nullptr : &edges_[e].attr;
  }
  const EdgeAttr* find_edge(const Node& u, const Node& v, const std::string& key) const {
    EdgeId e = find_edge_id(u, v, key);
    return e == INVALID_ID ? nullptr : &edges_[e].attr;
  }
  // The first edge from u to v, whatever its key.
  EdgeAttr* find_edge(const Node& u, const Node& v) {
    EdgeId e = first_edge_id(u, v);
    return e == INVALID_ID ? nullptr : &edges_[e].attr;
  }
  const EdgeAttr* find_edge(const Node& u, const Node& v) const {
    EdgeId e = first_edge_id(u, v);
    return e == INVALID_ID ? nullptr : &edges_[e].attr;
  }
  EdgeAttr& edge_attr(const Node& u, const Node& v, const std::string& key) {
    return edges_[require_edge(u, v, key)].attr;
  }
  const EdgeAttr& edge_attr(const Node& u, const Node& v, const std::string& key) const {
    return edges_[require_edge(u, v, key)].attr;
  }
  EdgeAttr& edge_attr(const Node& u, const Node& v) {
    EdgeId e = first_edge_id(u, v);
    if (e == INVALID_ID) throw EdgeNotFound("no edge between the two nodes");
    return edges_[e].attr;
  }
  const EdgeAttr& edge_attr(const Node& u, const Node& v) const {
    EdgeId e = first_edge_id(u, v);
    if (e == INVALID_ID) throw EdgeNotFound("no edge between the two nodes");
    return edges_[e].attr;
  }

  // Removes the edge (u, v, key); a missing edge is an error.
  void remove_edge(const Node& u, const Node& v, const std::string& key) {
    remove_edge_id(require_edge(u, v, key));
  }
  // Removes the edge of a simple graph, or the most recently added edge
  // from u to v of a multigraph; a missing edge is an error.
  void remove_edge(const Node& u, const Node& v) {
    NodeId a = id_of(u), b = id_of(v);
    const NeighborGroup* grp = (a == INVALID_ID || b == INVALID_ID) ? nullptr : find_group(a, b);
    if (grp == nullptr || grp->edges.empty()) throw EdgeNotFound("no edge between the two nodes");
    remove_edge_id(grp->edges.back());
  }
  // Removes every listed (u, v, key) edge that exists; returns how many.
  template <class Range>
  std::size_t remove_edges_from(const Range& triples) {
    std::size_t removed = 0;
    for (const auto& t : triples) {
      EdgeId e = find_edge_id(t.u, t.v, t.key);
      if (e == INVALID_ID) continue;
      remove_edge_id(e);
      ++removed;
    }
    return removed;
  }

  // All edges.
  EdgeRange<false> edges() { return EdgeRange<false>(this, Walk::all, 0); }
  EdgeRange<true> edges() const { return EdgeRange<true>(this, Walk::all, 0); }
  // The edges of one node (outgoing ones in a directed graph), each seen
  // from that node.
  EdgeRange<false> edges(const Node& n) { return EdgeRange<false>(this, Walk::out, require(n)); }
  EdgeRange<true> edges(const Node& n) const { return EdgeRange<true>(this, Walk::out, require(n)); }
  EdgeRange<false> in_edges(const Node& n)
    requires directed
  {
    return EdgeRange<false>(this, Walk::in, require(n));
  }
  EdgeRange<true> in_edges(const Node& n) const
    requires directed
  {
    return EdgeRange<true>(this, Walk::in, require(n));
  }

  // ---- whole graph -----------------------------------------------------

  void clear() { *this = BasicGraph(); }

  // The subgraph induced by the listed nodes (missing ones are ignored), in
  // this graph's node and edge order, with copies of the attributes.
  template <class Range>
  BasicGraph subgraph(const Range& keep) const {
    std::vector<char> wanted(nodes_.size(), 0);
    for (const auto& n : keep) {
      NodeId id = id_of(n);
      if (id != INVALID_ID) wanted[id] = 1;
    }
    return filtered([&](NodeId id) { return wanted[id] != 0; });
  }

  // The same graph with every edge turned round.
  BasicGraph reverse() const
    requires directed
  {
    return filtered([](NodeId) { return true; }, true);
  }

  // The union of both graphs: this graph's nodes and edges, then those of
  // the other; where both have a node or an edge, the other's attributes win.
  BasicGraph compose(const BasicGraph& other) const {
    BasicGraph r = *this;
    for (const NodeSlot& s : other.nodes_)
      if (s.alive) r.add_node(s.key, s.attr);
    for (const auto& e : other.edges()) r.put_edge(r.id_of(e.u()), r.id_of(e.v()), e.key(), e.attr());
    return r;
  }

  // ---- index level -----------------------------------------------------

  // INVALID_ID when the node is missing.
  NodeId id_of(const Node& n) const {
    auto it = index_.find(n);
    return it == index_.end() ? INVALID_ID : it->second;
  }
  // Like id_of, but a missing node is an error.
  NodeId require(const Node& n) const {
    auto it = index_.find(n);
    if (it == index_.end()) throw NodeNotFound("the node is not in the graph");
    return it->second;
  }
  // Every NodeId is below this bound; ids of removed nodes are not live.
  std::size_t id_bound() const { return nodes_.size(); }
  bool is_live(NodeId id) const { return id < nodes_.size() && nodes_[id].alive; }
  const Node& node_at(NodeId id) const { return nodes_[id].key; }
  NodeAttr& node_attr_at(NodeId id) { return nodes_[id].attr; }
  const NodeAttr& node_attr_at(NodeId id) const { return nodes_[id].attr; }
  std::size_t edge_id_bound() const { return edges_.size(); }
  const std::string& edge_key_at(EdgeId e) const { return edges_[e].key; }
  EdgeAttr& edge_attr_at(EdgeId e) { return edges_[e].attr; }
  const EdgeAttr& edge_attr_at(EdgeId e) const { return edges_[e].attr; }
  std::size_t degree_id(NodeId id) const {
    const NodeSlot& s = nodes_[id];
    std::size_t d = edge_total(s.out);
    if constexpr (directed) {
      d += edge_total(s.in);
    } else {
      // A loop is listed once but has two ends.
      if (const NeighborGroup* self = find_group(id, id)) d += self->edges.size();
    }
    return d;
  }
  // Calls f(neighbour id, edge id) for each edge of the node (outgoing in a
  // directed graph) in iteration order.
  template <class F>
  void for_each_out_edge(NodeId id, F&& f) const {
    for_each_in_adjacency(nodes_[id].out, f);
  }
  template <class F>
  void for_each_in_edge(NodeId id, F&& f) const
    requires directed
  {
    for_each_in_adjacency(nodes_[id].in, f);
  }
  // Calls f(neighbour id) for each distinct neighbour (successor).
  template <class F>
  void for_each_neighbor(NodeId id, F&& f) const {
    for (const NeighborGroup& grp : nodes_[id].out.groups)
      if (grp.nbr != INVALID_ID && !grp.edges.empty()) f(grp.nbr);
  }
  // Adds an edge between live nodes by id (key ignored by simple graphs).
  EdgeId add_edge_id(NodeId u, NodeId v, const std::string& key, EdgeAttr attr = {}) {
    return put_edge(u, v, multigraph ? key : std::string(), std::move(attr));
  }
  std::string new_key(NodeId u, NodeId v) const {
    const NeighborGroup* grp = find_group(u, v);
    std::size_t k = grp == nullptr ? 0 : grp->edges.size();
    while (grp != nullptr && key_in_group(*grp, std::to_string(k))) ++k;
    return std::to_string(k);
  }

 private:
  template <class F>
  void for_each_in_adjacency(const Adjacency& adj, F& f) const {
    for (const NeighborGroup& grp : adj.groups) {
      if (grp.nbr == INVALID_ID) continue;
      for (EdgeId e : grp.edges) f(grp.nbr, e);
    }
  }

  static std::size_t edge_total(const Adjacency& adj) {
    std::size_t n = 0;
    for (const NeighborGroup& grp : adj.groups)
      if (grp.nbr != INVALID_ID) n += grp.edges.size();
    return n;
  }

  static std::uint64_t pair_code(NodeId a, NodeId b) { return (std::uint64_t(a) << 32) | b; }

  bool key_in_group(const NeighborGroup& grp, const std::string& key) const {
    for (EdgeId e : grp.edges)
      if (edges_[e].key == key) return true;
    return false;
  }

  // The group of v in u's outgoing adjacency.
  const NeighborGroup* find_group(NodeId u, NodeId v) const {
    auto it = out_pairs_.find(pair_code(u, v));
    return it == out_pairs_.end() ? nullptr : &nodes_[u].out.groups[it->second];
  }
  NeighborGroup* find_group(NodeId u, NodeId v) {
    return const_cast<NeighborGroup*>(std::as_const(*this).find_group(u, v));
  }

  NeighborGroup& group_for(Adjacency& adj, std::unordered_map<std::uint64_t, std::uint32_t>& pairs, NodeId u,
                           NodeId v) {
    auto [it, inserted] = pairs.try_emplace(pair_code(u, v), static_cast<std::uint32_t>(adj.groups.size()));
    if (inserted) adj.groups.push_back(NeighborGroup{v, {}});
    return adj.groups[it->second];
  }

  void drop_from_group(Adjacency& adj, std::unordered_map<std::uint64_t, std::uint32_t>& pairs, NodeId u,
                       NodeId v, EdgeId e) {
    auto it = pairs.find(pair_code(u, v));
    NeighborGroup& grp = adj.groups[it->second];
    grp.edges.erase(std::find(grp.edges.begin(), grp.edges.end(), e));
    if (!grp.edges.empty()) return;
    grp.nbr = INVALID_ID;
    pairs.erase(it);
    ++adj.dead;
    if (adj.dead > 8 && adj.dead * 2 > adj.groups.size()) compact_adjacency(adj, pairs, u);
  }

  void compact_adjacency(Adjacency& adj, std::unordered_map<std::uint64_t, std::uint32_t>& pairs, NodeId u) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < adj.groups.size(); ++r) {
      if (adj.groups[r].nbr == INVALID_ID) continue;
      if (w != r) adj.groups[w] = std::move(adj.groups[r]);
      pairs[pair_code(u, adj.groups[w].nbr)] = static_cast<std::uint32_t>(w);
      ++w;
    }
    adj.groups.resize(w);
    adj.dead = 0;
  }

  NodeId ensure_node(const Node& n) {
    auto [it, inserted] = index_.try_emplace(n, static_cast<NodeId>(nodes_.size()));
    if (inserted) {
      if (nodes_.size() >= INVALID_ID - 1) throw GraphError("too many nodes");
      nodes_.push_back(NodeSlot{n, NodeAttr{}, {}, {}, true});
      ++live_nodes_;
    }
    return it->second;
  }

  EdgeId find_edge_id(NodeId a, NodeId b, const std::string& key) const {
    if (a == INVALID_ID || b == INVALID_ID) return INVALID_ID;
    const NeighborGroup* grp = find_group(a, b);
    if (grp == nullptr) return INVALID_ID;
    for (EdgeId e : grp->edges)
      if (edges_[e].key == key) return e;
    return INVALID_ID;
  }
  EdgeId find_edge_id(const Node& u, const Node& v, const std::string& key) const {
    return find_edge_id(id_of(u), id_of(v), key);
  }
  EdgeId first_edge_id(const Node& u, const Node& v) const {
    NodeId a = id_of(u), b = id_of(v);
    if (a == INVALID_ID || b == INVALID_ID) return INVALID_ID;
    const NeighborGroup* grp = find_group(a, b);
    return grp == nullptr || grp->edges.empty() ? INVALID_ID : grp->edges.front();
  }
  EdgeId require_edge(const Node& u, const Node& v, const std::string& key) const {
    EdgeId e = find_edge_id(u, v, key);
    if (e == INVALID_ID) throw EdgeNotFound("no edge with key \"" + key + "\" between the two nodes");
    return e;
  }

  EdgeId put_edge(NodeId u, NodeId v, const std::string& key, EdgeAttr attr, bool replace = true) {
    EdgeId existing = find_edge_id(u, v, key);
    if (existing != INVALID_ID) {
      if (replace) edges_[existing].attr = std::move(attr);
      return existing;
    }
    if (edges_.size() >= INVALID_ID - 1) throw GraphError("too many edges");
    EdgeId e = static_cast<EdgeId>(edges_.size());
    edges_.push_back(EdgeSlot{u, v, key, std::move(attr), true});
    group_for(nodes_[u].out, out_pairs_, u, v).edges.push_back(e);
    if constexpr (directed) {
      group_for(nodes_[v].in, in_pairs_, v, u).edges.push_back(e);
    } else {
      if (u != v) group_for(nodes_[v].out, out_pairs_, v, u).edges.push_back(e);
    }
    ++live_edges_;
    return e;
  }

 public:
  // Index-level removals: the edge or node must be live. Removing an edge
  // may renumber EdgeIds; removing a node may renumber NodeIds too.
  void remove_edge_id(EdgeId e) {
    EdgeSlot& s = edges_[e];
    NodeId u = s.u, v = s.v;
    drop_from_group(nodes_[u].out, out_pairs_, u, v, e);
    if constexpr (directed) {
      drop_from_group(nodes_[v].in, in_pairs_, v, u, e);
    } else {
      if (u != v) drop_from_group(nodes_[v].out, out_pairs_, v, u, e);
    }
    s.alive = false;
    s.attr = EdgeAttr{};
    s.key.clear();
    --live_edges_;
    ++dead_edges_;
    if (dead_edges_ > 1024 && dead_edges_ > live_edges_) compact_edges();
  }

  void remove_node_id(NodeId id) {
    std::vector<EdgeId> incident;
    for_each_out_edge(id, [&](NodeId, EdgeId e) { incident.push_back(e); });
    if constexpr (directed) for_each_in_edge(id, [&](NodeId, EdgeId e) { incident.push_back(e); });
    std::sort(incident.begin(), incident.end());
    incident.erase(std::unique(incident.begin(), incident.end()), incident.end());
    // Removing an edge may renumber the others, so each is looked up again
    // by its ends and key.
    std::vector<std::pair<std::pair<NodeId, NodeId>, std::string>> doomed;
    for (EdgeId e : incident) doomed.push_back({{edges_[e].u, edges_[e].v}, edges_[e].key});
    for (const auto& [ends, key] : doomed) remove_edge_id(find_edge_id(ends.first, ends.second, key));
    NodeSlot& s = nodes_[id];
    index_.erase(s.key);
    s.alive = false;
    s.attr = NodeAttr{};
    s.out = {};
    s.in = {};
    --live_nodes_;
    ++dead_nodes_;
    if (dead_nodes_ > 64 && dead_nodes_ > live_nodes_) compact_nodes();
  }

 private:
  void compact_edges() {
    std::vector<EdgeId> remap(edges_.size(), INVALID_ID);
    std::size_t w = 0;
    for (std::size_t r = 0; r < edges_.size(); ++r) {
      if (!edges_[r].alive) continue;
      remap[r] = static_cast<EdgeId>(w);
      if (w != r) edges_[w] = std::move(edges_[r]);
      ++w;
    }
    edges_.resize(w);
    dead_edges_ = 0;
    for (NodeSlot& s : nodes_) {
      for (NeighborGroup& grp : s.out.groups)
        for (EdgeId& e : grp.edges) e = remap[e];
      for (NeighborGroup& grp : s.in.groups)
        for (EdgeId& e : grp.edges) e = remap[e];
    }
  }

  void compact_nodes() {
    if (dead_edges_ > 0) compact_edges();
    std::vector<NodeId> remap(nodes_.size(), INVALID_ID);
    std::size_t w = 0;
    for (std::size_t r = 0; r < nodes_.size(); ++r) {
      if (!nodes_[r].alive) continue;
      remap[r] = static_cast<NodeId>(w);
      if (w != r) nodes_[w] = std::move(nodes_[r]);
      ++w;
    }
    nodes_.resize(w);
    dead_nodes_ = 0;
    for (auto& [key, id] : index_) id = remap[id];
    for (EdgeSlot& e : edges_) {
      e.u = remap[e.u];
      e.v = remap[e.v];
    }
    out_pairs_.clear();
    in_pairs_.clear();
    for (NodeId u = 0; u < nodes_.size(); ++u) {
      for (Adjacency* adj : {&nodes_[u].out, &nodes_[u].in}) {
        std::erase_if(adj->groups, [](const NeighborGroup& g) { return g.nbr == INVALID_ID; });
        adj->dead = 0;
        auto& pairs = adj == &nodes_[u].out ? out_pairs_ : in_pairs_;
        for (std::uint32_t i = 0; i < adj->groups.size(); ++i) {
          adj->groups[i].nbr = remap[adj->groups[i].nbr];
          pairs[pair_code(u, adj->groups[i].nbr)] = i;
        }
      }
    }
  }

  // A copy of the nodes that keep() accepts and the edges between them,
  // built slot by slot so that every iteration order is kept; with reversed
  // the edges of a directed graph are turned round.
  template <class Keep>
  BasicGraph filtered(Keep keep, bool reversed = false) const {
    BasicGraph r;
    std::vector<NodeId> node_map(nodes_.size(), INVALID_ID);
    for (NodeId id = 0; id < nodes_.size(); ++id) {
      if (!nodes_[id].alive || !keep(id)) continue;
      node_map[id] = static_cast<NodeId>(r.nodes_.size());
      r.index_.emplace(nodes_[id].key, node_map[id]);
      r.nodes_.push_back(NodeSlot{nodes_[id].key, nodes_[id].attr, {}, {}, true});
    }
    std::vector<EdgeId> edge_map(edges_.size(), INVALID_ID);
    for (EdgeId e = 0; e < edges_.size(); ++e) {
      const EdgeSlot& s = edges_[e];
      if (!s.alive || node_map[s.u] == INVALID_ID || node_map[s.v] == INVALID_ID) continue;
      edge_map[e] = static_cast<EdgeId>(r.edges_.size());
      NodeId u = node_map[s.u], v = node_map[s.v];
      if (reversed) std::swap(u, v);
      r.edges_.push_back(EdgeSlot{u, v, s.key, s.attr, true});
    }
    auto copy_adjacency = [&](const Adjacency& from, Adjacency& to,
                              std::unordered_map<std::uint64_t, std::uint32_t>& pairs, NodeId owner) {
      for (const NeighborGroup& grp : from.groups) {
        if (grp.nbr == INVALID_ID || node_map[grp.nbr] == INVALID_ID) continue;
        NeighborGroup copy{node_map[grp.nbr], {}};
        for (EdgeId e : grp.edges) copy.edges.push_back(edge_map[e]);
        pairs[pair_code(owner, copy.nbr)] = static_cast<std::uint32_t>(to.groups.size());
        to.groups.push_back(std::move(copy));
      }
    };
    for (NodeId id = 0; id < nodes_.size(); ++id) {
      NodeId rid = node_map[id];
      if (rid == INVALID_ID) continue;
      NodeSlot& slot = r.nodes_[rid];
      if (reversed) {
        copy_adjacency(nodes_[id].in, slot.out, r.out_pairs_, rid);
        copy_adjacency(nodes_[id].out, slot.in, r.in_pairs_, rid);
      } else {
        copy_adjacency(nodes_[id].out, slot.out, r.out_pairs_, rid);
        copy_adjacency(nodes_[id].in, slot.in, r.in_pairs_, rid);
      }
    }
    r.live_nodes_ = r.nodes_.size();
    r.live_edges_ = r.edges_.size();
    return r;
  }

  template <Directedness D2, Multiplicity M2, class N2, class NA2, class EA2, class H2>
  friend class BasicGraph;

  std::vector<NodeSlot> nodes_;
  std::vector<EdgeSlot> edges_;
  std::unordered_map<Node, NodeId, Hash> index_;
  std::unordered_map<std::uint64_t, std::uint32_t> out_pairs_;
  std::unordered_map<std::uint64_t, std::uint32_t> in_pairs_;
  std::size_t live_nodes_ = 0;
  std::size_t live_edges_ = 0;
  std::size_t dead_nodes_ = 0;
  std::size_t dead_edges_ = 0;
};

template <class Node, class NodeAttr = NoAttributes, class EdgeAttr = NoAttributes, class Hash = std::hash<Node>>
using Graph = BasicGraph<Directedness::undirected, Multiplicity::simple, Node, NodeAttr, EdgeAttr, Hash>;
template <class Node, class NodeAttr = NoAttributes, class EdgeAttr = NoAttributes, class Hash = std::hash<Node>>
using MultiGraph = BasicGraph<Directedness::undirected, Multiplicity::multi, Node, NodeAttr, EdgeAttr, Hash>;
template <class Node, class NodeAttr = NoAttributes, class EdgeAttr = NoAttributes, class Hash = std::hash<Node>>
using DiGraph = BasicGraph<Directedness::directed, Multiplicity::simple, Node, NodeAttr, EdgeAttr, Hash>;
template <class Node, class NodeAttr = NoAttributes, class EdgeAttr = NoAttributes, class Hash = std::hash<Node>>
using MultiDiGraph = BasicGraph<Directedness::directed, Multiplicity::multi, Node, NodeAttr, EdgeAttr, Hash>;

// The graph with every edge taken without direction, as an undirected graph
// of multiplicity M (a simple result keeps one edge per node pair). Where
// edges fall together the later one's attributes win.
template <Multiplicity M, Directedness D, Multiplicity M0, class Node, class NodeAttr, class EdgeAttr, class Hash>
BasicGraph<Directedness::undirected, M, Node, NodeAttr, EdgeAttr, Hash> to_undirected(
    const BasicGraph<D, M0, Node, NodeAttr, EdgeAttr, Hash>& g) {
  BasicGraph<Directedness::undirected, M, Node, NodeAttr, EdgeAttr, Hash> r;
  for (const Node& n : g.nodes()) r.add_node(n, g.node_attr(n));
  for (const auto& e : g.edges()) r.add_edge_id(r.id_of(e.u()), r.id_of(e.v()), e.key(), e.attr());
  return r;
}

// The union of two graphs of the same type; the second's attributes win.
template <class G>
G compose(const G& first, const G& second) {
  return first.compose(second);
}

}  // namespace velunda::graph
