/*
 * Checks the selection for satin columns and for at most one start and one end routing command. It
 * then passes the usable satin columns and strokes, with the options, to auto_satin(). Each failed
 * check prints a message and returns without touching the document.
 */
#include "extensions/auto_satin.hpp"

#include <iostream>

#include "elements/auto_satin.hpp"
#include "elements/satin_column.hpp"
#include "elements/stroke.hpp"
#include "i18n.hpp"

namespace velunda {

AutoSatin::AutoSatin() {
  arg_parser.add_boolean("preserve_order", false)
      .label("Preserve order of satin columns")
      .description("Sew the satin columns in the order they were selected instead of choosing a shorter route.");
  arg_parser.add_boolean("keep_originals", false)
      .label("Keep original satin columns")
      .description("Leave the selected satin columns in the document, hidden, next to the routed result.");
  arg_parser.add_boolean("trim", false)
      .label("Trim jump stitches")
      .description("Add a trim command where the route has to jump to the next satin column.");
}

void AutoSatin::effect() {
  if (document->selection().empty()) {
    std::cerr << _("Please select one or more satin columns.") << "\n";
    return;
  }
  if (!get_elements()) return;
  bool any_satin = false;
  std::vector<const Command*> starts, ends;
  for (const auto& element : elements) {
    // This pass only learns whether a satin column is present; strokes alone are not enough to run
    // the command.
    if (!dynamic_cast<const SatinColumn*>(element.get())) continue;
    any_satin = true;
  }
  if (!any_satin) {
    std::cerr << _("Please select at least one satin column.") << "\n";
    return;
  }
  for (const auto& element : elements) {
    // Commands are gathered from every element, strokes included, so a start command on a stroke
    // counts against the limit of one.
    for (const Command* command : element->get_commands("autoroute_start")) starts.push_back(command);
    for (const Command* command : element->get_commands("autoroute_end")) ends.push_back(command);
  }
  if (starts.size() > 1 || ends.size() > 1) {
    std::cerr << _("Please ensure that at most one start and end command is attached to the selected satin "
                   "columns.")
              << "\n";
    return;
  }

  std::vector<const EmbroideryElement*> routed;
  // Satin columns need a centre line of at least two points, and strokes need at least one path of
  // two or more points. Other elements are dropped, and an empty result ends the command silently.
  for (const auto& element : elements) {
    if (const auto* satin = dynamic_cast<const SatinColumn*>(element.get())) {
      if (satin->center_line().size() >= 2) routed.push_back(satin);
    } else if (const auto* stroke = dynamic_cast<const Stroke*>(element.get())) {
      bool has_line = false;
      for (const auto& path : stroke->paths()) has_line = has_line || path.size() >= 2;
      if (has_line) routed.push_back(stroke);
    }
  }
  if (routed.empty()) return;

  AutoSatinOptions routing;
  routing.preserve_order = options.boolean("preserve_order");
  routing.keep_originals = options.boolean("keep_originals");
  routing.trim = options.boolean("trim");
  if (!starts.empty()) routing.start = starts.front()->target_point;
  if (!ends.empty()) routing.end = ends.front()->target_point;
  const auto& selected = document->selection().elements();
  // When the last selected object is a group with a parent, the result is placed right after that
  // group inside the same parent; otherwise parent and index stay unset.
  if (!selected.empty() && selected.back().is(host::Tag::Group) && selected.back().parent()) {
    routing.parent = selected.back().parent();
    routing.index = selected.back().index() + 1;
  }
  auto_satin(routed, routing);
}

}  // namespace velunda
