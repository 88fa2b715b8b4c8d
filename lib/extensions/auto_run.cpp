/*
 * Collects the selected strokes that have some length, orders them by selection, and passes them
 * with the dialog's options to autorun(). The first stroke in that order carrying an
 * autoroute_start or autoroute_end command supplies the route's start or end point. With no
 * selection, or with no usable stroke, it prints a message and returns without changes.
 */
#include "extensions/auto_run.hpp"

#include <algorithm>
#include <iostream>

#include "elements/auto_route.hpp"
#include "elements/discovery.hpp"
#include "elements/stroke.hpp"
#include "i18n.hpp"

namespace velunda {

AutoRun::AutoRun() {
  arg_parser.add_boolean("break_up", true)
      .label("Add nodes at intersections")
      .description("Split the strokes where they cross so that the route can turn there.");
  arg_parser.add_boolean("preserve_order", false)
      .label("Preserve order of running stitches")
      .description("Sew the strokes in the order they were selected instead of choosing a shorter route.");
  arg_parser.add_boolean("trim", false)
      .label("Trim jump stitches")
      .description("Add a trim command where the route has to jump to the next stroke.");
  arg_parser.ignore("info");
}

void AutoRun::effect() {
  if (document->selection().empty()) {
    std::cerr << _("Please select one or more stroke elements.") << "\n";
    return;
  }
  get_elements();
  std::vector<const Stroke*> strokes;
  for (const auto& element : elements) {
    const auto* stroke = dynamic_cast<const Stroke*>(element.get());
    if (stroke == nullptr) continue;
    // A stroke without any length has nothing to route; it stays as it is.
    bool has_length = false;
    for (const auto& path : stroke->paths()) {
      // Length means two consecutive points that differ; a path of one point, or of repeated
      // identical points, has none.
      for (std::size_t i = 1; i < path.size() && !has_length; ++i) has_length = path[i] != path[i - 1];
    }
    if (has_length) strokes.push_back(stroke);
  }
  if (strokes.empty()) {
    std::cerr << _("Please select at least one stroke element.") << "\n";
    return;
  }
  // A preserved order is the order of selection; objects inside one selected
  // group keep their document order.
  const auto& selected = document->selection().elements();
  // A stroke's rank is the position of the first selected entry that is the stroke itself or one
  // of its ancestors. A stroke matched by no entry ranks after all of them.
  auto selection_rank = [&selected](const Stroke* stroke) {
    for (std::size_t i = 0; i < selected.size(); ++i) {
      if (selected[i] == stroke->node || selected[i].is_ancestor_of(stroke->node)) return i;
    }
    return selected.size();
  };
  // Sorting happens whatever preserve_order says; stable_sort keeps document order among strokes
  // sharing a rank.
  std::stable_sort(strokes.begin(), strokes.end(),
                   [&](const Stroke* a, const Stroke* b) { return selection_rank(a) < selection_rank(b); });
  AutoRunOptions routing;
  routing.break_up = options.boolean("break_up");
  routing.preserve_order = options.boolean("preserve_order");
  routing.trim = options.boolean("trim");
  for (const Stroke* stroke : strokes) {
    // Only the first command found is used; later strokes' commands of the same kind are ignored.
    if (!routing.start) {
      if (const Command* command = stroke->get_command("autoroute_start")) routing.start = command->target_point;
    }
    if (!routing.end) {
      if (const Command* command = stroke->get_command("autoroute_end")) routing.end = command->target_point;
    }
  }
  autorun(strokes, routing);
}

}  // namespace velunda
