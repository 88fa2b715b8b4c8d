/*
 * Collects facts about the selected elements for a read-only window. info_rows embroiders the
 * elements in selection order, giving each one the previous element's last stitch group and the
 * next element. From each result it derives size, stitch counts and the stitch-length range, and
 * it adds every group to one combined list. A plan built from that list gives the summary rows,
 * which are placed before the per-element rows.
 */
#include "extensions/element_info.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "elements/element.hpp"
#include "gui/message_window.hpp"
#include "gui/window_command.hpp"
#include "i18n.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

std::string two_decimals(double value) {
  char text[64];
  // For example 3.14159 becomes "3.14"; a 64-byte buffer holds any double written this way.
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string dimensions_text(const StitchPlan& plan) {
  const auto [width, height] = plan.dimensions_mm();
  return two_decimals(width) + " x " + two_decimals(height);
}

// The display name of the element's chosen method; empty when the chosen id
// is none of its methods.
std::string method_name(const EmbroideryElement& element, const std::string& parameter) {
  // The chosen id is read with the parameter's own default, so an element that never set it still
  // shows the default method's name.
  for (const Param& param : element.get_params()) {
    if (param.name != parameter) continue;
    const std::string chosen = element.get_param(parameter, param.default_value).value_or("");
    for (const ParamOption& option : param.combo_options) {
      if (option.id == chosen) return option.name;
    }
  }
  return {};
}

struct StitchLengths {
  std::vector<double> lengths;
  // Counts the stitches dropped for being no longer than the minimum length.
  std::size_t removed = 0;
};

StitchLengths stitch_lengths(const std::vector<StitchGroup>& groups, double min_stitch_len_mm) {
  StitchLengths result;
  for (const StitchGroup& group : groups) {
    if (group.stitches.empty()) continue;
    Point last = group.stitches.front().position();
    for (std::size_t i = 1; i < group.stitches.size(); ++i) {
      const Point next = group.stitches[i].position();
      const double length = last.distance(next) / PIXELS_PER_MM;
      // A dropped stitch does not move `last`, so the next length is measured from the last kept
      // point. With a minimum of 0.1 and points at 0, 0.05 and 0.3 mm on a line, 0.05 is dropped
      // and 0.3 is recorded.
      if (length > min_stitch_len_mm) {
        result.lengths.push_back(length);
        last = next;
      } else {
        ++result.removed;
      }
    }
  }
  return result;
}

std::size_t jumps_less_one(const StitchPlan& plan) {
  const std::size_t jumps = plan.num_jumps();
  // One fewer than the plan counts; a plan with no jumps gives 0 rather than wrapping the unsigned
  // value.
  return jumps > 0 ? jumps - 1 : 0;
}

}  // namespace

void ElementInfo::effect() {
  // Output is skipped before anything else, so no path through here writes the document back.
  skip_output();
  // get_elements(true) fills `elements`, which info_rows needs; an empty selection never gets that
  // far.
  if (document->selection().empty() || !get_elements(true)) {
    gui::show_abort_message(_("Please select at least one element."), std::string(gui::ELEMENT_INFO_URL));
    return;
  }
  const std::vector<gui::ListItem> rows = info_rows();
  gui::WindowOutcome outcome;
  gui::run_window_command(*this, [&] { return new gui::ElementInfoWindow(nullptr, rows); }, outcome);
}

