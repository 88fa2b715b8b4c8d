/*
 * Turns selected strokes into satin columns drawn live by Inkscape's skeletal path effect.
 * lpe_satin_pattern_path scales a named rail profile to the chosen widths and repeat length, and
 * effect_element writes it as pattern data on an inkscape:path-effect element in the defs. effect
 * then adds a reference to that element to each path's inkscape:path-effect list. A satin that
 * already carries one of these effects has its reference swapped instead. With path-specific on,
 * each path gets its own effect, with the pattern mapped into the path's coordinates; otherwise
 * all paths share one effect per pattern name.
 */
#include "extensions/stroke_to_lpe_satin.hpp"

#include <algorithm>
#include <iostream>

#include "elements/placeholders.hpp"
#include "elements/satin_column.hpp"
#include "elements/stroke.hpp"
#include "i18n.hpp"
#include "svg/units.hpp"
#include "utils/string_utils.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

// Rows give name, rail profile, node types and whether the second rail is mirrored; their order is
// the order of the pattern choices. Only arch is unmirrored, so its rails stay a constant
// min_width apart.
constexpr LpeSatinPattern PATTERNS[] = {
    {"normal", "M 0,0 H 4 H 8", "cc", true},
    {"pearl", "M 0,0 C 0,0.22 0.18,0.4 0.4,0.4 0.62,0.4 0.8,0.22 0.8,0", "csc", true},
    {"diamond", "M 0,0 0.4,0.2 0.8,0", "ccc", true},
    {"triangle", "M 0,0 0.4,0.1 0.78,0.2 0.8,0", "cccc", true},
    {"square", "M 0,0 H 0.2 0.4 L 0.47,0.2 H 0.8 L 0.86,0", "ccccc", true},
    {"wave", "M 0,0 C 0.2,0.01 0.29,0.2 0.4,0.2 0.51,0.2 0.58,0.01 0.8,0", "cac", true},
    {"arch", "M 0,0.25 C 0,0.25 0.07,0.05 0.4,0.05 0.7,0.05 0.8,0.25 0.8,0.25", "czcczc", false},
};

// effect recognises its own entries in a path's effect list by this prefix, and every effect id it
// creates starts with it.
constexpr const char* EFFECT_PREFIX = "velunda-effect-";

// Splits on ';' and drops empty pieces: "a;;b;" gives {"a", "b"} and "" gives nothing. The <=
// keeps a last piece that has no trailing ';'.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t to = text.find(';', from);
    if (to == std::string::npos) to = text.size();
    if (to > from) out.push_back(text.substr(from, to - from));
    from = to + 1;
  }
  return out;
}

// Puts ';' only between items, so {"a", "b"} gives "a;b".
std::string join_list(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ";") + item;
  return out;
}

}  // namespace

// Exact, case-sensitive match. An unknown name gives nullptr; such names can arrive because the
// option takes open choices.
const LpeSatinPattern* find_lpe_satin_pattern(std::string_view name) {
  for (const auto& pattern : PATTERNS) {
    if (name == pattern.name) return &pattern;
  }
  return nullptr;
}

// Example with mm = 1, min 1.5, max 7 and the diamond profile: sx stretches the profile's width to
// one repeat length, and sy scales its height of 0.2 to (7 - 1.5) / 2 = 2.75, so rail1 runs from y
// 0 to 2.75. The mirror maps y to -y - 1.5, so rail2 runs from -1.5 to -4.25, and the rails are
// 1.5 apart at the ends and 7 apart at the peak. A flat profile keeps sy = 1, and the 0.1 width
// floor avoids dividing by zero.
std::string lpe_satin_pattern_path(const LpeSatinPattern& pattern, double min_width, double max_width, double length,
                                   double mm, bool rung) {
  host::Path profile = host::Path::parse(pattern.profile).transformed(host::Transform::scale(1 / mm, 1 / mm));
  const host::BoundingBox box = profile.bounding_box();
  const double sx = length / std::max(box.width(), 0.1);
  const double sy = box.height() == 0 ? 1.0 : (max_width - min_width) / (2 * box.height());
  host::Path rail1 = profile.transformed(host::Transform::scale(sx, sy));
  host::Path rail2 = pattern.mirrored ? rail1.transformed(host::Transform(1, 0, 0, -1, 0, -min_width))
                                      : rail1.transformed(host::Transform::translate(0, -min_width));
  std::string path = rail1.to_string() + " " + rail2.to_string();
  // The rung joins node 1 of both rails, offset by +0.1 and -0.2 in y, and is left out when either
  // rail has fewer than two nodes.
  if (rung) {
    const auto ends1 = rail1.end_points(), ends2 = rail2.end_points();
    if (ends1.size() > 1 && ends2.size() > 1) {
      path += " M " + shortest_number_text(ends1[1].x) + " " + shortest_number_text(ends1[1].y + 0.1) + " L " +
              shortest_number_text(ends2[1].x) + " " + shortest_number_text(ends2[1].y - 0.2);
    }
  }
  return path;
}

