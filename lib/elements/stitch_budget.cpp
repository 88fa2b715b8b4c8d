/*
 * Estimates stitch counts from sizes and parameters and stops an element or the whole command when
 * an estimate or a running total passes the limits in stitch_limits. estimate_row_stitches and
 * estimate_line_stitches turn areas and lengths into counts. check_fill_budget grows a fill's area
 * by expand and pull compensation, adds its underlay layers and hands the sum to
 * check_element_budget with the parameter labels of whichever part is larger. PlanBudget adds up
 * the stitches actually produced as groups arrive, while minimum_stitches and
 * check_design_estimate give a cheap floor over all elements, and check_copies_budget scales a
 * finished count by a copy count. NaN, negative or unusable inputs become 0 or infinity so that
 * comparisons against the limits still decide.
 */
#include "elements/stitch_budget.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "elements/element.hpp"
#include "elements/fill_stitch.hpp"
#include "elements/stroke.hpp"
#include "exceptions.hpp"
#include "i18n.hpp"
#include "stitches/stitch_limits.hpp"

namespace velunda {

namespace {

// Returned by the estimators for zero, negative or NaN spacings and lengths, so
// check_element_budget stops the element for them.
constexpr double UNBOUNDED = std::numeric_limits<double>::infinity();

std::string count_text(double count) {
  // Infinite, NaN or huge counts are shown as a word; anything smaller fits in long long and is
  // truncated, e.g. 1234.9 prints "1234".
  if (!std::isfinite(count) || count > 1e15) return _("countless");
  return std::to_string(static_cast<long long>(count));
}

// Quotes each label and joins them with ", ", e.g. {a, b} gives "a", "b" in quotes; an empty list
// gives an empty string.
std::string parameter_list(const std::vector<std::string>& parameters) {
  std::string text;
  for (const auto& parameter : parameters) {
    if (!text.empty()) text += ", ";
    text += "\"" + parameter + "\"";
  }
  return text;
}

}  // namespace

double estimate_row_stitches(double area, double height, double row_spacing, double stitch_length) {
  // Negated comparisons send NaN into these branches: a NaN or negative area or height counts as 0
  // stitches, not as unbounded.
  if (!(area >= 0.0) || !(height >= 0.0)) return 0.0;
  // Example of the formula below: area 100, height 10, spacing 0.5, length 4 gives 100 / 2 + 10 /
  // 0.5 = 50 + 20 = 70.
  if (!(row_spacing > 0.0) || !(stitch_length > 0.0) || !std::isfinite(area)) return UNBOUNDED;
  // Each row ends in a stitch of its own besides its full-length ones.
  return area / (row_spacing * stitch_length) + height / row_spacing;
}

// Example: length 10, stitch length 2.5, passes 3 gives (4 + 1) * 3 = 15; passes below 1,
// including 0 and negatives, count as one pass.
double estimate_line_stitches(double length, double stitch_length, double passes) {
  if (!(length >= 0.0)) return 0.0;
  // A NaN or infinite pass count is unbounded rather than reaching std::max.
  if (!(stitch_length > 0.0) || !std::isfinite(length) || !std::isfinite(passes)) return UNBOUNDED;
  return (length / stitch_length + 1.0) * std::max(passes, 1.0);
}

void check_element_budget(const EmbroideryElement& element, double estimate,
                          const std::vector<std::string>& parameters) {
  // Only an estimate strictly above the limit stops the element; a NaN estimate passes.
  if (!(estimate > static_cast<double>(MAX_STITCHES_PER_ELEMENT))) return;
  // With no parameter labels the message falls back to a generic hint instead of an empty list.
  element.fatal(format_text(_("This object would need about %s stitches, more than the %s that one object may have. "
                              "Please change %s or make the object smaller."),
                            {count_text(estimate), std::to_string(MAX_STITCHES_PER_ELEMENT),
                             parameters.empty() ? _("its stitch lengths, spacings or repeats")
                                                : parameter_list(parameters)}));
}

void check_fill_budget(const FillStitch& fill) {
  const geos::Geometry& shape = fill.shape();
  // An empty shape is not estimated or checked.
  if (shape.is_empty()) return;
  const geos::Bounds box = shape.bounds();
  // Pull compensation lengthens every row at both ends, by a length or by a
  // share of the row: the rows cover a grown shape.
  const auto [pull_start, pull_end] = fill.pull_compensation_px();
  const auto [pull_start_share, pull_end_share] = fill.pull_compensation_percent();
  // The larger of the two absolute pulls is applied on every side.
  const double pull = std::max(pull_start, pull_end);
  // A negative expand (a shrink) counts as zero, so the estimate never drops below the ungrown
  // shape.
  const double grow = std::max(fill.expand(), 0.0) + pull;
  // The bounding-box diagonal bounds the shape's extent in any direction, so it bounds the row
  // ends whatever the fill angle.
  const double diagonal = std::hypot(box.maxx - box.minx, box.maxy - box.miny) + 2.0 * grow;
  // Area of the shape grown by grow on all sides (area + perimeter * grow + pi * grow^2), then
  // widened by the percentage shares; e.g. a 10 by 10 square with grow 1 gives 100 + 40 + 3.14 =
  // 143.1, and shares of 0.1 and 0.1 make it 171.8.
  const double area = (shape.area() + shape.length() * grow + std::numbers::pi * grow * grow) *
                      (1.0 + pull_start_share + pull_end_share);
  // Circular and meander fills sew their rows as running stitch.
  const std::string method = fill.fill_method();
  const bool running = method == "circular_fill" || method == "meander_fill";
  const double top = estimate_row_stitches(area, diagonal, fill.row_spacing(),
                                           running ? fill.running_stitch_length() : fill.max_stitch_length());
  double underlay = 0.0;
  std::size_t layers = 0;
  // Each angle in fill_underlay_angle is one underlay layer over the ungrown area.
  if (fill.fill_underlay()) {
    layers = fill.fill_underlay_angle().size();
    underlay = static_cast<double>(layers) * estimate_row_stitches(shape.area(), diagonal,
                                                                   fill.fill_underlay_row_spacing(),
                                                                   fill.fill_underlay_max_stitch_length());
  }
  std::vector<std::string> parameters;
  // A tie names the top stitch parameters.
  if (top >= underlay) {
    parameters = {_("Spacing between rows") + " (row_spacing_mm)",
                  running ? _("Running stitch length") + " (running_stitch_length_mm)"
                          : _("Maximum fill stitch length") + " (max_stitch_length_mm)"};
    if (fill.expand() > 0.0) parameters.push_back(_("Expand") + " (expand_mm)");
    if (pull > 0.0) parameters.push_back(_("Pull compensation") + " (pull_compensation_mm)");
    if (pull_start_share + pull_end_share > 0.0) {
      parameters.push_back(_("Pull compensation percentage") + " (pull_compensation_percent)");
    }
  } else {
    parameters = {_("Row spacing") + " (fill_underlay_row_spacing_mm)",
                  _("Max stitch length") + " (fill_underlay_max_stitch_length_mm)"};
    // The angle list only matters when it adds layers, so it is named only with more than one.
    if (layers > 1) parameters.push_back(_("Fill angle") + " (fill_underlay_angle)");
  }
  check_element_budget(fill, top + underlay, parameters);
}

// The total persists across calls; the check runs after all of the element's groups are added, so
// the element named is the one that pushed the design past the limit.
void PlanBudget::add(const EmbroideryElement& element, const std::vector<StitchGroup>& groups) {
  for (const auto& group : groups) stitches_ += group.stitches.size();
  if (stitches_ <= MAX_STITCHES_PER_PLAN) return;
  element.fatal(format_text(_("With this object the design would have more than %s stitches, more than any "
                              "embroidery machine can sew. Please split the design into several files."),
                            {std::to_string(MAX_STITCHES_PER_PLAN)}));
}

// Anything that throws while reading the element makes it count as 0, so a broken element never
// stops the whole estimate.
double minimum_stitches(const EmbroideryElement& element) {
  try {
    if (const auto* fill = dynamic_cast<const FillStitch*>(&element)) {
      // Only the row fills have a count that follows from the area alone:
      // rows row_spacing apart of stitches at most max_stitch_length long.
      // Three quarters of that allows for insets and short rows.
      const std::string method = fill->fill_method();
      // Other fill methods contribute nothing to the floor.
      if (method != "auto_fill" && method != "legacy_fill") return 0.0;
      const double area = fill->shape().area();
      const double cell = fill->row_spacing() * fill->max_stitch_length();
      if (!(area > 0.0) || !(cell > 0.0) || !std::isfinite(area)) return 0.0;
      // Example: area 1000 with spacing 0.5 and length 4 gives a cell of 2 and 0.75 * 500 = 375
      // stitches.
      return 0.75 * area / cell;
    }
    if (const auto* stroke = dynamic_cast<const Stroke*>(&element)) {
      // A running stitch puts a needle point at least every running stitch
      // length (longer by the random jitter at most).
      if (stroke->stroke_method() != "running_stitch") return 0.0;
      // Sums the segment lengths of every path.
      double length = 0.0;
      for (const auto& path : stroke->paths())
        for (std::size_t i = 1; i < path.size(); ++i) length += path[i - 1].distance(path[i]);
      // Example: length 2.5 with jitter 0.1 gives 2.75; a path of 110 then gives 0.75 * 40 = 30
      // stitches.
      const double longest = stroke->running_stitch_length() *
                             (stroke->enable_random_stitch_length() ? 1.0 + stroke->random_stitch_length_jitter() : 1.0);
      if (!(longest > 0.0) || !std::isfinite(length)) return 0.0;
      return 0.75 * length / longest;
    }
  } catch (const VelundaException&) {
  } catch (const std::exception&) {
  }
  return 0.0;
}

void check_design_estimate(const std::vector<std::unique_ptr<EmbroideryElement>>& elements) {
  // biggest tracks the element with the largest positive estimate; a tie keeps the earlier one.
  double total = 0.0, largest = 0.0;
  const EmbroideryElement* biggest = nullptr;
  for (const auto& element : elements) {
    const double estimate = minimum_stitches(*element);
    if (!(estimate > 0.0)) continue;
    total += estimate;
    if (estimate > largest) largest = estimate, biggest = element.get();
  }
  // biggest is null only when no element had a positive estimate, and then total is 0 as well.
  if (!(total > static_cast<double>(MAX_STITCHES_PER_PLAN)) || !biggest) return;
  throw VelundaException(format_text(
      _("This design would need more than %s stitches, more than the %s that any embroidery machine can sew. "
        "Please split the design into several files, or use fewer stitches (larger spacings and stitch lengths). "
        "The object that needs the most is %s, with about %s stitches."),
      {count_text(total), std::to_string(MAX_STITCHES_PER_PLAN), biggest->display_name(), count_text(largest)}));
}

void check_copies_budget(std::size_t stitches, double copies, const std::string& option) {
  // copies may be fractional; e.g. 60000 stitches times 20 copies gives 1.2 million, compared
  // against the plan limit. A NaN total never throws.
  const double total = static_cast<double>(stitches) * copies;
  if (!(total > static_cast<double>(MAX_STITCHES_PER_PLAN))) return;
  throw UsageError(format_text(_("%s copies of this design would have about %s stitches, more than the %s that one "
                                 "design may have. Please reduce %s."),
                               {count_text(copies), count_text(total), std::to_string(MAX_STITCHES_PER_PLAN),
                                option}));
}

}  // namespace velunda
