/*
 * Reroutes satin columns and running-stitch strokes into one sewing order. Satin centre lines are
 * cut into pieces about 1 mm long, and each stroke becomes one edge between its ends in a shared
 * routing graph. After jumps and a covering path are added, the steps become operations. In these,
 * earlier passes over a satin piece become running stitch along its centre, and neighbouring
 * pieces merge. The operations are written as new elements, either in the sources' groups or in a
 * new group, with trims after jumps that leave the covered area. build_graph fills segments_ and
 * runs_, whose indices are the edge payloads that path_to_operations reads back.
 */
#include "elements/auto_satin.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <variant>

#include "commands.hpp"
#include "elements/auto_route.hpp"
#include "elements/satin_column.hpp"
#include "elements/stroke.hpp"
#include "exceptions.hpp"
#include "geos/errors.hpp"
#include "i18n.hpp"
#include "stitches/utils/autoroute.hpp"
#include "stitches/utils/line_segments.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "utils/string_utils.hpp"
#include "utils/svg_number.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

// A piece of a satin between two fractions of its centre line's length.
struct SatinSegment {
  // start and end are fractions in [0, 1] of the centre line's length, and reverse means the piece
  // is sewn from end to start. same_piece compares fractions exactly, which works because every
  // piece's fractions come from the same k/n division.
  int satin = -1;
  double start = 0.0;
  double end = 1.0;
  bool reverse = false;
  bool same_piece(const SatinSegment& o) const { return satin == o.satin && start == o.start && end == o.end; }
};

// Running stitch along a line, sewn with the parameters of its source.
struct RunningStitch {
  std::vector<Point> path;
  int source = -1;
  // Empty when the source has none of the length attributes looked up in running_from_element.
  std::string length_text;
  std::optional<std::string> min_jump;
  std::optional<std::string> bean;
};

struct JumpStitch {
  Point start;
  Point end;
  // These are the elements recorded on the graph nodes at the jump's two ends. should_trim uses
  // them to subtract the area those elements cover.
  int source = -1;
  int destination = -1;
};

using Operation = std::variant<SatinSegment, RunningStitch, JumpStitch>;

// Payload codes on the graph edges: satin segments count up from 0, running
// stitches down from -2 (-1 is "none").
int running_code(std::size_t index) { return -2 - static_cast<int>(index); }
// Run index 0 maps to code -2 and index 3 to -5, and running_index maps -5 back to 3.
std::size_t running_index(int code) { return static_cast<std::size_t>(-2 - code); }

std::vector<Point> snapped(std::vector<Point> points) {
  for (Point& p : points) {
    // Coordinates are rounded to five decimal places. path_to_operations snaps a step's start the
    // same way before comparing it with ==, so float noise cannot flip a run's direction.
    p.x = std::round(p.x * 1e5) / 1e5;
    p.y = std::round(p.y * 1e5) / 1e5;
  }
  return points;
}

Point point_at_fraction(const std::vector<Point>& line, double length, double fraction) {
  // A zero-length substring at fraction × length yields the point itself. If the substring is
  // empty, the line's first point is used instead.
  std::vector<Point> piece = line_substring(line, fraction * length, fraction * length);
  return piece.empty() ? line.front() : piece.front();
}

std::optional<std::string> attribute(const host::Element& node, const char* name) { return node.get(name); }

class AutoSatinRouter {
 public:
  AutoSatinRouter(std::vector<const EmbroideryElement*> elements, const AutoSatinOptions& options)
      : elements_(std::move(elements)), options_(options) {
    // satins_ and strokes_ run parallel to elements_, holding null where the cast fails. Centre
    // lines and their lengths are cached per element, with an empty centre line for anything that
    // is not a satin.
    for (const auto* element : elements_) {
      satins_.push_back(dynamic_cast<const SatinColumn*>(element));
      strokes_.push_back(dynamic_cast<const Stroke*>(element));
      centers_.push_back(satins_.back() ? satins_.back()->center_line() : std::vector<Point>{});
      lengths_.push_back(line_length(centers_.back()));
    }
  }

  std::vector<host::Element> route();

