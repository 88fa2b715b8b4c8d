/*
 * Turns the selected strokes into redwork paths. The strokes' paths are merged into lines by
 * redwork_lines, optionally started at an autoroute command point, and split into circuits of
 * passes. These are written as new path elements in a "Redwork Group" placed right after the last
 * stroke. Visible passes become "redwork-top" paths and the others dashed underpaths, and
 * "combine" joins consecutive passes into fewer elements. A start command is removed, and by
 * default the original strokes are removed too.
 */
#include "extensions/redwork.hpp"

#include <iostream>

#include "commands.hpp"
#include "elements/auto_route.hpp"
#include "elements/stroke.hpp"
#include "i18n.hpp"
#include "stitches/utils/redwork.hpp"
#include "svg/document.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "utils/string_utils.hpp"
#include "utils/svg_number.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

// Each point is transformed and written as "M x,y" for the first point and " L x,y" after that; an
// empty line gives an empty string.
std::string path_text(const std::vector<Point>& line, const host::Transform& transform) {
  std::string d;
  for (std::size_t i = 0; i < line.size(); ++i) {
    auto p = transform.apply(line[i].x, line[i].y);
    d += (i == 0 ? "M " : " L ") + svg_number_text(p.x) + "," + svg_number_text(p.y);
  }
  return d;
}

}  // namespace

Redwork::Redwork() {
  arg_parser.add_boolean("combine", false)
      .label("Combine paths")
      .description("Join consecutive passes into fewer elements.");
  arg_parser.add_decimal("merge_distance", 0.5)
      .label("Connect lines below this distance")
      .unit("mm")
      .range(0, 10)
      .precision(2)
      .description("Lines that come closer than this are bridged so that they are sewn together.");
  arg_parser.add_decimal("minimum_path_length", 0.5)
      .label("Minimum path length")
      .unit("mm")
      .range(0, 50)
      .precision(2)
      .description("Shorter lines are left out.");
  arg_parser.add_decimal("redwork_running_stitch_length_mm", 2.5)
      .label("Running stitch length")
      .unit("mm")
      .range(0.1, 20)
      .precision(2)
      .description("The running stitch length of every new path.");
  // The bean stitch repeats stay text and are copied unchanged onto every visible path.
  arg_parser.add_string("redwork_bean_stitch_repeats", "0")
      .label("Bean stitch number of repeats")
      .description("The bean stitch pattern of the visible passes (for example \"1\" or \"0 1\").");
  arg_parser.add_boolean("keep_originals", false)
      .label("Keep original paths")
      .description("Leave the selected strokes in the document.");
  arg_parser.ignore("notebook");
}

