/*
 * Runs the tartan command. tartan_shapes collects the fill shapes to work on, descending into
 * plain groups and resolving generated tartan groups and their parts to the hidden source shape.
 * effect then opens the tartan editor, unless an option was given on the command line or no GUI
 * can start. Without the editor, settings come from the options or from the first shape's stored
 * VELUNDA_TARTAN JSON. Both paths write through apply_tartan, which stores that JSON on each shape
 * and then either has TartanSvgGroup generate SVG stripes or unwraps any tartan group and sets
 * tartan_fill parameters on the shape itself.
 */
#include "extensions/tartan.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "elements/discovery.hpp"
#include "elements/fill_method_tartan.hpp"
#include "elements/fill_stitch.hpp"
#include "exceptions.hpp"
#include "extensions/tartan_svg_group.hpp"
#include "gui/app.hpp"
#include "gui/colors.hpp"
#include "gui/split_simulator_window.hpp"
#include "gui/tartan/tartan_editor_model.hpp"
#include "gui/tartan/tartan_editor_panel.hpp"
#include "gui/warning_panel.hpp"
#include "gui/window_command.hpp"
#include "host/document.hpp"
#include "host/transform.hpp"
#include "i18n.hpp"
#include "metadata.hpp"
#include "svg/tags.hpp"
#include "tartan/palette.hpp"
#include "utils/string_utils.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

// Absent and empty attributes both count as no tartan.
bool has_tartan(host::Element node) {
  auto text = node.get(VELUNDA_TARTAN);
  return text && !text->empty();
}

// True when any element the node yields is a FillStitch.
bool is_filled_element(host::Element node) {
  for (const auto& element : node_to_elements(node)) {
    if (dynamic_cast<const FillStitch*>(element.get()) != nullptr) return true;
  }
  return false;
}

// The shape a tartan group was generated from: its first filled shape
// with tartan settings (hidden, as the group keeps it).
host::Element group_source(host::Element group) {
  for (host::Element child : group.children()) {
    if (!has_tartan(child) || !child.is_shape()) continue;
    // Fill defaults to black, so a shape without a fill counts as filled; "none" and empty are
    // skipped, and a group with no such child gives a null element.
    const std::string fill = child.specified_style().get("fill", "black");
    if (fill != "none" && !fill.empty()) return child;
  }
  return {};
}

// Resolves a node to the shape that holds its tartan, trying in turn the node itself, the node as
// a tartan group, and then its tartan-group ancestors. A stripe inside a generated group thus
// leads to the group's hidden source, and anything else resolves to itself.
host::Element tartan_outline(host::Element node) {
  if (has_tartan(node)) return node;
  if (is_tartan_group(node)) {
    if (host::Element source = group_source(node)) return source;
  }
  for (host::Element ancestor : node.ancestors()) {
    if (!is_tartan_group(ancestor)) continue;
    if (host::Element source = group_source(ancestor)) return source;
  }
  return node;
}

// Null when no element is a FillStitch.
const FillStitch* first_fill(const ElementList& elements) {
  for (const auto& element : elements) {
    if (const auto* fill = dynamic_cast<const FillStitch*>(element.get())) return fill;
  }
  return nullptr;
}

// Empty warp and weft together mean there is no stripe to stitch.
bool has_stripes(const TartanSettings& settings) {
  const auto [warp, weft] = get_tartan_stripes(settings);
  return !warp.empty() || !weft.empty();
}

// The whole style string is written back with display set to inline, which overrides a
// display:none.
void set_display_inline(host::Element node) {
  host::Style style = node.style();
  style.set("display", "inline");
  node.set("style", style.to_string());
}

}  // namespace

