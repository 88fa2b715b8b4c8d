/*
 * Finds the elements of the chosen stitch types and has an external script select them in the
 * editor. The Switch tables pair each option with the stitch method it selects, so the constructor
 * registers options and the matchers test them from the same lists. matching_ids sends each
 * element to stroke_matches, satin_matches or fill_matches by its class, or to the clone switch.
 * effect finds the interpreter, joins the matching ids with commas and runs the bundled
 * dbus/select_elements script with them. Nothing is written back to the document.
 */
#include "extensions/select_elements.hpp"

#include <algorithm>
#include <iostream>
#include <unordered_set>

#include "elements/clone.hpp"
#include "elements/fill_stitch.hpp"
#include "elements/satin_column.hpp"
#include "elements/stroke.hpp"
#include "extensions/utils/inkscape.hpp"
#include "i18n.hpp"
#include "utils/paths.hpp"

namespace velunda {

namespace fs = std::filesystem;

namespace {

// The interpreter the editor ships for its own extension scripts.
#ifdef _WIN32
constexpr const char* DEFAULT_INTERPRETER = "C:\\Program Files\\Inkscape\\bin\\python.exe";
#else
// A bare name, which interpreter() looks up on the search path.
constexpr const char* DEFAULT_INTERPRETER = "python3";
#endif

// One checkbox: its option name, the stitch method value it selects and its label in the dialog.
struct Switch {
  const char* option;
  const char* method;
  const char* label;
};

constexpr Switch STROKE_SWITCHES[] = {
    {"select-ripples", "ripple_stitch", "Ripples"},
    {"select-zigzag", "zigzag_stitch", "Zig-zag stitch"},
    {"select-manual", "manual_stitch", "Manual stitch"},
};

constexpr Switch SATIN_SWITCHES[] = {
    {"select-satin", "satin_column", "Satin column"},
    {"select-e", "e_stitch", "\"E\" stitch"},
    {"select-s", "s_stitch", "\"S\" stitch"},
    {"select-satin-zigzag", "zigzag", "Zig-zag satin"},
};

constexpr Switch FILL_SWITCHES[] = {
    {"select-auto-fill", "auto_fill", "Auto fill"},
    {"select-contour-fill", "contour_fill", "Contour fill"},
    {"select-guided-fill", "guided_fill", "Guided fill"},
    {"select-meander-fill", "meander_fill", "Meander fill"},
    {"select-circular-fill", "circular_fill", "Circular fill"},
    {"select-linear-gradient-fill", "linear_gradient_fill", "Linear gradient fill"},
    {"select-tartan-fill", "tartan_fill", "Tartan fill"},
    {"select-legacy-fill", "legacy_fill", "Legacy fill"},
};

}  // namespace

// Every option goes on the "Stitch types" page except python-path, which goes on "Help". The
// stitch-type and info options are accepted but ignored.
SelectElements::SelectElements() {
  const std::string stitch_types = "Stitch types";
  arg_parser.add_boolean("select-running-stitch", false).label("Running stitch").page(stitch_types);
  arg_parser.add_string("running-stitch-condition", "all")
      .label("Running stitch made by")
      .page(stitch_types)
      .choices({{"all", "Any"},
                {"autorun-top", "Auto-run top stitching"},
                {"autorun-underpath", "Auto-run underpath"},
                {"autosatin-underpath", "Auto-satin underpath"}});
  // Compared as text against the element's velunda:bean_stitch_repeats, which counts as "0" when
  // absent, so "1" does not match "1.0".
  arg_parser.add_string("bean-stitch-repeats", "0")
      .label("Bean stitch repeats")
      .description("Only running stitches whose bean stitch repeats are exactly this text (\"0\" for none).")
      .page(stitch_types);
  for (const Switch& s : STROKE_SWITCHES) arg_parser.add_boolean(s.option, false).label(s.label).page(stitch_types);
  for (const Switch& s : SATIN_SWITCHES) arg_parser.add_boolean(s.option, false).label(s.label).page(stitch_types);
  arg_parser.add_string("satin-underlay", "all")
      .label("Satin underlay")
      .page(stitch_types)
      .choices({{"all", "Any"}, {"no", "None"}, {"center", "Center walk"}, {"contour", "Contour"}, {"zigzag", "Zig-zag"}});
  arg_parser.add_string("rung-count", "all")
      .label("Rungs")
      .page(stitch_types)
      .choices({{"all", "Any"}, {"zero", "No rungs"}, {"two", "Two rungs"}});
  for (const Switch& s : FILL_SWITCHES) arg_parser.add_boolean(s.option, false).label(s.label).page(stitch_types);
  arg_parser.add_string("fill-underlay", "all")
      .label("Fill underlay")
      .page(stitch_types)
      .choices({{"all", "Any"}, {"no", "None"}, {"yes", "With underlay"}});
  arg_parser.add_boolean("select-clone", false).label("Clones").page(stitch_types);
  arg_parser.add_string("python-path", "")
      .label("Python interpreter")
      .description("The full path of the Python interpreter that talks to Inkscape, when it is not found by "
                   "itself (for example /usr/bin/python3).")
      .page("Help");
  for (const char* ignored : {"stitch-type", "info"}) arg_parser.ignore(ignored);
}

// A running stitch matches only through select-running-stitch, after passing its condition and the
// exact bean-stitch text. The switch table holds no running_stitch entry, so otherwise it falls
// through to false. The condition "all" leaves passes true.
bool SelectElements::stroke_matches(const Stroke& stroke) const {
  const std::string method = stroke.stroke_method();
  if (method == "running_stitch" && options.boolean("select-running-stitch")) {
    const std::string condition = options.string("running-stitch-condition");
    // A missing id counts as empty, so in that case only path_type can pass the conditions.
    const std::string id = stroke.node.id().value_or("");
    const std::string path_type = stroke.node.get("velunda:path_type", "");
    bool passes = true;
    if (condition == "autorun-top") {
      passes = id.starts_with("autorun") || id.starts_with("redwork") || path_type == "redwork-top" ||
               path_type == "autorun-top";
    } else if (condition == "autorun-underpath") {
      passes = id.starts_with("underpath") || path_type == "redwork-underpath" || path_type == "autorun-underpath";
    } else if (condition == "autosatin-underpath") {
      passes = id.starts_with("autosatinrun") || path_type == "satin-underpath";
    }
    const std::string repeats = stroke.node.get("velunda:bean_stitch_repeats", "0");
    if (passes && repeats == options.string("bean-stitch-repeats")) return true;
  }
  return std::any_of(std::begin(STROKE_SWITCHES), std::end(STROKE_SWITCHES),
                     [&](const Switch& s) { return method == s.method && options.boolean(s.option); });
}

// The underlay and rung filters reject first; only then do the method switches decide, so with no
// satin switch on, nothing matches.
bool SelectElements::satin_matches(const SatinColumn& satin) const {
  const std::string underlay = options.string("satin-underlay");
  // "no" rejects a satin that has any of the three underlays.
  if (underlay == "no" && (satin.center_walk_underlay() || satin.contour_underlay() || satin.zigzag_underlay()))
    return false;
  if (underlay == "center" && !satin.center_walk_underlay()) return false;
  if (underlay == "contour" && !satin.contour_underlay()) return false;
  if (underlay == "zigzag" && !satin.zigzag_underlay()) return false;
  const std::string rungs = options.string("rung-count");
  const std::size_t subpaths = satin.csp().size();
  // Rungs are counted through subpaths: "zero" needs exactly 2 and "two" exactly 4, so a satin
  // with 3 subpaths passes only "all".
  if (rungs == "zero" && subpaths != 2) return false;
  if (rungs == "two" && subpaths != 4) return false;
  const std::string method = satin.satin_method();
  return std::any_of(std::begin(SATIN_SWITCHES), std::end(SATIN_SWITCHES),
                     [&](const Switch& s) { return method == s.method && options.boolean(s.option); });
}

// Same shape as satin_matches: the underlay filter first, then the fill method switches.
bool SelectElements::fill_matches(const FillStitch& fill) const {
  const std::string underlay = options.string("fill-underlay");
  if (underlay == "no" && fill.fill_underlay()) return false;
  if (underlay == "yes" && !fill.fill_underlay()) return false;
  const std::string method = fill.fill_method();
  return std::any_of(std::begin(FILL_SWITCHES), std::end(FILL_SWITCHES),
                     [&](const Switch& s) { return method == s.method && options.boolean(s.option); });
}

// Elements come from get_elements; if it fails, the list stays empty. Classes are tried in the
// order below and the first that fits decides; elements of any other class never match.
std::vector<std::string> SelectElements::matching_ids() {
  std::vector<std::string> ids;
  std::unordered_set<std::string> seen;
  if (!get_elements()) return ids;
  for (const ElementPtr& element : elements) {
    bool matches = false;
    if (const auto* stroke = dynamic_cast<const Stroke*>(element.get())) {
      matches = stroke_matches(*stroke);
    } else if (const auto* satin = dynamic_cast<const SatinColumn*>(element.get())) {
      matches = satin_matches(*satin);
    } else if (const auto* fill = dynamic_cast<const FillStitch*>(element.get())) {
      matches = fill_matches(*fill);
    } else if (dynamic_cast<const Clone*>(element.get())) {
      matches = options.boolean("select-clone");
    }
    if (!matches) continue;
    std::string id = element->node.get_id();
    // The set keeps each id once, at its first occurrence, so document order is kept.
    if (seen.insert(id).second) ids.push_back(std::move(id));
  }
  return ids;
}

// An empty option falls back to the default. A path naming an existing regular file is made
// absolute; anything else is looked up as a command name, and an empty path means not found. The
// error_code overloads report failures through error instead of throwing.
fs::path SelectElements::interpreter() const {
  std::string chosen = options.string("python-path");
  if (chosen.empty()) chosen = DEFAULT_INTERPRETER;
  std::error_code error;
  if (fs::is_regular_file(chosen, error)) return fs::absolute(chosen, error);
  // A bare name is looked up on the search path as a shell would.
  try {
    return which(chosen);
  } catch (const CommandNotFound&) {
    return {};
  }
}

// skip_output comes first, so every early return below also leaves the document alone.
void SelectElements::effect() {
  // The editor keeps its document, and the selection the script makes in
  // it, only when the command writes nothing back.
  skip_output();
  const fs::path python = interpreter();
  if (python.empty()) {
    std::cerr << _("Could not find the Python interpreter to talk to Inkscape. Please enter its full path in the "
                   "\"Help\" tab of this dialog (for example /usr/bin/python3).")
              << "\n";
    return;
  }
  const std::vector<std::string> ids = matching_ids();
  // When get_elements failed, nothing is run. When it succeeded but nothing matched, the script
  // still runs with an empty id list.
  if (elements.empty()) return;  // explained by get_elements
  std::string id_list;
  // Comma-joined, so ids a and b give "a,b".
  for (const std::string& id : ids) id_list += (id_list.empty() ? "" : ",") + id;

  const fs::path folder = get_bundled_dir("dbus");
  CallOptions call_options;
  call_options.working_directory = folder;
  try {
    // The interpreter runs the script by its path in the bundled dbus folder, which is also the
    // working directory, with the id list as its one argument.
    call(python.string(), {(folder / "select_elements").string(), id_list}, {}, call_options);
  } catch (const ProgramRunFailed& failure) {
    std::cerr << _("Could not select the elements in Inkscape.") << "\n" << failure.stderr_text;
    // A newline is added only when the script's error text lacks one at its end.
    if (!failure.stderr_text.empty() && failure.stderr_text.back() != '\n') std::cerr << "\n";
  } catch (const std::exception& failure) {
    // Any other failure is reported with its what() text.
    std::cerr << _("Could not select the elements in Inkscape.") << "\n" << failure.what() << "\n";
  }
}

}  // namespace velunda