 private:
  RunningStitch running_from_element(int source, std::vector<Point> path) const {
    host::Element node = elements_[static_cast<std::size_t>(source)]->node;
    RunningStitch run;
    run.path = snapped(std::move(path));
    run.source = source;
    // The first attribute present wins: running length, then centre-walk underlay, then contour
    // underlay. Travel over a satin without a running length therefore uses its underlay length.
    for (const char* name : {"velunda:running_stitch_length_mm", "velunda:center_walk_underlay_stitch_length_mm",
                             "velunda:contour_underlay_stitch_length_mm"}) {
      if (auto value = attribute(node, name)) {
        run.length_text = *value;
        break;
      }
    }
    run.min_jump = attribute(node, "velunda:min_jump_stitch_length_mm");
    run.bean = attribute(node, "velunda:bean_stitch_repeats");
    return run;
  }

  std::vector<Point> segment_center_line(const SatinSegment& segment) const {
    const auto& center = centers_[static_cast<std::size_t>(segment.satin)];
    const double length = lengths_[static_cast<std::size_t>(segment.satin)];
    std::vector<Point> line = line_substring(center, segment.start * length, segment.end * length);
    // The piece is reversed for reverse segments so that it runs in sewing direction.
    if (segment.reverse) std::reverse(line.begin(), line.end());
    return line;
  }

  Point segment_start(const SatinSegment& s) const {
    // This is the piece's own start, ignoring reverse, which is what lets path_to_operations tell
    // which way a step crossed it.
    return point_at_fraction(centers_[static_cast<std::size_t>(s.satin)], lengths_[static_cast<std::size_t>(s.satin)],
                             s.start);
  }

  void build_graph();
  std::vector<Operation> path_to_operations(const std::vector<RouteStep>& path) const;
  static std::vector<Operation> collapse(const std::vector<Operation>& operations);
  geos::Geometry covered_area(std::size_t index) const;
  bool should_trim(const JumpStitch& jump) const;
  std::optional<host::OwnedElement> to_satin(const SatinSegment& segment) const;
  host::OwnedElement running_to_element(const RunningStitch& run) const;
  std::vector<host::Element> route_single_satin();

  std::vector<const EmbroideryElement*> elements_;
  // Only a reference is held, so the options must outlive the router.
  const AutoSatinOptions& options_;
  std::vector<const SatinColumn*> satins_;
  std::vector<const Stroke*> strokes_;
  std::vector<std::vector<Point>> centers_;
  std::vector<double> lengths_;
  RoutingGraph graph_;
  std::vector<SatinSegment> segments_;
  std::vector<RunningStitch> runs_;
};

void AutoSatinRouter::build_graph() {
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    check_stop_flag();
    const int element = static_cast<int>(i);
    if (satins_[i]) {
      const auto& center = centers_[i];
      // A satin whose centre has fewer than two points, or whose length is not positive (including
      // NaN), adds nothing.
      if (center.size() < 2 || !(lengths_[i] > 0.0)) continue;
      // The piece count is the length in millimetres rounded up and clamped to [1, 100000]. A 10.4
      // mm centre gives 11 pieces at fractions 0, 1/11, 2/11, and so on.
      const double pieces = std::ceil(lengths_[i] / PIXELS_PER_MM);
      const auto n = static_cast<std::size_t>(std::clamp(pieces, 1.0, 100000.0));
      for (std::size_t k = 0; k < n; ++k) {
        SatinSegment segment{element, static_cast<double>(k) / static_cast<double>(n),
                             static_cast<double>(k + 1) / static_cast<double>(n), false};
        Point a = point_at_fraction(center, lengths_[i], segment.start);
        Point b = point_at_fraction(center, lengths_[i], segment.end);
        // A piece whose ends coincide gets no edge. The payload is the piece's index in segments_,
        // taken before it is pushed.
        if (a == b) continue;
        add_geometry_edge(graph_, a, b,
                          RouteEdge{.element = element, .jump = false, .payload = static_cast<int>(segments_.size())});
        segments_.push_back(segment);
      }
    } else if (strokes_[i]) {
      const auto& paths = strokes_[i]->paths();
      if (paths.empty() || paths.front().size() < 2) continue;
      const auto& path = paths.front();
      // Only a stroke's first path is used, as one edge from its front to its back. A closed path
      // is skipped entirely.
      if (path.front() == path.back()) continue;
      add_geometry_edge(graph_, path.front(), path.back(),
                        RouteEdge{.element = element, .jump = false, .payload = running_code(runs_.size())});
      runs_.push_back(running_from_element(element, path));
    }
  }
}

