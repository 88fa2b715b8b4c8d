/*
 * Turns selected satin columns into groups of coloured copies, either at once from hidden
 * command-line options or through a window with a live stitch preview. settings_from_options
 * decides which: an empty colour list means the window is opened. Both paths go through
 * update_satin_elements, which first removes the groups it made before and then builds one new
 * group per satin, so each preview render replaces the previous copies. In the window path, the
 * render, apply and cancel hooks share one list of groups through a shared pointer.
 */
#include "extensions/satin_multicolor.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iostream>
#include <set>

#include "elements/discovery.hpp"
#include "elements/satin_column.hpp"
#include "exceptions.hpp"
#include "gui/colors.hpp"
#include "gui/message_window.hpp"
#include "gui/satin_multicolor_window.hpp"
#include "gui/split_simulator_window.hpp"
#include "gui/window_command.hpp"
#include "i18n.hpp"
#include "metadata.hpp"
#include "threads/thread_color.hpp"
#include "utils/number_text.hpp"
#include "utils/string_utils.hpp"

namespace velunda {

namespace {

std::vector<std::string> comma_list(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // The condition uses <= so the text after the last comma is still read; an empty string makes
  // one pass that reads an empty item and stops.
  while (start <= text.size()) {
    // find returns npos when no comma is left, and min turns that into the end of the text.
    const std::size_t end = std::min(text.find(',', start), text.size());
    std::string item = text.substr(start, end - start);
    const auto first = item.find_first_not_of(" \t");
    // Trims spaces and tabs at both ends; an item of only blanks becomes empty and is dropped, so
    // "red, ,blue" gives two items.
    item = first == std::string::npos ? "" : item.substr(first, item.find_last_not_of(" \t") - first + 1);
    if (!item.empty()) items.push_back(item);
    start = end + 1;
  }
  return items;
}

double percent(const std::string& option, const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // end must reach the terminating null, so trailing text such as "50%" is refused; 0 and 100
  // themselves are accepted.
  if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || value < 0 || value > 100) {
    throw UsageError(
        format_text(_("%s: \"%s\" is not a percentage from 0 to 100."), {option, text}));
  }
  return value;
}

void check_range(const std::string& option, double value, double maximum) {
  if (!std::isfinite(value) || value < 0 || value > maximum) {
    // The message names the option and prints the maximum through shortest_number_text.
    throw UsageError(format_text(_("%s: the value must be from 0 to %s."), {option, shortest_number_text(maximum)}));
  }
}

std::string html_colour(const ThreadColor& color) {
  std::string text = color.to_hex_str();
  // Hex text is lowered so colours parsed from options and taken from a satin are written the same
  // way into the settings.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

SatinMulticolor::SatinMulticolor() {
  // The dialog sets all of these; given on the command line they make the
  // copies without it.
  arg_parser.add_string("colors", "").hidden().description("The stripe colours in order, separated by commas.");
  arg_parser.add_boolean("equidistant", true).hidden();
  arg_parser.add_decimal("monochrome-width", 100).hidden();
  arg_parser.add_string("widths", "").hidden().description("Stripe widths in percent, when not equidistant.");
  arg_parser.add_string("margins", "").hidden().description("Right margins in percent, when not equidistant.");
  arg_parser.add_decimal("overflow-left", 0).hidden();
  arg_parser.add_decimal("overflow-right", 0).hidden();
  arg_parser.add_decimal("pull-compensation-mm", 0).hidden();
  arg_parser.add_string("random-seed", "").hidden();
  arg_parser.add_boolean("keep-original", true).hidden();
  arg_parser.add_boolean("adjust-underlay", false).hidden();
}

std::optional<SatinMulticolorSettings> SatinMulticolor::settings_from_options() const {
  const std::vector<std::string> colours = comma_list(options.string("colors"));
  // nullopt tells effect to open the window; a value made only of commas and blanks does the same.
  if (colours.empty()) return std::nullopt;
  SatinMulticolorSettings settings;
  for (const std::string& text : colours) {
    // A black colour is built first so the variable exists outside the try; a failed parse becomes
    // a UsageError that quotes the text.
    ThreadColor color(0.0, 0.0, 0.0);
    try {
      color = ThreadColor(text);
    } catch (const std::exception&) {
      throw UsageError(format_text(_("--colors: \"%s\" is not a colour."), {text}));
    }
    // Each stripe starts at width 100 and margin 0; the branch below replaces the widths, and
    // margins that are not given stay 0.
    settings.stripes.push_back({html_colour(color), 100, 0});
  }
  settings.equidistant = options.boolean("equidistant");
  settings.monochrome_width = options.decimal("monochrome-width");
  check_range("--monochrome-width", settings.monochrome_width, 100);
  settings.overflow_left = options.decimal("overflow-left");
  check_range("--overflow-left", settings.overflow_left, 100);
  settings.overflow_right = options.decimal("overflow-right");
  check_range("--overflow-right", settings.overflow_right, 100);
  settings.pull_compensation_mm = options.decimal("pull-compensation-mm");
  check_range("--pull-compensation-mm", settings.pull_compensation_mm, 100);
  settings.random_seed = options.string("random-seed");
  // An empty seed is replaced by the current time in seconds, so runs in different seconds get
  // different seeds.
  if (settings.random_seed.empty()) settings.random_seed = std::to_string(static_cast<long long>(std::time(nullptr)));
  settings.keep_original = options.boolean("keep-original");
  settings.adjust_underlay_per_color = options.boolean("adjust-underlay");
  if (settings.equidistant) {
    apply_equidistant_widths(settings);
  } else {
    const std::vector<std::string> widths = comma_list(options.string("widths"));
    const std::vector<std::string> margins = comma_list(options.string("margins"));
    // Widths must match the colours one for one; margins may be fewer, e.g. three colours with
    // "10,20" set the margins of the first two stripes only.
    if (widths.size() != settings.stripes.size()) {
      throw UsageError(_("--widths: give one width for each colour."));
    }
    if (margins.size() > settings.stripes.size()) {
      throw UsageError(_("--margins: give at most one margin for each colour."));
    }
    for (std::size_t i = 0; i < widths.size(); ++i) settings.stripes[i].width = percent("--widths", widths[i]);
    for (std::size_t i = 0; i < margins.size(); ++i) settings.stripes[i].margin = percent("--margins", margins[i]);
  }
  return settings;
}

void SatinMulticolor::update_satin_elements(const std::vector<host::Element>& satins,
                                            const SatinMulticolorSettings& settings,
                                            std::vector<host::Element>& groups) {
  // Groups already detached from the tree are skipped; the list is cleared either way, so it only
  // holds the groups of the latest call.
  for (host::Element group : groups) {
    if (group && group.parent()) group.remove();
  }
  groups.clear();
  for (host::Element node : satins) {
    // A satin that has left the tree (no parent) gets no copies.
    if (!node || !node.parent()) continue;
    SatinColumn satin(node);
    std::vector<host::OwnedElement> copies = make_multicolor_copies(satin, settings);
    // The group is created under the satin's parent and then placed directly after the satin, so
    // it sits next to its source in stacking order.
    host::Element group = node.parent().add_child("svg:g");
    node.add_next(group);
    group.set_unique_id("g");
    group.set_label(_("Multicolor Satin Group"));
    for (host::OwnedElement& copy : copies) {
      host::Element placed = group.append(std::move(copy));
      // Each copy gets a fresh id derived from its tag name, so it does not share an id with the
      // source.
      placed.set_unique_id(placed.local_name());
    }
    groups.push_back(group);
  }
}

std::optional<StitchPlan> SatinMulticolor::stitch_copies(const std::vector<host::Element>& groups,
                                                         double collapse_len_mm, double min_stitch_len_mm,
                                                         std::vector<std::string>& warnings) {
  std::vector<host::Element> nodes;
  for (host::Element group : groups) {
    // Only the direct children of each group are stitched, in group order and then child order.
    for (host::Element child : group.children()) nodes.push_back(child);
  }
  ElementList elements = nodes_to_elements(nodes);
  std::vector<StitchGroup> stitch_groups;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // Each element is embroidered with the previous stitch group and the next element, so each
    // copy sees its neighbours as it would in a full plan.
    const StitchGroup* last = stitch_groups.empty() ? nullptr : &stitch_groups.back();
    const EmbroideryElement* next = i + 1 < elements.size() ? elements[i + 1].get() : nullptr;
    try {
      elements[i]->validate();
      for (StitchGroup& group : elements[i]->embroider(last, next)) stitch_groups.push_back(std::move(group));
    } catch (const ExitThread&) {
      throw;
    } catch (const std::exception& e) {
      warnings.push_back(e.what());
    }
    // Checked after every element, so a stop request takes effect before the next copy is
    // stitched.
    check_stop_flag();
  }
  const bool any_stitch = std::any_of(stitch_groups.begin(), stitch_groups.end(),
                                      [](const StitchGroup& g) { return !g.stitches.empty(); });
  // No stitches at all yields nullopt rather than an empty plan.
  if (!any_stitch) return std::nullopt;
  return stitch_groups_to_stitch_plan(stitch_groups, collapse_len_mm, min_stitch_len_mm);
}

void SatinMulticolor::effect() {
  std::vector<host::Element> satins;
  std::optional<ThreadColor> first_colour;
  // Only satin columns are kept, each node once even when several elements come from it; the
  // colour of the first satin that has one seeds the window.
  if (get_elements(true)) {
    std::set<host::Element::Node> seen;
    for (const auto& element : elements) {
      if (const auto* satin = dynamic_cast<const SatinColumn*>(element.get())) {
        if (!seen.insert(satin->node.node()).second) continue;
        if (!first_colour && satin->color()) first_colour = *satin->color();
        satins.push_back(satin->node);
      }
    }
  }
  // The elements read the nodes that the copies are made from.
  elements.clear();
  if (satins.empty()) {
    gui::show_abort_message(_("Please select at least one satin column."), std::string(MULTICOLOR_SATIN_URL));
    skip_output();
    return;
  }

  // When options name colours, the copies are made once without a window, and a UsageError from a
  // bad option leaves this function.
  std::optional<SatinMulticolorSettings> given = settings_from_options();
  if (given) {
    std::vector<host::Element> groups;
    update_satin_elements(satins, *given, groups);
    if (!given->keep_original) {
      for (host::Element satin : satins) satin.remove();
    }
    return;
  }

  SatinMulticolorSettings initial;
  // The window opens with one full-width stripe in the first satin's colour, or black when no
  // satin had one.
  initial.random_seed = std::to_string(static_cast<long long>(std::time(nullptr)));
  initial.stripes.push_back({first_colour ? html_colour(*first_colour) : "#000000", 100, 0});
  apply_equidistant_widths(initial);

  VelundaMetadata metadata = get_velunda_metadata();
  // The 3.0 mm and 0.1 mm defaults apply when the document metadata lacks these keys.
  const double collapse_len_mm = metadata.get<double>("collapse_len_mm", 3.0);
  const double min_stitch_len_mm = metadata.get<double>("min_stitch_len_mm", 0.1);
  const std::string page_color = get_pagecolor(document->named_view());

  // Written by the preview worker and, once the worker is gone, by Apply.
  auto groups = std::make_shared<std::vector<host::Element>>();
  gui::MulticolorSatinHooks hooks;
  hooks.equalize = [](SatinMulticolorSettings& settings) { return apply_equidistant_widths(settings); };
  hooks.total_width = [](const SatinMulticolorSettings& settings) { return total_width(settings); };
  // Each render rebuilds the copies in the document before stitching them; the satins and lengths
  // are captured by value.
  hooks.render = [satins, groups, collapse_len_mm, min_stitch_len_mm](const SatinMulticolorSettings& settings,
                                                                      std::vector<std::string>& warnings) {
    update_satin_elements(satins, settings, *groups);
    return stitch_copies(*groups, collapse_len_mm, min_stitch_len_mm, warnings);
  };
  hooks.apply = [satins, groups](const SatinMulticolorSettings& settings) {
    update_satin_elements(satins, settings, *groups);
    if (!settings.keep_original) {
      for (host::Element satin : satins) satin.remove();
    }
  };
  // Cancel removes whatever copies the last render left, so a cancelled window leaves only the
  // originals.
  hooks.cancel = [groups] {
    for (host::Element group : *groups) {
      if (group && group.parent()) group.remove();
    }
    groups->clear();
  };

  gui::WindowOutcome outcome;
  gui::MulticolorSatinPanel* panel = nullptr;
  gui::run_window_command(
      *this,
      [&]() -> wxTopLevelWindow* {
        // The preview background follows the document's page colour, and white is used when that
        // colour cannot be converted.
        const wxColour background = gui::to_wx_colour(page_color, *wxWHITE);
        auto* window = new gui::SplitSimulatorWindow(
            nullptr, _("Velunda Multicolor Satin"),
            [&](wxWindow* parent, gui::SimulatorPanel* simulator) -> wxWindow* {
              panel = new gui::MulticolorSatinPanel(parent, simulator, initial, hooks);
              return panel;
            },
            1.0, background,
            [&panel] {
              if (panel != nullptr) panel->shutdown_preview();
            });
        window->Bind(wxEVT_DESTROY, [&outcome, window](wxWindowDestroyEvent& event) {
          event.Skip();
          // Only the destroy event of the window itself records whether Apply was used; Skip lets
          // the default handling continue.
          if (event.GetEventObject() == window) outcome.applied = window->applied();
        });
        return window;
      },
      outcome);
}

}  // namespace velunda