std::vector<gui::ListItem> ElementInfo::info_rows() {
  VelundaMetadata metadata = get_velunda_metadata();
  const double collapse = metadata.get<double>("collapse_len_mm", 3.0);
  const double min_stitch = metadata.get<double>("min_stitch_len_mm", 0.1);
  // The raw JSON value is shown, so the filter setting appears as stored rather than rounded to
  // two places.
  const std::string min_stitch_text = metadata.get("min_stitch_len_mm").value_or(nlohmann::json(0.1)).dump();

  std::vector<gui::ListItem> element_rows;
  std::vector<StitchGroup> all_groups;
  double overall_min = std::numeric_limits<double>::infinity();
  double overall_max = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    EmbroideryElement& element = *elements[i];
    // Embroidering depends on neighbours: the last group produced so far and the element after
    // this one.
    const StitchGroup* last = all_groups.empty() ? nullptr : &all_groups.back();
    const EmbroideryElement* next = i + 1 < elements.size() ? elements[i + 1].get() : nullptr;
    std::vector<StitchGroup> groups = element.embroider(last, next);
    const std::string label = element.node.label();
    gui::ListItem headline{label.empty() ? element.id() : label + " (" + element.id() + ")", "", std::nullopt, true};
    if (!groups.empty() && groups.front().color) headline.color = groups.front().color->rgb;
    element_rows.push_back(headline);
    const std::string type = element.type_name();
    element_rows.push_back({N_("Type"), type});
    if (type == "FillStitch") element_rows.push_back({N_("Fill Method"), method_name(element, "fill_method")});
    if (type == "SatinColumn") element_rows.push_back({N_("Satin Method"), method_name(element, "satin_method")});
    if (type == "Stroke") element_rows.push_back({N_("Stroke Method"), method_name(element, "stroke_method")});

    // An element with no groups gets an empty plan, so its dimensions row still has a value.
    StitchPlan plan = groups.empty() ? StitchPlan{} : stitch_groups_to_stitch_plan(groups, collapse, min_stitch);
    element_rows.push_back({N_("Dimensions (mm)"), dimensions_text(plan)});
    const StitchLengths lengths = stitch_lengths(groups, min_stitch);
    if (lengths.lengths.empty()) {
      element_rows.push_back({N_("Stitches"), "0", std::nullopt, false, true});
      element_rows.push_back({N_("Small stitches (removed)"), std::to_string(lengths.removed)});
      // With no kept stitches, the overall minimum becomes 0 for the whole selection.
      overall_min = std::min(overall_min, 0.0);
    } else {
      // Jumps are subtracted from the stitch count. With several groups, each group's unfiltered
      // stitch count follows, for example "118 (50, 70)".
      std::string stitches = std::to_string(plan.num_stitches() - plan.num_jumps());
      if (groups.size() > 1) {
        stitches += " (";
        for (std::size_t g = 0; g < groups.size(); ++g) {
          stitches += (g ? ", " : "") + std::to_string(groups[g].stitches.size());
        }
        stitches += ")";
      }
      const auto [shortest, longest] = std::minmax_element(lengths.lengths.begin(), lengths.lengths.end());
      element_rows.push_back({N_("Stitches"), stitches});
      element_rows.push_back({N_("Small stitches (removed)"), std::to_string(lengths.removed)});
      element_rows.push_back({N_("Jumps"), std::to_string(jumps_less_one(plan))});
      element_rows.push_back({N_("Max stitch length"), two_decimals(*longest)});
      element_rows.push_back({N_("Min stitch length"), two_decimals(*shortest)});
      element_rows.push_back({});
      overall_min = std::min(overall_min, *shortest);
      overall_max = std::max(overall_max, *longest);
    }
    // Groups are moved in only after this element's rows are built, so the next element sees this
    // one's last group.
    for (auto& group : groups) all_groups.push_back(std::move(group));
  }
  // With no element giving a finite minimum, it is reported as 0.
  if (!std::isfinite(overall_min)) overall_min = 0;

  StitchPlan plan = all_groups.empty() ? StitchPlan{} : stitch_groups_to_stitch_plan(all_groups, collapse, min_stitch);
  std::vector<gui::ListItem> rows = {
      {N_("All Selected Elements"), "", std::nullopt, true},
      {N_("Dimensions (mm)"), dimensions_text(plan)},
      {N_("Colors"), std::to_string(plan.num_colors())},
      {N_("Color Changes"), std::to_string(plan.num_color_blocks() > 0 ? plan.num_color_blocks() - 1 : 0)},
      {N_("Jumps"), std::to_string(jumps_less_one(plan))},
      {N_("Trims"), std::to_string(plan.num_trims())},
      {N_("Stops"), std::to_string(plan.num_stops())},
      {N_("Stitches"), std::to_string(plan.num_stitches() - plan.num_jumps())},
      {N_("Min stitch length"), two_decimals(overall_min)},
      {N_("Max stitch length"), two_decimals(overall_max)},
      {N_("Filter stitches smaller than (mm)"), min_stitch_text},
      {},
  };
  // The summary rows come first and each element's rows follow in selection order.
  rows.insert(rows.end(), element_rows.begin(), element_rows.end());
  return rows;
}

}  // namespace velunda