std::vector<Operation> AutoSatinRouter::path_to_operations(const std::vector<RouteStep>& path) const {
  std::vector<Operation> operations;
  for (const RouteStep& step : path) {
    check_stop_flag();
    std::optional<RouteEdge> edge = step_edge(graph_, step);
    if (!edge) continue;
    if (edge->jump) {
      operations.push_back(JumpStitch{step.first, step.second, graph_.node_attr(step.first).element,
                                      graph_.node_attr(step.second).element});
    } else if (edge->payload >= 0) {
      SatinSegment segment = segments_[static_cast<std::size_t>(edge->payload)];
      // The piece counts as reversed unless its own start equals the step's first node. The exact
      // match holds because the same point_at_fraction calls produced the edge's nodes.
      segment.reverse = !(segment_start(segment) == step.first);
      operations.push_back(segment);
    } else {
      RunningStitch run = runs_[running_index(edge->payload)];
      // The run is a copy, reversed when the step enters it from its far end.
      if (!(run.path.front() == snapped({step.first}).front())) std::reverse(run.path.begin(), run.path.end());
      operations.push_back(std::move(run));
    }
  }
  // Only the last pass over a piece of satin is sewn as satin; earlier passes
  // travel along its centre line.
  std::vector<SatinSegment> later;
  for (std::size_t i = operations.size(); i-- > 0;) {
    auto* segment = std::get_if<SatinSegment>(&operations[i]);
    if (segment == nullptr) continue;
    bool seen = std::any_of(later.begin(), later.end(), [&](const SatinSegment& s) { return s.same_piece(*segment); });
    if (seen) {
      // A repeated piece becomes running stitch along its centre line in the step's direction,
      // with the satin's running settings.
      operations[i] = running_from_element(segment->satin, segment_center_line(*segment));
    } else {
      later.push_back(*segment);
    }
  }
  return operations;
}

std::vector<Operation> AutoSatinRouter::collapse(const std::vector<Operation>& operations) {
  std::vector<Operation> out;
  for (const Operation& operation : operations) {
    if (!out.empty()) {
      Operation& current = out.back();
      auto* a = std::get_if<SatinSegment>(&current);
      auto* b = std::get_if<SatinSegment>(&operation);
      // Adjacent pieces of one satin in the same direction merge when they touch. Forward [0.2,
      // 0.3] then [0.3, 0.4] becomes [0.2, 0.4]. Reverse [0.3, 0.4] then [0.2, 0.3] also becomes
      // [0.2, 0.4].
      if (a && b && a->satin == b->satin && a->reverse == b->reverse) {
        if (!a->reverse && a->end == b->start) {
          a->end = b->end;
          continue;
        }
        if (a->reverse && a->start == b->end) {
          a->start = b->start;
          continue;
        }
      }
      auto* r = std::get_if<RunningStitch>(&current);
      auto* s = std::get_if<RunningStitch>(&operation);
      // Running stitches from one source with equal bean settings are joined when the next starts
      // within 0.5 of the previous end, dropping a duplicated joint point. A run going straight
      // back over the same line is kept separate.
      if (r && s && r->source == s->source && r->bean == s->bean && !r->path.empty() && !s->path.empty()) {
        const bool exact_reverse = r->path.front() == s->path.back() && r->path.back() == s->path.front();
        if (!exact_reverse && r->path.back().distance(s->path.front()) <= 0.5) {
          auto from = s->path.begin();
          if (*from == r->path.back()) ++from;
          r->path.insert(r->path.end(), from, s->path.end());
          continue;
        }
      }
    }
    out.push_back(operation);
  }
  return out;
}

geos::Geometry AutoSatinRouter::covered_area(std::size_t index) const {
  // A satin covers the area between its rails; a stroke only its line.
  if (const SatinColumn* satin = satins_[index]) {
    const auto& rails = satin->flattened_rails();
    if (rails.size() >= 2 && rails[0].size() >= 2 && rails[1].size() >= 2) {
      std::vector<geos::Coord> shell;
      for (const Point& p : rails[0]) shell.push_back({p.x, p.y});
      // Around the outline: the second rail back towards the first one's start.
      const bool opposite = rails[0].front().distance(rails[1].back()) < rails[0].front().distance(rails[1].front());
      if (opposite) {
        for (const Point& p : rails[1]) shell.push_back({p.x, p.y});
      } else {
        for (auto it = rails[1].rbegin(); it != rails[1].rend(); ++it) shell.push_back({it->x, it->y});
      }
      shell.push_back(shell.front());
      try {
        return geos::Geometry::polygon(shell).make_valid();
      } catch (const geos::GeosError&) {
      }
    }
  }
  // This is reached with fewer than two usable rails, for a plain stroke, or when GEOS rejects the
  // polygon.
  return elements_[index]->shape().clone();
}