Tartan::Tartan() {
  // Options on the Customize and SVG Settings pages feed settings_from_options; those on
  // Embroidery Settings feed element_settings_from_options.
  const TartanSettings defaults = TartanSettings::editor_defaults();
  arg_parser.ignore("notebook");
  arg_parser.add_string("palette", defaults.palette)
      .label("Palette code")
      .description("Stripes as (#RRGGBB)width in mm, register letters with thread counts (K10 W4), or a "
                   "Threadcount text of The Scottish Register of Tartans. \"|\" separates warp and weft; a code "
                   "enclosed in \"...\" repeats instead of reflecting.")
      .page("Customize");
  // Read only when the palette code contains "Threadcount".
  arg_parser.add_decimal("tartan_thread", 0.2)
      .label("1 Tartan thread equals")
      .unit("mm")
      .range(0.01, 50)
      .precision(2)
      .description("Used only for Threadcount code (The Scottish Register of Tartans)")
      .page("Customize");
  arg_parser.add_boolean("symmetry", true)
      .label("Symmetrical / reflective sett")
      .description("Disabled: asymmetrical / repeating sett")
      .page("Customize");
  arg_parser.add_decimal("rotate", defaults.rotate).label("Rotate").range(-180, 180).precision(2).page("Customize");
  arg_parser.add_decimal("scale", defaults.scale).label("Scale").unit("%").range(0, 1000).precision(0).page("Customize");
  arg_parser.add_decimal("offset_x", defaults.offset_x).label("Offset X").unit("mm").range(0, 500).precision(2)
      .page("Customize");
  arg_parser.add_decimal("offset_y", defaults.offset_y).label("Offset Y").unit("mm").range(0, 500).precision(2)
      .page("Customize");
  arg_parser.add_decimal("min_stripe_width", defaults.min_stripe_width)
      .label("Minimum stripe width for fills")
      .unit("mm")
      .range(0, 100)
      .precision(2)
      .description("Stripes smaller than this will be stitched as a running stitch")
      .page("Customize");

  arg_parser.add_string("output", defaults.output)
      .label("Output")
      .choices({{"embroidery", "Embroidery Element"}, {"svg", "SVG Elements"}})
      .page("Embroidery Settings");
  arg_parser.add_decimal("tartan_angle", -45)
      .label("Angle of lines of stitches")
      .range(-90, 90)
      .precision(2)
      .description("Relative to the tartan stripe direction.")
      .page("Embroidery Settings");
  arg_parser.add_integer("rows_per_thread", 2)
      .label("Rows per tartan thread")
      .range(1, 50)
      .description("Consecutive rows of the same color")
      .page("Embroidery Settings");
  arg_parser.add_decimal("row_spacing_mm", 0.25)
      .label("Row spacing")
      .unit("mm")
      .range(0.01, 500)
      .precision(2)
      .page("Embroidery Settings");
  arg_parser.add_decimal("herringbone_width_mm", 0)
      .label("Herringbone width")
      .unit("mm")
      .range(0, 500)
      .precision(2)
      .page("Embroidery Settings");
  arg_parser.add_boolean("fill_underlay", true).label("Underlay").page("Embroidery Settings");
  arg_parser.add_string("bean_stitch_repeats", "0").label("Bean stitch repeats").page("Embroidery Settings");

  arg_parser.add_string("stitch_type", defaults.stitch_type)
      .label("Stitch type")
      .choices({{"legacy_fill", "Legacy Fill"}, {"auto_fill", "AutoFill"}})
      .page("SVG Settings");
  arg_parser.add_decimal("svg_row_spacing", defaults.row_spacing)
      .label("Row spacing")
      .unit("mm")
      .range(0.01, 500)
      .precision(2)
      .page("SVG Settings");
  arg_parser.add_decimal("angle_warp", defaults.angle_warp).label("Stitch angle (warp)").range(-90, 90)
      .precision(2).page("SVG Settings");
  arg_parser.add_decimal("angle_weft", defaults.angle_weft).label("Stitch angle (weft)").range(-90, 90)
      .precision(2).page("SVG Settings");
  arg_parser.add_integer("svg_bean_stitch_repeats", defaults.bean_stitch_repeats)
      .label("Bean stitch repeats")
      .range(0, 10)
      .page("SVG Settings");
}

