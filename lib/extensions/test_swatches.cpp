/*
 * Builds test swatches. effect() gathers the selected elements, collects the parameter choices and
 * every parameter name they know, and gives a settings window a callback that runs
 * make_swatches(). make_swatches() first checks the settings and changes nothing if any check
 * fails. It then replaces each top-level selected node with a rows-by-columns grid of copies, each
 * copy carrying the parameter as a velunda: attribute whose value grows by the step. The three
 * choice lists are static, built once and shared; parameter_choices() joins them by element type,
 * and parameter_name() maps a chosen label or typed text back to a parameter id.
 */
#include "extensions/test_swatches.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

#include "elements/fill_stitch.hpp"
#include "elements/satin_column.hpp"
#include "elements/stroke.hpp"
#include "gui/window_command.hpp"
#include "i18n.hpp"
#include "svg/tags.hpp"
#include "utils/number_text.hpp"

namespace velunda {

namespace {

// True when the node's tag equals one of EMBROIDERABLE_TAGS; it picks which shapes inside a copied
// group get the parameter attribute.
bool is_embroiderable_shape(host::Element node) {
  const std::string tag = node.tag_name();
  return std::any_of(std::begin(EMBROIDERABLE_TAGS), std::end(EMBROIDERABLE_TAGS),
                     [&tag](const char* t) { return tag == t; });
}

// Accepts a letter or underscore first, then letters, digits, underscores or hyphens, e.g.
// "zigzag_spacing_mm"; an empty name or "2x" is refused. The check runs before "velunda:" is put
// in front, so the name alone decides what attribute is written.
bool is_parameter_name(const std::string& name) {
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; });
}

// Strips spaces, tabs, CR and LF from both ends; all-whitespace text gives an empty string, which
// make_swatches then reports as no parameter chosen.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// Ids are attribute names without the velunda: prefix; labels are what parameter_name() matches
// back to an id.
const std::vector<ParamOption>& TestSwatches::stroke_choices() {
  // A function-local static: built on the first call and returned by reference, so every caller
  // shares one list.
  static const std::vector<ParamOption> choices = {
      {"running_stitch_tolerance_mm", "Running Stitch Tolerance mm"},
      {"repeats", "Repeats"},
      {"running_stitch_length_mm", "Running Stitch Length mm"},
      {"bean_stitch_repeats", "Bean Stitch Repeats (Bean Stitch)"},
      {"exponent", "Exponent (Ripple)"},
      {"grid_size_mm", "Grid Size mm (Ripple)"},
      {"line_count", "Line Count (Ripple)"},
      {"min_line_dist_mm", "Minimum Line Distanse mm (Ripple)"},
      {"scale_end", "Scale End (Ripple)"},
      {"scale_start", "Scale Start (Ripple)"},
      {"skip_end", "Skip End (Ripple)"},
      {"skip_start", "Skip Start (Ripple)"},
      {"max_stitch_length_mm", "Maximum Stitch Length mm (Manual Stitch)"},
      {"pull_compensation_mm", "Pull Compensation mm (ZigZag)"},
      {"zigzag_spacing_mm", "Zigzag Spacing mm (Satin, Zigzag)"},
  };
  return choices;
}

const std::vector<ParamOption>& TestSwatches::fill_choices() {
  static const std::vector<ParamOption> choices = {
      {"running_stitch_length_mm", "Running Stitch Length mm"},
      {"running_stitch_tolerance_mm", "Running Stitch Tolerance mm"},
      {"max_stitch_length_mm", "Maximum Stitch Length mm (Auto Fill, Contour Fill, Guided Fill)"},
      {"angle", "Angle (Auto Fill)"},
      {"row_spacing_mm", "Row Spacing mm"},
      {"end_row_spacing_mm", "End Row Spacing mm"},
      {"expand_mm", "Expand mm"},
      {"repeats", "Repeats (Circular Fill, Meander Fill)"},
      {"bean_stitch_repeats", "Bean Stitch Repeats (Circular Fill, Meander Fill)"},
      {"meander_angle", "Meander Pattern: Angle (Meander Fill)"},
      {"meander_scale_percent", "Meander Pattern: Scale Percent (Meander Fill)"},
      {"smoothness_mm", "Smoothness mm (Contour Fill, Meander Fill)"},
      {"staggers", "Staggers (Auto Fill, Fuided Fill"},
      {"fill_underlay_angle", "Fill Underlay: Angle"},
      {"fill_underlay_inset_mm", "Fill Underlay: Inset mm"},
      {"fill_underlay_max_stitch_length_mm", "Fill Underlay: Maximum Stitch Length mm"},
      {"fill_underlay_row_spacing_mm", "Fill Underlay: Row Spacing mm"},
  };
  return choices;
}