StrokeToLpeSatin::StrokeToLpeSatin() {
  std::vector<host::OptionChoice> choices;
  // The choices come from the table; open_choices also lets other names through, and effect
  // reports those as unknown.
  for (const auto& pattern : PATTERNS) choices.push_back({pattern.name, pattern.name});
  arg_parser.add_string("pattern", "normal")
      .label("Pattern")
      .choices(choices)
      .open_choices()
      .description("The cross-section profile of the rails.");
  arg_parser.add_decimal("min-width", 1.5)
      .label("Min width")
      .unit("mm")
      .range(0.5, 100)
      .precision(2)
      .description("The narrowest width of the satin.");
  arg_parser.add_decimal("max-width", 7.0)
      .label("Max width")
      .unit("mm")
      .range(0.5, 100)
      .precision(2)
      .description("The widest width of the satin.");
  arg_parser.add_decimal("length", 15.0)
      .label("Pattern length")
      .unit("mm")
      .range(0.1, 1000)
      .precision(2)
      .description("The length of one repeat of the pattern along the stroke.");
  arg_parser.add_boolean("stretched", false)
      .label("Stretched")
      .description("Stretch the repeats so that they fill the stroke exactly.");
  arg_parser.add_boolean("rungs", false).label("Add rungs").description("Add a rung to every repeat.");
  arg_parser.add_boolean("path-specific", true)
      .label("Path specific")
      .description("Give every path its own effect instead of one shared by all.");
  arg_parser.ignore("lpe_satin");
  arg_parser.ignore("options");
  arg_parser.ignore("info");
}

// Written as the effect's copytype each time effect_element runs, so a rerun with the other
// setting updates it.
std::string StrokeToLpeSatin::copy_type() const {
  return options.boolean("stretched") ? "repeated_stretched" : "repeated";
}

// An existing element with this id is reused, so a rerun updates it rather than adding another.
// All listed attributes are rewritten each time; pattern-nodetypes is set later by effect.
host::Element StrokeToLpeSatin::effect_element(const std::string& id, const std::string& pattern_path) {
  host::Element effect = document->get_element_by_id(id);
  if (!effect) {
    host::OwnedElement owned = document->create_element("inkscape:path-effect");
    owned->set_id(id);
    effect = document->defs().append(std::move(owned));
  }
  const std::pair<const char*, std::string> attributes[] = {
      {"effect", "skeletal"},         {"is_visible", "true"},       {"lpeversion", "1"},
      {"pattern", pattern_path},      {"copytype", copy_type()},   {"prop_scale", "1"},
      {"scale_y_rel", "false"},       {"spacing", "0"},             {"normal_offset", "0"},
      {"tang_offset", "0"},           {"prop_units", "false"},      {"vertical_pattern", "false"},
      {"hide_knot", "false"},         {"fuse_tolerance", "0.2"},
  };
  for (const auto& [name, value] : attributes) effect.set(name, value);
  return effect;
}