TartanSettings Tartan::settings_from_options() const {
  // Starts from the editor defaults and overrides every field that has an option here.
  TartanSettings settings = TartanSettings::editor_defaults();
  settings.rotate = options.decimal("rotate");
  // Negative scale and minimum stripe width become 0. output is "svg" only for exactly that text
  // and stitch_type is "auto_fill" only for exactly that, with anything else falling back. Bean
  // repeats are clamped, so 15 becomes 10.
  settings.scale = std::max(0.0, options.decimal("scale"));
  settings.offset_x = options.decimal("offset_x");
  settings.offset_y = options.decimal("offset_y");
  settings.min_stripe_width = std::max(0.0, options.decimal("min_stripe_width"));
  settings.output = options.string("output") == "svg" ? "svg" : "embroidery";
  settings.stitch_type = options.string("stitch_type") == "auto_fill" ? "auto_fill" : "legacy_fill";
  settings.row_spacing = options.decimal("svg_row_spacing");
  settings.angle_warp = options.decimal("angle_warp");
  settings.angle_weft = options.decimal("angle_weft");
  settings.bean_stitch_repeats = static_cast<int>(std::clamp(options.integer("svg_bean_stitch_repeats"), 0LL, 10LL));

  Palette palette;
  // The thread unit is the register's; letter codes keep half a millimetre per thread.
  const std::string& code = options.string("palette");
  // The unit is set before update_from_code parses the code, and only for register codes with a
  // positive thread width.
  if (code.find("Threadcount") != std::string::npos && options.decimal("tartan_thread") > 0) {
    palette.tt_unit = options.decimal("tartan_thread");
  }
  palette.update_from_code(code);
  // Unknown colours are reported as a comma-separated list but do not stop the command.
  if (!palette.unknown_colors().empty()) {
    std::string names;
    for (const auto& name : palette.unknown_colors()) names += (names.empty() ? "" : ", ") + name;
    std::cerr << format_text(_("These tartan colors are unknown and were made hidden stripes: %s"), {names}) << "\n";
  }
  // A code that says how its sett repeats ("..." around it, or a register
  // text's "full sett") keeps that; otherwise the option decides.
  const bool code_sets_symmetry =
      code.find("...") != std::string::npos || code.find("full sett") != std::string::npos;
  if (!code_sets_symmetry) palette.update_symmetry(options.boolean("symmetry"));
  // Code, symmetry and equal_warp_weft are read back from the parsed palette rather than from the
  // options.
  settings.palette = palette.palette_code;
  settings.symmetry = palette.symmetry;
  settings.equal_warp_weft = palette.equal_warp_weft;
  return settings;
}

std::vector<host::Element> Tartan::tartan_shapes(const std::vector<host::Element>& selection) {
  std::vector<host::Element> shapes;
  // A stack walked in selection order. For a selection [A, G], with G a plain group of [B, C],
  // pending starts as [G, A] and A is taken first; G then pushes [C, B], so the result is A, B, C.
  // Tartan groups are not entered but resolved by tartan_outline.
  std::vector<host::Element> pending(selection.rbegin(), selection.rend());
  while (!pending.empty()) {
    host::Element node = pending.back();
    pending.pop_back();
    if (node.is(host::Tag::Group) && !is_tartan_group(node)) {
      std::vector<host::Element> children = node.child_list();
      pending.insert(pending.end(), children.rbegin(), children.rend());
      continue;
    }
    host::Element outline = tartan_outline(node);
    // Several nodes of one tartan group resolve to the same source, which is kept once.
    if (!outline || std::find(shapes.begin(), shapes.end(), outline) != shapes.end()) continue;
    // The source shape of a generated tartan is hidden in its group and so
    // no element of its own; it is still the outline to edit.
    if (is_filled_element(outline) || (has_tartan(outline) && is_tartan_group(outline.parent()))) {
      shapes.push_back(outline);
    }
  }
  return shapes;
}

// A shape inside a tartan group moves out in front of the group, with the group's transform folded
// into its own so it stays in place, and the group is removed together with its generated content.
// An empty combined transform drops the attribute.
void Tartan::restore_embroidery_element(host::Element shape) {
  host::Element group = shape.parent();
  if (is_tartan_group(group)) {
    const host::Transform outer = host::Transform::parse_lenient(group.get("transform", ""));
    const host::Transform own = host::Transform::parse_lenient(shape.get("transform", ""));
    const std::string combined = (outer * own).to_string();
    if (combined.empty()) {
      shape.remove_attribute("transform");
    } else {
      shape.set("transform", combined);
    }
    group.add_previous(shape);
    group.remove();
  }
  // Runs for every shape, so a source hidden by its group is shown again.
  set_display_inline(shape);
}

// Missing or empty velunda attributes keep the struct's defaults; fill_underlay comes from the
// first FillStitch and defaults to "True".
TartanElementSettings TartanElementSettings::of_shape(host::Element shape) {
  TartanElementSettings settings;
  auto read = [&shape](const char* name, std::string& value) {
    if (auto text = shape.get(std::string("velunda:") + name); text && !text->empty()) value = *text;
  };
  read("tartan_angle", settings.tartan_angle);
  read("rows_per_thread", settings.rows_per_thread);
  read("row_spacing_mm", settings.row_spacing_mm);
  read("herringbone_width_mm", settings.herringbone_width_mm);
  read("bean_stitch_repeats", settings.bean_stitch_repeats);
  const ElementList elements = node_to_elements(shape);
  if (const FillStitch* fill = first_fill(elements)) {
    settings.fill_underlay = fill->get_boolean_param("fill_underlay", true).value_or(true) ? "True" : "False";
  }
  return settings;
}