const std::vector<ParamOption>& TestSwatches::satin_choices() {
  static const std::vector<ParamOption> choices = {
      {"zigzag_spacing_mm", "Zigzag Spacing mm"},
      {"random_zigzag_spacing_percent", "Random Zigzag Spacing percent"},
      {"pull_compensation_mm", "Pull Compensation mm"},
      {"pull_compensation_percent", "Pull Compensation percent"},
      {"random_width_decrease_percent", "Random Width Decrease percent"},
      {"random_width_increase_percent", "Random width Increase percent"},
      {"short_stitch_inset", "Short Stitch: Inset"},
      {"max_stitch_length_mm", "Maximum Stitch Length mm"},
      {"split_staggers", "Split Staggers"},
      {"short_stitch_distance_mm", "Short Stitch: Distance mm"},
      {"min_random_split_length_mm", "Minimum Random Split Length mm"},
      {"random_split_jitter_percent", "Random Split Jitter percent"},
      {"center_walk_underlay_position", "Center Walk Underlay: Position"},
      {"center_walk_underlay_repeats", "Center Walk Underlay: Repeats"},
      {"center_walk_underlay_stitch_length_mm", "center Walk Underlay: Stitch Length mm"},
      {"contour_underlay_inset_mm", "Contour Underlay: Inset mm"},
      {"contour_underlay_inset_percent", "Contour Underlay: Inset percent"},
      {"contour_underlay_stitch_length_mm", "Contour Underlay: Stitch Length mm"},
      {"zigzag_underlay_inset_mm", "Zigzag Underlay: Inset_mm"},
      {"zigzag_underlay_inset_percent", "Zigzag Underlay: Inset percent"},
      {"zigzag_underlay_max_stitch_length_mm", "ZigZag Underlay: Maximum Stitch Length mm"},
      {"zigzag_underlay_spacing_mm", "Zigzag Underlay: Spacing mm"},
  };
  return choices;
}

// Each type's list is appended at most once, because its flag is set on first use. The
// dynamic_cast chain tries FillStitch, then SatinColumn, then Stroke, so an element matching
// several classes counts under the first. With a satin selected before a fill, the result is the
// satin list followed by the fill list.
std::vector<ParamOption> TestSwatches::parameter_choices(const ElementList& elements) {
  std::vector<ParamOption> choices;
  bool fill = false, satin = false, stroke = false;
  auto append = [&choices](bool& done, const std::vector<ParamOption>& list) {
    if (done) return;
    done = true;
    choices.insert(choices.end(), list.begin(), list.end());
  };
  for (const auto& element : elements) {
    if (dynamic_cast<const FillStitch*>(element.get())) {
      append(fill, fill_choices());
    } else if (dynamic_cast<const SatinColumn*>(element.get())) {
      append(satin, satin_choices());
    } else if (dynamic_cast<const Stroke*>(element.get())) {
      append(stroke, stroke_choices());
    }
  }
  return choices;
}

// An exact label match wins, so "Repeats" gives "repeats"; label matching is done before trimming.
// Otherwise the text is a typed name: " velunda:angle " becomes "angle".
std::string TestSwatches::parameter_name(const std::string& text, const std::vector<ParamOption>& choices) {
  for (const ParamOption& choice : choices) {
    if (choice.name == text) return choice.id;
  }
  std::string name = trimmed(text);
  // rfind at position 0 only tests for a prefix; 8 is the length of "velunda:".
  if (name.rfind("velunda:", 0) == 0) name = name.substr(8);
  return name;
}