void StrokeToLpeSatin::effect() {
  // An empty selection prints a hint; a failing get_elements returns silently.
  if (document->selection().empty() || !get_elements()) {
    if (document->selection().empty()) std::cerr << _("Please select at least one stroke.") << "\n";
    return;
  }
  std::vector<EmbroideryElement*> targets;
  bool lost_path = false;
  // Only strokes and satin columns are worked on; an EmptyDObject matters only for the message
  // when nothing else qualifies.
  for (auto& element : elements) {
    if (dynamic_cast<Stroke*>(element.get()) || dynamic_cast<SatinColumn*>(element.get())) {
      targets.push_back(element.get());
    } else if (dynamic_cast<EmptyDObject*>(element.get())) {
      lost_path = true;
    }
  }
  if (targets.empty()) {
    std::cerr << (lost_path ? _("This element has lost its path information. Please move the element slightly back "
                                "and forth before you try again.")
                            : _("Please select at least one stroke to convert to a satin column."))
              << "\n";
    return;
  }
  const std::string pattern_name = options.string("pattern");
  const LpeSatinPattern* pattern = find_lpe_satin_pattern(pattern_name);
  if (!pattern) {
    std::cerr << _("Could not find the specified pattern.") << "\n";
    return;
  }
  // User units per millimetre, from the root viewBox scale: with a scale factor a of 2 it is half
  // of PIXELS_PER_MM.
  const double mm = PIXELS_PER_MM / get_viewbox_transform(document->root()).a;
  // The 0.5 mm floor also holds for command-line values below the declared range.
  const double min_width = std::max(options.decimal("min-width"), 0.5) * mm;
  const double max_width = std::max(options.decimal("max-width"), 0.5) * mm;
  const double length = options.decimal("length") * mm;
  const std::string pattern_path =
      lpe_satin_pattern_path(*pattern, min_width, max_width, length, mm, options.boolean("rungs"));
  const bool path_specific = options.boolean("path-specific");
  const std::string shared_id = EFFECT_PREFIX + pattern_name;
  // The shared effect is written once, before the loop; path-specific effects are written per path
  // below.
  if (!path_specific) effect_element(shared_id, pattern_path);

  for (EmbroideryElement* element : targets) {
    host::Element node = element->node;
    std::string effect_id = shared_id;
    if (path_specific) {
      // The id is the shared one plus the node's id, for example "velunda-effect-wave-path12"; the
      // satin branch relies on this suffix in its ends_with check.
      effect_id = shared_id + "-" + node.get_id();
      // The pattern is built in document units; the inverse of the node's composed transform gives
      // it the intended size in the path's own coordinates.
      host::Path mapped = host::Path::parse_lenient(pattern_path).transformed(node.composed_transform().inverse());
      effect_element(effect_id, mapped.to_string());
    }
    const std::string reference = "#" + effect_id;
    // Always present here, created either just above or before the loop.
    host::Element effect = document->get_element_by_id(effect_id);
    effect.set("pattern-nodetypes", pattern->node_types);

    if (dynamic_cast<SatinColumn*>(element)) {
      // A satin is converted only if its effect list already holds one of these effects; any other
      // satin column is reported and skipped.
      std::vector<std::string> effects = split_list(node.get("inkscape:path-effect", ""));
      auto old = std::find_if(effects.begin(), effects.end(),
                              [](const std::string& entry) { return entry.find(EFFECT_PREFIX) != std::string::npos; });
      if (old == effects.end()) {
        std::cerr << _("Cannot convert a satin column into a live path effect satin. Please select a stroke.") << "\n";
        continue;
      }
      // old_id drops the "#" and anything else in front of the prefix.
      const std::string old_id = old->substr(old->find(EFFECT_PREFIX));
      // A path-specific effect of this node that is being replaced is deleted, for example
      // "velunda-effect-pearl-path12" when switching to wave. A shared effect does not end with
      // the node id, so it is kept for the other paths.
      if (old_id != effect_id && old_id.ends_with(node.get_id())) {
        if (host::Element old_effect = document->get_element_by_id(old_id)) old_effect.remove();
      }
      *old = reference;
      // The entry was replaced in place, so any other effects keep their order in the list.
      node.set("inkscape:path-effect", join_list(effects));
      // d is dropped, leaving inkscape:original-d as the path's source.
      node.remove_attribute("d");
      continue;
    }

    // Other shapes become paths first so that there is d data to copy into inkscape:original-d.
    if (!node.is(host::Tag::Path)) node = node.to_path_element();
    // When the path already lists effects, the reference is appended and inkscape:original-d is
    // left untouched; otherwise the current d becomes inkscape:original-d.
    if (auto existing = node.get("inkscape:path-effect"); existing && !existing->empty()) {
      node.set("inkscape:path-effect", *existing + ";" + reference);
    } else {
      node.set("inkscape:path-effect", reference);
      node.set("inkscape:original-d", node.get("d", ""));
    }
    node.remove_attribute("d");
    // Marks the path as a satin column, the kind that the satin branch above handles on a later
    // run.
    node.set("velunda:satin_column", "true");
    host::Style style = node.style();
    style.set("stroke-width", "0.756");
    node.set_style(style);
  }
}

}  // namespace velunda