// Any declared option given on the command line counts, including the embroidery ones, and makes
// effect skip the editor.
bool Tartan::pattern_options_given() const {
  for (const auto& option : arg_parser.declared_options()) {
    if (options.given(option.name)) return true;
  }
  return false;
}

TartanElementSettings Tartan::element_settings_from_options() const {
  TartanElementSettings settings;
  settings.tartan_angle = shortest_number_text(options.decimal("tartan_angle"));
  // Clamped to 1..50, so 0 becomes 1.
  settings.rows_per_thread = std::to_string(std::clamp(options.integer("rows_per_thread"), 1LL, 50LL));
  settings.row_spacing_mm = shortest_number_text(options.decimal("row_spacing_mm"));
  settings.herringbone_width_mm = shortest_number_text(options.decimal("herringbone_width_mm"));
  settings.fill_underlay = options.boolean("fill_underlay") ? "True" : "False";
  // Passed on as text, as given.
  settings.bean_stitch_repeats = options.string("bean_stitch_repeats");
  return settings;
}

void Tartan::apply_tartan(const std::vector<host::Element>& shapes, const TartanSettings& settings,
                          const TartanElementSettings& element_settings) {
  // Serialised once, so every shape gets the same JSON.
  const std::string json = tartan_settings_to_json(settings);
  const TartanSvgGroup generator(settings);
  for (host::Element shape : shapes) {
    shape.set(VELUNDA_TARTAN, json);
    if (settings.output == "svg") {
      // SVG output drops the tartan fill method and lets the generator build the stripes from the
      // shape.
      shape.remove_attribute("velunda:fill_method");
      generator.generate(shape);
      continue;
    }
    // Embroidery output first unwraps any earlier SVG group and then writes the fill parameters on
    // the shape itself.
    restore_embroidery_element(shape);
    shape.set("velunda:fill_method", "tartan_fill");
    shape.set("velunda:tartan_angle", element_settings.tartan_angle);
    shape.set("velunda:rows_per_thread", element_settings.rows_per_thread);
    shape.set("velunda:row_spacing_mm", element_settings.row_spacing_mm);
    shape.set("velunda:herringbone_width_mm", element_settings.herringbone_width_mm);
    shape.set("velunda:fill_underlay", element_settings.fill_underlay);
    shape.set("velunda:bean_stitch_repeats", element_settings.bean_stitch_repeats);
  }
}