std::optional<std::string> TestSwatches::make_swatches(const std::vector<host::Element>& selected,
                                                       const gui::SwatchSettings& settings,
                                                       const std::vector<ParamOption>& choices,
                                                       const std::optional<std::vector<std::string>>& known) {
  // An object selected together with a group around it is copied with the
  // group (and removed with it).
  std::vector<host::Element> nodes;
  for (host::Element node : selected) {
    // Null nodes, nodes without a parent and repeats in the selection are skipped.
    if (!node || !node.parent() || std::find(nodes.begin(), nodes.end(), node) != nodes.end()) continue;
    const bool inside_other = std::any_of(selected.begin(), selected.end(),
                                          [&node](host::Element other) { return other && other.is_ancestor_of(node); });
    if (!inside_other) nodes.push_back(node);
  }
  // Every check runs before any copy is made, so a refusal leaves the document as it was.
  const std::string parameter = parameter_name(settings.parameter, choices);
  if (parameter.empty()) return _("Please choose the parameter to test.");
  if (!is_parameter_name(parameter) ||
      (known && std::find(known->begin(), known->end(), parameter) == known->end())) {
    return format_text(_("The selected objects have no parameter named \"%s\"."), {parameter});
  }
  if (settings.columns < 1 || settings.columns > 100 || settings.rows < 1 || settings.rows > 100) {
    return _("Columns and rows must each be between 1 and 100.");
  }
  // Counted in long long over the top-level nodes: 100 × 100 × 3 = 30000 is refused, while 50 × 50
  // for a single node is exactly 2500 and passes.
  const long long copies = static_cast<long long>(settings.columns) * settings.rows * static_cast<long long>(nodes.size());
  if (copies > MAX_SWATCH_COPIES) {
    return format_text(_("These settings would make %s copies; at most %s can be made at once. Please use fewer rows "
                         "or columns, or select fewer objects."),
                       {std::to_string(copies), std::to_string(MAX_SWATCH_COPIES)});
  }
  // A NaN or infinite spacing would reach every copy's translation, and a bad start or step every
  // value; NaN fails isfinite too.
  if (!std::isfinite(settings.start_value) || !std::isfinite(settings.step) || !std::isfinite(settings.spacing)) {
    return _("Please enter numbers for the start value, the step and the spacing.");
  }

  const std::string attribute = "velunda:" + parameter;
  // Each node's grid is laid out from its own bounding box: a copy is offset by
  // column·(width+spacing) and row·(height+spacing). With a 10-wide box and spacing 2, column 3
  // shifts by 36.
  for (host::Element node : nodes) {
    const host::BoundingBox box = node.bounding_box();
    const double width = box.width(), height = box.height();
    host::Element last = node;
    // index counts copies row by row across the whole grid, so with 4 columns the copy at row 1,
    // column 2 has index 6 and the value start + 6·step.
    int index = 0;
    for (int row = 0; row < settings.rows; ++row) {
      for (int column = 0; column < settings.columns; ++column, ++index) {
        // Each copy follows the one before, so the grid is sewn row by row.
        host::Element copy = node.duplicate();
        // The element add_next returns is used as the copy from here on and as the anchor for the
        // next one.
        copy = last.add_next(copy);
        last = copy;
        copy.set_transform(copy.transform() * host::Transform::translate(column * width + column * settings.spacing,
                                                                         row * height + row * settings.spacing));
        // v0 + k·d rather than a running sum, so 0.1 steps read 0.3, not
        // 0.30000000000000004.
        double value = settings.start_value + index * settings.step;
        // The product can still carry noise (0.1 × 3 is 0.30000000000000004); rounding to nine
        // decimals clears it, at the cost of any digits finer than 1e-9.
        value = std::round(value * 1e9) / 1e9;
        const std::string text = decimal_number_text(value);
        // For a group the attribute goes on each embroiderable descendant, not on the group
        // itself; other descendants are left as they are.
        if (copy.is(host::Tag::Group)) {
          for (host::Element shape : copy.descendants()) {
            if (is_embroiderable_shape(shape)) shape.set(attribute, text);
          }
        } else {
          copy.set(attribute, text);
        }
      }
    }
    // The original goes only after its whole grid exists, since the first copy is inserted after
    // it.
    node.remove();
  }
  // No message tells the window callback that the swatches were made.
  return std::nullopt;
}

// Two checks with the same message: an empty raw selection, then get_elements() returning false;
// both skip output.
void TestSwatches::effect() {
  const std::vector<host::Element> selected = document->selection().elements();
  if (selected.empty()) {
    std::cerr << _("Please select one or more elements.") << "\n";
    skip_output();
    return;
  }
  if (!get_elements()) {
    std::cerr << _("Please select one or more elements.") << "\n";
    skip_output();
    return;
  }
  const std::vector<ParamOption> choices = parameter_choices(elements);
  // known holds every parameter name the selected elements report plus every choice id, so
  // make_swatches accepts any of these and refuses other names.
  std::vector<std::string> known;
  for (const auto& element : elements) {
    for (const Param& param : element->get_params()) known.push_back(param.name);
  }
  for (const ParamOption& choice : choices) known.push_back(choice.id);
  // The elements read the nodes that the swatches replace.
  elements.clear();

  // outcome.applied is set only when a callback call returns no refusal.
  gui::WindowOutcome outcome;
  gui::run_window_command(
      *this,
      [&] {
        return new gui::TestSwatchesWindow(nullptr, choices, [&](const gui::SwatchSettings& settings) {
          // A refusal string goes back to the window as it is; only a successful make_swatches
          // marks the outcome applied.
          std::optional<std::string> refusal = make_swatches(selected, settings, choices, known);
          if (!refusal) outcome.applied = true;
          return refusal;
        });
      },
      outcome);
}

}  // namespace velunda