bool AutoSatinRouter::should_trim(const JumpStitch& jump) const {
  // Jumps up to 1 mm are never trimmed. Otherwise only the part of the jump line outside both end
  // elements' areas counts: a 5 mm jump with 4.5 mm inside the source satin leaves 0.5 mm, so it
  // gets no trim.
  if (jump.start.distance(jump.end) <= PIXELS_PER_MM) return false;
  try {
    geos::Geometry line = geos::Geometry::line_string({{jump.start.x, jump.start.y}, {jump.end.x, jump.end.y}});
    for (int index : {jump.source, jump.destination}) {
      if (index < 0) continue;
      geos::Geometry area = covered_area(static_cast<std::size_t>(index));
      if (!area.is_empty()) line = line.difference(area);
    }
    return line.length() > PIXELS_PER_MM;
  } catch (const geos::GeosError&) {
    // Any GEOS error counts as needing a trim.
    return true;
  }
}

std::optional<host::OwnedElement> AutoSatinRouter::to_satin(const SatinSegment& segment) const {
  const SatinColumn& satin = *satins_[static_cast<std::size_t>(segment.satin)];
  std::optional<SatinPair> start_cut, end_cut;
  // Cut points come from the original satin, and only for fractions strictly inside (0, 1). A
  // piece starting at 0 or ending at 1 skips that split.
  if (segment.start > 0.0) start_cut = satin.find_cut_points(segment.start);
  if (segment.end < 1.0) end_cut = satin.find_cut_points(segment.end);
  SatinColumn::SatinPtr piece = satin.apply_transform();
  if (start_cut && piece) piece = piece->split(segment.start, start_cut).second;
  if (end_cut && piece) piece = piece->split(segment.end, end_cut).first;
  // A null piece at either stage drops the operation; route skips the missing element.
  if (!piece) return std::nullopt;
  if (segment.reverse) piece = piece->reverse();
  if (!piece) return std::nullopt;
  host::OwnedElement node = piece->node.copy();
  // The copy carries the source's id: a fresh one before it meets the tree.
  node->set_unique_id("autosatin");
  host::Style style = node->style();
  style.set("stroke-width", shortest_number_text(satin.stroke_width()));
  style.set("fill", "none");
  node->set_style(style);
  // An odd centre-walk underlay repeat count drops by one but not below 2, so 3 becomes 2 and 1
  // becomes 2. Even or unparsable values stay as they are.
  if (auto text = node->get("velunda:center_walk_underlay_repeats")) {
    try {
      long long count = std::stoll(*text);
      if (count % 2 == 1) node->set("velunda:center_walk_underlay_repeats", std::to_string(std::max(count - 1, 2LL)));
    } catch (const std::exception&) {
    }
  }
  return node;
}

host::OwnedElement AutoSatinRouter::running_to_element(const RunningStitch& run) const {
  const EmbroideryElement& source = *elements_[static_cast<std::size_t>(run.source)];
  host::OwnedElement node = source.node.document().create_element(SVG_PATH_TAG);
  node->set_unique_id("autosatinrun");
  std::vector<host::Vector2d> points;
  for (const Point& p : run.path) points.push_back({p.x, p.y});
  node->set("d", host::Path::from_points(points, false).to_string(SVG_NUMBER_DIGITS));
  std::string style = source.node.style().to_string();
  if (!style.empty() && style.back() != ';') style += ";";
  // These declarations are appended after the source's own style, so they come last in the
  // attribute.
  style += "fill:none;stroke-width:" + shortest_number_text(source.stroke_width()) + ";stroke-dasharray:1,0.2;";
  node->set("style", style);
  if (!run.length_text.empty()) node->set("velunda:running_stitch_length_mm", run.length_text);
  if (run.min_jump) node->set("velunda:min_jump_stitch_length_mm", *run.min_jump);
  if (run.bean) node->set("velunda:bean_stitch_repeats", *run.bean);
  return node;
}

