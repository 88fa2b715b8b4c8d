// Writing a routed path back into the document: the helpers auto-run and
// auto-satin share (removing the source objects and their commands, new
// groups, putting new objects back into their source groups, pushing group
// transforms down) and auto-run itself, which replaces a set of running
// stitch strokes by new strokes sewn in one continuous path, the earlier
// passes over a line becoming underpath (travel) strokes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "elements/stroke.hpp"
#include "host/element.hpp"
#include "host/transform.hpp"
#include "utils/point.hpp"

namespace velunda {

// Deletes each node's attached commands (a whole command group when the
// symbol sits in one) and, unless `commands_only`, the node itself.
void remove_original_elements(const std::vector<host::Element>& nodes, bool commands_only = false);

// A new group labelled `label` inserted into `parent` at `index`; with
// `correction` its transform maps document coordinates into the parent.
host::Element create_new_group(host::Element parent, std::size_t index, const std::string& label,
                               bool correction = true);

// Appends each node to its original parent (skipping absent ones), with
// that parent's correction transform (or none) applied to its path.
void preserve_original_groups(const std::vector<host::Element>& nodes,
                              const std::vector<host::Element>& original_parents, bool with_transform = true);

// A group passes its transform on to its children and loses its own; any
// other node gets inherited ∘ own transform applied to its path data.
void apply_transform_recursivley(host::Element node, const host::Transform& inherited = {});

// Maps a shape's path data by its transform (composed after `extra`) and
// drops the transform attribute.
void apply_transform_to_path(host::Element node, const host::Transform& extra = {});

struct AutoRunOptions {
  bool preserve_order = false;
  bool break_up = true;
  std::optional<Point> start;
  std::optional<Point> end;
  bool trim = false;
};

// Routes the strokes and replaces them by the new strokes; returns the new
// nodes in sewing order (empty when nothing could be routed, leaving the
// document untouched).
std::vector<host::Element> autorun(const std::vector<const Stroke*>& strokes, const AutoRunOptions& options);

}  // namespace velunda