// Returns false only when the GUI cannot start, so that effect falls back to the window-less path;
// a cancelled window still returns true and changes nothing.
bool Tartan::run_editor(const std::vector<host::Element>& shapes) {
  try {
    gui::ensure_gui();
  } catch (const VelundaException&) {
    return false;
  }
  // The editor starts from the first shape's tartan and stitch settings, even when several shapes
  // are selected.
  const TartanEditorModel model(shapes.front().get(VELUNDA_TARTAN));
  const TartanElementSettings element_settings = TartanElementSettings::of_shape(shapes.front());

  // The preview sews copies of the outlines with the first shape's stitch
  // settings; the document is written only on Apply.
  std::vector<geos::Geometry> outlines;
  TartanFillParams fill;
  bool have_params = false;
  // Every FillStitch of every shape joins the preview. Fill params come from the first one that
  // reads without error, and have_params stays false when none does.
  for (host::Element shape : shapes) {
    const ElementList elements = node_to_elements(shape);
    for (const auto& element : elements) {
      const auto* filled = dynamic_cast<const FillStitch*>(element.get());
      if (filled == nullptr) continue;
      try {
        outlines.push_back(filled->shape());
        if (!have_params) fill = tartan_fill_params(*filled);
        have_params = true;
      } catch (const VelundaException&) {
        // A shape that cannot be read is left out of the preview; Apply still writes it.
      }
    }
  }
  // The window background follows the page colour, or white when that cannot be converted.
  const std::string page_color = get_pagecolor(document->named_view());

  gui::WindowOutcome outcome;
  gui::SplitSimulatorWindow* window = nullptr;
  gui::TartanEditorPanel* panel = nullptr;
  gui::run_window_command(
      *this,
      [&]() -> wxTopLevelWindow* {
        const wxColour background = gui::to_wx_colour(page_color, *wxWHITE);
        window = new gui::SplitSimulatorWindow(
            nullptr, _("Velunda Tartan"),
            [&](wxWindow* parent, gui::SimulatorPanel* simulator) -> wxWindow* {
              panel = new gui::TartanEditorPanel(
                  parent, simulator, model, std::move(outlines), fill,
                  [&] {
                    const TartanSettings& settings = panel->model().settings();
                    // Apply without any stripe shows the warning in the window and writes nothing,
                    // leaving the window open.
                    if (!has_stripes(settings)) {
                      panel->warning_panel()->set_warning_text(
                          _("This tartan code has no stripe to stitch. Please check the code, the stripe widths, the "
                            "scale and the minimum stripe width."));
                      panel->warning_panel()->Show();
                      panel->Layout();
                      return;
                    }
                    // Starts from the first shape's stored settings; the panel's fill parameters
                    // replace angle, rows, spacing and herringbone only when the preview had them.
                    TartanElementSettings edited = element_settings;
                    // Millimetres back from user units, without the conversion's last-digit noise.
                    auto mm = [](double user_units) { return std::round(user_units / PIXELS_PER_MM * 1e6) / 1e6; };
                    if (have_params) {
                      const TartanFillParams params = panel->fill_params();
                      edited.tartan_angle = shortest_number_text(params.tartan_angle);
                      edited.rows_per_thread = std::to_string(params.rows_per_thread);
                      edited.row_spacing_mm = shortest_number_text(mm(params.row_spacing));
                      edited.herringbone_width_mm = shortest_number_text(mm(params.herringbone_width));
                    }
                    edited.fill_underlay = panel->element_choices().fill_underlay ? "True" : "False";
                    edited.bean_stitch_repeats = panel->element_choices().bean_stitch_repeats;
                    apply_tartan(shapes, settings, edited);
                    // The document is written before the window is told about the apply.
                    window->apply();
                  },
                  [&] { window->cancel(); },
                  gui::TartanElementChoices{element_settings.fill_underlay == "True",
                                            element_settings.bean_stitch_repeats});
              return panel;
            },
            1.0, background);
        // Ctrl+Enter applies from anywhere in the window.
        window->Bind(wxEVT_CHAR_HOOK, [&panel](wxKeyEvent& event) {
          const bool enter = event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER;
          // panel is set only inside the factory, so it is checked before use.
          if (enter && event.ControlDown() && panel != nullptr) {
            panel->apply();
            return;
          }
          // Other keys go on to the focused control.
          event.Skip();
        });
        window->Bind(wxEVT_DESTROY, [&outcome, &window](wxWindowDestroyEvent& event) {
          event.Skip();
          // Only the window's own destroy event records whether Apply was used.
          if (event.GetEventObject() == window) outcome.applied = window->applied();
        });
        return window;
      },
      outcome);
  return true;
}

void Tartan::effect() {
  // Copied into a vector because tartan_shapes takes one.
  std::vector<host::Element> selected(document->selection().begin(), document->selection().end());
  std::vector<host::Element> shapes = tartan_shapes(selected);
  // A selection without any fill shape ends here.
  if (shapes.empty()) {
    std::cerr << _("To create a tartan pattern please select at least one element with a fill color.") << "\n";
    skip_output();
    return;
  }
  const bool from_options = pattern_options_given();
  // With options given the editor is never opened; without them, only a GUI that cannot start
  // leads to the lines below.
  if (!from_options && run_editor(shapes)) return;

  // Without a window: the given options, or else the first shape's own tartan.
  const TartanSettings settings =
      from_options ? settings_from_options() : TartanEditorModel(shapes.front().get(VELUNDA_TARTAN)).settings();
  // The same stripe check as the editor's Apply, reported on stderr instead.
  if (!has_stripes(settings)) {
    std::cerr << _("This tartan code has no stripe to stitch. Please check the code, the stripe widths, the scale "
                   "and the minimum stripe width.")
              << "\n";
    skip_output();
    return;
  }
  apply_tartan(shapes, settings,
               from_options ? element_settings_from_options() : TartanElementSettings::of_shape(shapes.front()));
}

}  // namespace velunda