std::vector<host::Element> AutoSatinRouter::route_single_satin() {
  const SatinColumn& satin = *satins_.front();
  const auto& center = centers_.front();
  std::vector<host::Element> result;
  // The start point is projected onto the centre line, and the part from the centre's beginning to
  // that point is reversed. The lead-in thus runs from the projection to the satin's start; at a
  // distance of 0 there is no lead-in.
  const double distance = project_onto_line(center, *options_.start);
  std::vector<Point> line = line_substring(center, 0.0, distance);
  std::reverse(line.begin(), line.end());
  if (line.size() >= 2 && line_length(line) > 0.0) {
    host::OwnedElement owned = running_to_element(running_from_element(0, line));
    host::Element node = satin.node.add_previous(std::move(owned));
    node.set("velunda:path_type", "satin-underpath");
    // The lead-in is written in document coordinates and mapped into the satin's coordinate space.
    node.set("d", node.path().transformed(correction_transform(satin.node)).to_string(SVG_NUMBER_DIGITS));
    result.push_back(node);
  }
  // The satin itself stays in place. Without keep_originals, only its commands are removed.
  if (!options_.keep_originals) remove_original_elements({satin.node}, true);
  result.push_back(satin.node);
  return result;
}

std::vector<host::Element> AutoSatinRouter::route() {
  if (elements_.empty()) return {};
  // 1. One satin with a start and no end: only lead into it.
  if (elements_.size() == 1 && satins_.front() && options_.start && !options_.end) return route_single_satin();

  // 2-3. Where the result goes; live path effects are dropped.
  host::Element last = elements_.back()->node;
  host::Element parent = options_.parent ? options_.parent : last.parent();
  // By default the result goes right after the last element. The anchor is the first following
  // sibling that is not a source. It is found before the sources leave, so the position survives
  // their removal.
  std::size_t index = options_.index ? *options_.index : last.index() + 1;
  std::set<host::Element::Node> sources;
  for (const auto* element : elements_) sources.insert(element->node.node());
  host::Element anchor;
  {
    auto children = parent.child_list();
    for (std::size_t i = index; i < children.size(); ++i) {
      if (!sources.count(children[i].node())) {
        anchor = children[i];
        break;
      }
    }
  }
  for (const auto* element : elements_) {
    // This runs before the graph is built, so even a route that ends empty has stripped these
    // attributes.
    element->node.remove_attribute(PATH_EFFECT);
    element->node.remove_attribute(ORIGINAL_D);
  }

  // 4-5. Graph, jumps, path.
  build_graph();
  if (graph_.empty()) return {};
  std::vector<std::optional<std::vector<std::vector<Point>>>> free_lines(elements_.size());
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    // Only strokes contribute free lines, using their first path. Satin entries stay disengaged.
    if (strokes_[i] && !strokes_[i]->paths().empty()) free_lines[i] = std::vector<std::vector<Point>>{strokes_[i]->paths().front()};
  }
  add_jumps(graph_, elements_.size(), options_.preserve_order, free_lines);
  auto [start, end] =
      get_starting_and_ending_nodes(graph_, elements_.size(), options_.preserve_order, options_.start, options_.end);
  std::vector<RouteStep> path = find_path(graph_, start, end);

  // 6-8. Operations, collapsed, as new nodes with the trims after them.
  std::vector<Operation> operations = collapse(path_to_operations(path));
  std::vector<host::OwnedElement> owned;
  std::vector<bool> is_satin;
  std::vector<host::Element> original_parents;
  std::set<std::size_t> trims;
  for (const Operation& operation : operations) {
    check_stop_flag();
    if (const auto* segment = std::get_if<SatinSegment>(&operation)) {
      std::optional<host::OwnedElement> node = to_satin(*segment);
      if (!node) continue;
      owned.push_back(std::move(*node));
      is_satin.push_back(true);
      original_parents.push_back(elements_[static_cast<std::size_t>(segment->satin)]->node.parent());
    } else if (const auto* run = std::get_if<RunningStitch>(&operation)) {
      if (run->path.size() < 2) continue;
      owned.push_back(running_to_element(*run));
      is_satin.push_back(false);
      original_parents.push_back(elements_[static_cast<std::size_t>(run->source)]->node.parent());
    } else if (const auto* jump = std::get_if<JumpStitch>(&operation)) {
      // A trim is recorded on the node emitted just before the jump. A jump before any node is
      // ignored.
      if (!owned.empty() && should_trim(*jump)) trims.insert(owned.size() - 1);
    }
  }

  // 9-10. Sources out, new nodes in.
  std::vector<host::Element> created;
  if (options_.preserve_order && !options_.keep_originals) {
    for (auto& node : owned) created.push_back(node.release());
    std::vector<host::Element> source_nodes;
    for (const auto* element : elements_) source_nodes.push_back(element->node);
    // The new nodes enter the tree before the sources leave it, so a group
    // emptied by the removal is still there to take them.
    for (std::size_t i = 0; i < created.size(); ++i) original_parents[i].append(created[i]);
    remove_original_elements(source_nodes);
    preserve_original_groups(created, original_parents);
  } else {
    if (!options_.keep_originals) {
      std::vector<host::Element> source_nodes;
      for (const auto* element : elements_) source_nodes.push_back(element->node);
      remove_original_elements(source_nodes);
    }
    host::Element group;
    // The group goes at the anchor's current index if the anchor is still a child of `parent`;
    // otherwise it is appended at the end.
    if (anchor && anchor.parent() == parent) {
      group = create_new_group(parent, anchor.index(), _("Auto-Route"));
    } else {
      group = create_new_group(parent, parent.child_list().size(), _("Auto-Route"));
    }
    // When originals are kept at the root, the new group becomes a layer.
    if (options_.keep_originals && parent == parent.root()) group.set(INKSCAPE_GROUPMODE, "layer");
    for (auto& node : owned) created.push_back(group.append(std::move(node)));
    // The group's correction transform is pushed into each new node's path data.
    apply_transform_recursivley(group);
  }

  // 11. Names, then trims.
  int number = 1;
  // Satins and running stitches share one counter starting at 1. With preserve_order, nodes that
  // already have a label keep it.
  for (std::size_t i = 0; i < created.size(); ++i) {
    host::Element node = created[i];
    if (!is_satin[i]) node.set("velunda:path_type", "satin-underpath");
    if (options_.preserve_order && !node.label().empty()) continue;
    node.set_label(format_text(is_satin[i] ? _("AutoSatin %s") : _("AutoSatin Running Stitch %s"),
                               {std::to_string(number++)}));
  }
  if (!options_.trim) return created;

  std::vector<host::Element> kept;
  bool after_trim = false;
  bool last_removed = false;
  bool last_trimmed = false;
  // The node is read back as an element of its own kind, and a trim is attached only when its
  // shape is not empty.
  auto attach_trim = [](host::Element node, bool satin) {
    std::unique_ptr<EmbroideryElement> element;
    if (satin) {
      element = std::make_unique<SatinColumn>(node);
    } else {
      element = std::make_unique<Stroke>(node);
    }
    const geos::Geometry& shape = element->shape();
    if (!shape.is_empty()) add_commands(node, shape, {"trim"});
  };
  for (std::size_t i = 0; i < created.size(); ++i) {
    host::Element node = created[i];
    // after_trim stays set while running nodes are removed, so a whole chain of travel after a
    // trim goes until the next satin.
    if (after_trim && !is_satin[i]) {
      // Travel right after a trim leads nowhere.
      node.remove();
      last_removed = i + 1 == created.size();
      continue;
    }
    after_trim = false;
    kept.push_back(node);
    if (trims.count(i)) {
      attach_trim(node, is_satin[i]);
      after_trim = true;
      last_trimmed = i + 1 == created.size();
    }
  }
  // The last kept node gets a final trim unless the route's last node was removed or already
  // trimmed. For [satin with trim, run, satin], the run is removed and the final satin gets a
  // trim.
  if (!kept.empty() && !last_removed && !last_trimmed) attach_trim(kept.back(), is_satin[created.size() - 1]);
  return kept;
}

}  // namespace

std::vector<host::Element> auto_satin(const std::vector<const EmbroideryElement*>& elements,
                                      const AutoSatinOptions& options) {
  std::vector<const EmbroideryElement*> routed;
  for (const auto* element : elements) {
    // Only satin columns and strokes are routed; any other element is left out without notice.
    if (dynamic_cast<const SatinColumn*>(element) || dynamic_cast<const Stroke*>(element)) routed.push_back(element);
  }
  AutoSatinRouter router(std::move(routed), options);
  return router.route();
}

}  // namespace velunda
