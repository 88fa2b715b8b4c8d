#include "extensions/cleanup.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <unordered_set>

#include "commands.hpp"
#include "elements/fill_stitch.hpp"
#include "elements/stroke.hpp"
#include "i18n.hpp"
#include "svg/document.hpp"

namespace velunda {

namespace {

// Appends `node` unless it is already listed, keeping document order of
// first appearance.
void add_once(std::vector<host::Element>& list, std::unordered_set<host::Element>& seen, host::Element node) {
  if (seen.insert(node).second) list.push_back(node);
}

// " - <label>: <id>"; a node without a label shows its id alone.
std::string list_line(host::Element node) {
  const std::string id = node.id().value_or(_("(no id)"));
  const std::string label = node.label();
  return label.empty() ? " - " + id : " - " + label + ": " + id;
}

// A shape's area or length; objects whose geometry cannot be computed are
// left alone rather than removed on a guess.
template <typename Measure>
bool measure_below(Measure measure, double threshold) {
  try {
    return measure() < threshold;
  } catch (const std::exception&) {
    return false;
  }
}

bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Fills the one named placeholder of a translated template.
std::string fill_in(std::string text, std::string_view placeholder, const std::string& value) {
  if (auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

}  // namespace

Cleanup::Cleanup() {
  arg_parser.add_boolean("rm_fill", true)
      .label("Remove Small Fill Areas")
      .description("Removes areas smaller than defined by threshold.");
  arg_parser.add_integer("fill_threshold", 20)
      .label("Fill area threshold")
      .unit("px²")
      .range(0, 1000000)
      .description("Fills whose area is below this are removed.");
  arg_parser.add_boolean("rm_stroke", true).label("Remove Small strokes").description("Removes small strokes.");
  arg_parser.add_integer("stroke_threshold", 5)
      .label("Stroke threshold")
      .unit("px")
      .range(0, 1000000)
      .description("Strokes whose length is below this are removed.");
  arg_parser.add_boolean("rm_groups", true)
      .label("Remove empty layers and groups")
      .description("Groups and layers without any child are removed.");
  arg_parser.add_boolean("dry_run", false)
      .label("Test run")
      .description("Only list what would be removed; the document stays as it is.");
}

void Cleanup::effect() {
  const bool rm_fill = options.boolean("rm_fill");
  const bool rm_stroke = options.boolean("rm_stroke");
  const bool rm_groups = options.boolean("rm_groups");
  const bool dry_run = options.boolean("dry_run");
  const double fill_threshold = static_cast<double>(options.integer("fill_threshold"));
  const double stroke_threshold = static_cast<double>(options.integer("stroke_threshold"));

  // The whole document is examined, whatever was selected.
  document->selection().clear();
  get_elements();

  std::vector<host::Element> nodes;
  std::unordered_set<host::Element> seen;
  for (host::Element path : document->xpath("//svg:path")) {
    std::optional<std::string> d = path.get("d");
    if (!d || is_blank(*d)) add_once(nodes, seen, path);
  }
  for (const ElementPtr& element : elements) {
    if (rm_fill) {
      if (auto* fill = dynamic_cast<FillStitch*>(element.get())) {
        if (measure_below([&] { return fill->shape().area(); }, fill_threshold)) add_once(nodes, seen, fill->node);
      }
    }
    if (rm_stroke) {
      if (auto* stroke = dynamic_cast<Stroke*>(element.get()); stroke && stroke->node.parent()) {
        if (measure_below([&] { return stroke->shape().length(); }, stroke_threshold))
          add_once(nodes, seen, stroke->node);
      }
    }
  }

  // Only groups that are empty now: a group that empties because its
  // objects go in this run stays until the next run.
  std::vector<host::Element> groups;
  if (rm_groups) {
    for (host::Element group : document->xpath("//svg:g")) {
      if (!group.first_child()) groups.push_back(group);
    }
  }

  if (dry_run) {
    std::cerr << format_text(_("%s elements to remove:"), {std::to_string(nodes.size())}) << "\n";
    for (host::Element node : nodes) std::cerr << list_line(node) << "\n";
    std::cerr << "\n" << format_text(_("%s groups/layers to remove:"), {std::to_string(groups.size())}) << "\n";
    for (host::Element group : groups) std::cerr << list_line(group) << "\n";
    skip_output();
    return;
  }

  if (nodes.empty() && groups.empty()) {
    std::cerr << _("Nothing to remove: the document has no empty paths, small objects or empty groups.") << "\n";
    skip_output();
    return;
  }

  std::cerr << fill_in(_("{num_elements_removed} elements removed"), "{num_elements_removed}",
                       std::to_string(nodes.size()))
            << "\n";
  // Everything is collected before anything is deleted: a handle must not
  // be used once its node is gone.
  std::vector<host::Element> doomed = nodes;
  for (host::Element node : nodes) {
    // Commands attached to a removed object would point at nothing.
    for (const Command& command : find_commands(node)) {
      host::Element group = command.connector.parent();
      if (group && group.id().value_or("").starts_with("command_group")) {
        doomed.push_back(group);
      } else {
        doomed.push_back(command.use);
        doomed.push_back(command.connector);
      }
    }
  }
  doomed.insert(doomed.end(), groups.begin(), groups.end());
  remove_elements(doomed);
  std::cerr << fill_in(_("{num_groups_removed} groups/layers removed"), "{num_groups_removed}",
                       std::to_string(groups.size()))
            << "\n";
}

}  // namespace velunda