void Redwork::effect() {
  if (!get_elements()) return;
  std::vector<const Stroke*> strokes;
  for (const auto& element : elements) {
    if (const auto* stroke = dynamic_cast<const Stroke*>(element.get())) strokes.push_back(stroke);
  }
  if (strokes.empty()) {
    std::cerr << _("Please select one or more strokes.") << "\n";
    return;
  }

  // The start: a start command on a selected stroke, else an end command.
  std::optional<Point> start;
  std::optional<Command> start_command;
  // All strokes are searched for autoroute_start before any autoroute_end. A start command on any
  // stroke therefore wins over an end command, and within one name the first stroke in element
  // order wins.
  for (const char* name : {"autoroute_start", "autoroute_end"}) {
    for (const Stroke* stroke : strokes) {
      if (const Command* command = stroke->get_command(name)) {
        start = command->target_point;
        start_command = *command;
        break;
      }
    }
    if (start) break;
  }

  std::vector<std::vector<Point>> source_lines;
  for (const Stroke* stroke : strokes) {
    for (const auto& path : stroke->paths()) source_lines.push_back(path);
  }
  // Both distances are given in millimetres and converted to pixels before the line functions use
  // them.
  const double merge_distance = options.decimal("merge_distance") * PIXELS_PER_MM;
  const double minimum_length = options.decimal("minimum_path_length") * PIXELS_PER_MM;
  std::vector<std::vector<Point>> lines = redwork_lines(source_lines, merge_distance);
  if (start) lines = start_redwork_at(std::move(lines), *start);
  std::vector<std::vector<RedworkPass>> circuits = redwork_circuits(lines, minimum_length);
  bool any = false;
  // Single circuits may be empty; the command goes on only if at least one circuit has a pass.
  for (const auto& circuit : circuits) any = any || !circuit.empty();
  if (!any) {
    std::cerr << _("The selected strokes have no line long enough for redwork; nothing was changed.") << "\n";
    return;
  }

  const std::string running_length = shortest_number_text(options.decimal("redwork_running_stitch_length_mm"));
  const std::string bean_repeats = options.string("redwork_bean_stitch_repeats");
  const bool combine = options.boolean("combine");
  // With combine on and the repeats exactly "0", every pass of a circuit goes into one path
  // whatever its visibility. Any other repeats text, "0 0" included, joins only runs of equal
  // visibility.
  const bool combine_all = combine && bean_repeats == "0";
  host::Element last = strokes.back()->node;
  // The correction transform is taken from the last stroke, the new group's neighbour, and maps
  // the line points into the group's coordinates.
  const host::Transform transform = correction_transform(last);
  const host::Style style = strokes.front()->node.style();

  if (start_command) {
    host::Element group = start_command->use.parent();
    // A command inside a group whose id starts with "command_group" is removed along with its
    // group. Otherwise the symbol and the connector are removed one by one, each only while it
    // still has a parent.
    if (group && group.get("id", "").starts_with("command_group")) {
      group.remove();
    } else {
      if (start_command->use.parent()) start_command->use.remove();
      if (start_command->connector.parent()) start_command->connector.remove();
    }
  }

  host::OwnedElement owned_group = document->create_element(SVG_GROUP_TAG);
  owned_group->set_id(generate_unique_id(last, "redwork_group_"));
  owned_group->set_label(_("Redwork Group"));
  host::Element redwork_group = last.add_next(std::move(owned_group));

  // The number runs across all circuits, so labels go 1, 2, 3 through every connected group.
  int number = 1;
  auto add_element = [&](host::Element group, const std::string& d, bool visible) {
    host::OwnedElement path = document->create_element(SVG_PATH_TAG);
    path->set_id(generate_unique_id(group, visible ? "redwork_" : "underpath_"));
    host::Style own = style;
    own.set("stroke-dasharray", visible ? "none" : "2 1.1");
    path->set_style(own);
    path->set("d", d);
    path->set_label((visible ? _("Redwork") : _("Redwork Underpath")) + " " + std::to_string(number));
    path->set("velunda:running_stitch_length_mm", running_length);
    path->set("velunda:path_type", visible ? "redwork-top" : "redwork-underpath");
    if (visible) path->set("velunda:bean_stitch_repeats", bean_repeats);
    group.append(std::move(path));
  };

  for (const auto& circuit : circuits) {
    if (circuit.empty()) continue;
    host::Element target = redwork_group;
    // Only with more than one circuit (empty ones counted) does each non-empty circuit get its own
    // "Connected Group"; a single circuit is written straight into the redwork group.
    if (circuits.size() > 1) {
      host::OwnedElement connected = document->create_element(SVG_GROUP_TAG);
      connected->set_id(generate_unique_id(redwork_group, "connected_group_"));
      connected->set_label(_("Connected Group"));
      target = redwork_group.append(std::move(connected));
    }
    std::string collected;
    bool previous_visible = false;
    for (const RedworkPass& pass : circuit) {
      std::string d = path_text(pass.line, transform);
      // A new path starts when combine is off, or when visibility changes and not everything is
      // combined. The collected path takes the visibility of its last pass.
      if (!combine || (!combine_all && pass.visible != previous_visible)) {
        if (!collected.empty()) {
          add_element(target, collected, previous_visible);
          ++number;
        }
        collected = d;
      } else {
        // Replacing the leading "M" with " L" continues the same subpath: "M 0,0 L 1,0" followed
        // by "M 1,0 L 2,0" becomes "M 0,0 L 1,0 L 1,0 L 2,0".
        if (!collected.empty()) d.replace(0, 1, " L");
        collected += d;
      }
      previous_visible = pass.visible;
    }
    // The path still being collected when the circuit ends is written here.
    if (!collected.empty()) {
      add_element(target, collected, previous_visible);
      ++number;
    }
  }

  if (!options.boolean("keep_originals")) {
    std::vector<host::Element> nodes;
    for (const Stroke* stroke : strokes) nodes.push_back(stroke->node);
    remove_original_elements(nodes);
  }
}

}  // namespace velunda
