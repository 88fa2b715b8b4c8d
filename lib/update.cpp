/*
 * Brings a document's program data up to VELUNDA_SVG_VERSION. update_velunda_document reads the
 * stored version, picks the nodes to migrate, and hands each one to update_element, which runs
 * update_to_1, update_to_2 and update_to_3 in turn for every version above the stored one. A
 * Migration value carries state across those calls: the nodes already deleted and the ids that
 * connectors point to. Legacy command symbols are replaced once for the whole document before any
 * node is migrated, and the version is written last. The update question is a process-wide
 * callback guarded by a mutex.
 */
#include "update.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <unordered_set>

#include "commands.hpp"
#include "geos/geometry.hpp"
#include "host/numbers.hpp"
#include "i18n.hpp"
#include "metadata.hpp"
#include "svg/flatten.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "svg/units.hpp"

namespace velunda {

namespace {

// Guards update_request, because set_update_request may be called while a load is asking.
std::mutex request_mutex;
UpdateRequest update_request;

bool ask_for_update() {
  // The callback is copied under the lock and called outside it, so a question that waits for the
  // user does not hold the lock; an empty callback answers false.
  UpdateRequest ask;
  {
    std::lock_guard lock(request_mutex);
    ask = update_request;
  }
  return ask ? ask() : false;
}

// Symbol ids of commands that were renamed, with their current names.
struct LegacySymbol {
  std::string_view old_id;
  std::string_view command;
};
// Matched by id prefix, first match wins, so a symbol with the id "velunda_fill_start_2" is also
// replaced by starting_point.
constexpr std::array<LegacySymbol, 7> LEGACY_SYMBOLS = {{
    {"velunda_fill_start", "starting_point"},
    {"velunda_fill_end", "ending_point"},
    {"velunda_satin_start", "autoroute_start"},
    {"velunda_run_start", "autoroute_start"},
    {"velunda_satin_end", "autoroute_end"},
    {"velunda_run_end", "autoroute_end"},
    {"velunda_ripple_target", "target_point"},
}};

constexpr std::string_view LEGACY_PREFIX = "embroider_";

// ------------------------------------------------------------ parameter texts

std::string stripped(std::string_view text) { return std::string(host::trim(text)); }

// The stripped attribute text; empty when missing.
std::string param(host::Element node, std::string_view name) {
  // A missing attribute reads as "", so an empty result cannot tell a missing attribute from a
  // blank one; has_param can.
  return stripped(node.get(VELUNDA_ATTRIBS.at(name), ""));
}
bool has_param(host::Element node, std::string_view name) { return node.has(VELUNDA_ATTRIBS.at(name)); }
void set_param(host::Element node, std::string_view name, std::string_view text) {
  node.set(VELUNDA_ATTRIBS.at(name), text);
}
void remove_param(host::Element node, std::string_view name) { node.remove_attribute(VELUNDA_ATTRIBS.at(name)); }

// The text is trimmed and lowercased first, so " Yes " and "TRUE" count; empty or any other text
// is false.
bool is_true(std::string_view text) {
  std::string lower = stripped(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == "yes" || lower == "y" || lower == "true" || lower == "t" || lower == "1";
}
bool param_is_true(host::Element node, std::string_view name) { return is_true(param(node, name)); }

std::optional<long long> as_integer(std::string_view text) {
  std::string s = stripped(text);
  // from_chars rejects a leading '+', so it is dropped first: "+2" gives 2, while "3px", "" and
  // "2.5" give nullopt because the whole text must parse.
  if (!s.empty() && s.front() == '+') s.erase(0, 1);
  long long value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Shortest text that reads back as the same number ("0.2", "1.5", "3").
std::string shortest(double value) {
  char buffer[32];
  // to_chars without a precision writes the shortest round-trip form, so 0.4 / 2 becomes "0.2";
  // the formatter is used only if the buffer is too small.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : host::format_number(value);
}

bool has_stroke(host::Element node) {
  auto stroke = node.specified_style().get("stroke");
  // A stroke that is blank or "none" counts as no stroke.
  return stroke && !stripped(*stroke).empty() && stripped(*stroke) != "none";
}

bool own_style_has_stroke(host::Element node) {
  auto stroke = node.cascaded_style().get("stroke");
  return stroke && !stripped(*stroke).empty() && stripped(*stroke) != "none";
}

bool is_embroiderable(host::Element node) {
  const std::string name = node.tag_name();
  return std::any_of(EMBROIDERABLE_TAGS.begin(), EMBROIDERABLE_TAGS.end(),
                     [&](const char* tag) { return tag_is(name, tag); });
}

bool has_velunda_data(host::Element svg) {
  bool found = false;
  svg.walk(
      [&](host::Element e) {
        // Returning false stops the walk, so the search ends at the first element in the program
        // namespace or the first velunda: or embroider_ attribute.
        if (found) return false;
        if (e.namespace_uri() == VELUNDA_NAMESPACE_URI) {
          found = true;
          return false;
        }
        for (const auto& [name, value] : e.attributes()) {
          if (name.starts_with("velunda:") || name.starts_with(LEGACY_PREFIX)) {
            found = true;
            return false;
          }
        }
        return true;
      },
      true);
  return found;
}

void set_document_version(host::Element svg) { VelundaMetadata(svg).set("velunda_svg_version", VELUNDA_SVG_VERSION); }

// ------------------------------------------------------------ the migration run

struct Migration {
  // Only the steps numbered above this are run.
  int from_version = 0;
  // Nodes deleted by the migration (old command groups), so that a node
  // list taken before never hands out a freed node.
  std::unordered_set<host::Element> removed;
  // Ids of objects that have starting or ending point commands.
  std::unordered_set<std::string> command_targets;
};

void mark_removed(Migration& run, host::Element subtree) {
  // Recorded so that nodes listed earlier are skipped by update_element, and connectors already
  // deleted are skipped by replace_start_end_commands.
  for (host::Element e : subtree.descendants(true)) run.removed.insert(e);
}

// ------------------------------------------------------------ step to version 1

void update_to_1(host::Element node) {
  bool found_legacy = false;
  for (const auto& [name, value] : node.attributes()) {
    if (!name.starts_with(LEGACY_PREFIX)) continue;
    found_legacy = true;
    // "embroider_ties" becomes "ties"; an unknown name is dropped without being copied, because
    // the old attribute is removed either way.
    const std::string param_name = name.substr(LEGACY_PREFIX.size());
    if (VELUNDA_ATTRIBS.contains(param_name)) set_param(node, param_name, stripped(value));
    node.remove_attribute(name);
  }

  // The boolean ties values become counts: "True" becomes "0" and "False" becomes "3".
  const std::string ties = param(node, "ties");
  if (ties == "True") set_param(node, "ties", "0");
  if (ties == "False") set_param(node, "ties", "3");

  if (auto method = as_integer(param(node, "fill_method"))) {
    static constexpr std::array<const char*, 4> FILL_METHODS = {"auto_fill", "contour_fill", "guided_fill",
                                                                "legacy_fill"};
    // Numeric methods 0 to 3 become names, so 2 becomes "guided_fill"; other numbers and names are
    // left as they are.
    if (*method >= 0 && *method < static_cast<long long>(FILL_METHODS.size())) {
      set_param(node, "fill_method", FILL_METHODS[static_cast<std::size_t>(*method)]);
    }
  }

  // Read untrimmed; "45,90" becomes "45 90".
  std::string underlay_angle = node.get(VELUNDA_ATTRIBS.at("fill_underlay_angle"), "");
  if (underlay_angle.find(',') != std::string::npos) {
    std::replace(underlay_angle.begin(), underlay_angle.end(), ',', ' ');
    set_param(node, "fill_underlay_angle", underlay_angle);
  }

  if (param_is_true(node, "e_stitch")) {
    remove_param(node, "e_stitch");
    set_param(node, "satin_method", "e_stitch");
  }

  if (param_is_true(node, "satin_column") || as_integer(param(node, "stroke_method")) == 1) {
    set_param(node, "reverse_rails", "none");
  }

  // Only elements that had embroider_ attributes get an explicit "False" underlay; newer elements
  // keep theirs unset.
  if (found_legacy && param(node, "fill_underlay").empty()) set_param(node, "fill_underlay", "False");

  if (!param_is_true(node, "satin_column") && param(node, "running_stitch_length_mm").empty()) {
    set_param(node, "running_stitch_length_mm", "1.5");
  }

  // Only stroked elements that are not connectors. manual_stitch is converted first, then numeric
  // methods, and only if no method is left does zigzag_stitch become the default (not for satin
  // columns or dashed strokes).
  if (has_stroke(node) && !node.has(CONNECTION_START)) {
    if (param_is_true(node, "manual_stitch")) {
      remove_param(node, "manual_stitch");
      set_param(node, "stroke_method", "manual_stitch");
    }
    if (auto method = as_integer(param(node, "stroke_method"))) {
      if (*method == 0) set_param(node, "stroke_method", "running_stitch");
      if (*method == 1) set_param(node, "stroke_method", "ripple_stitch");
    }
    if (param(node, "stroke_method").empty() && !has_param(node, "satin_column") &&
        !node.cascaded_style().has("stroke-dasharray")) {
      set_param(node, "stroke_method", "zigzag_stitch");
    }
    if (has_param(node, "grid_size")) {
      // An unreadable grid size is kept: there is nothing to convert.
      if (auto size = host::parse_number(param(node, "grid_size"))) {
        char text[64];
        // Pixels become millimetres with two decimals; the old attribute is removed only once the
        // new one is written.
        std::snprintf(text, sizeof text, "%.2f", *size / PIXELS_PER_MM);
        set_param(node, "grid_size_mm", text);
        remove_param(node, "grid_size");
      }
    }
  }
}

// ------------------------------------------------------------ step to version 2

void update_to_2(host::Element node) {
  // A stroked polyline becomes a manual stitch whatever stroke_method it had before.
  if (node.is(host::Tag::Polyline) && own_style_has_stroke(node)) set_param(node, "stroke_method", "manual_stitch");
}

// ------------------------------------------------------------ step to version 3

// Old symbol definitions give way to the current ones; their uses follow.
void replace_legacy_command_symbols(host::Element svg) {
  // Symbols are collected first and removed afterwards, so the descendants walk does not see nodes
  // being removed under it.
  struct Replacement {
    host::Element symbol;
    std::string old_id;
    std::string_view command;
  };
  std::vector<Replacement> replacements;
  for (host::Element e : svg.descendants()) {
    if (!e.is(host::Tag::Symbol)) continue;
    const std::string id = e.get("id", "");
    for (const LegacySymbol& legacy : LEGACY_SYMBOLS) {
      if (id.starts_with(legacy.old_id)) {
        replacements.push_back({e, id, legacy.command});
        break;
      }
    }
  }
  if (replacements.empty()) return;

  // Uses are listed once and then rewritten for every replacement: "#<old id>" becomes
  // "#velunda_<command>", matched on the exact id.
  std::vector<host::Element> uses;
  for (host::Element e : svg.descendants()) {
    if (e.is(host::Tag::Use)) uses.push_back(e);
  }
  for (const Replacement& r : replacements) {
    r.symbol.remove();
    ensure_symbol(svg, r.command);
    const std::string old_href = "#" + r.old_id;
    const std::string new_href = std::string("#velunda_") + std::string(r.command);
    for (host::Element use : uses) {
      if (use.get(XLINK_HREF) == old_href) use.set(XLINK_HREF, new_href);
    }
  }
}

// The object's outline in stitch coordinates, for placing connectors.
geos::Geometry outline(host::Element node) {
  std::vector<std::vector<geos::Coord>> lines;
  for (const auto& polyline : flatten_path(node.path(), get_node_transform(node))) {
    // A polyline needs two points to be a line, so shorter pieces are dropped.
    if (polyline.size() < 2) continue;
    std::vector<geos::Coord>& line = lines.emplace_back();
    for (const Point& p : polyline) line.push_back({p.x, p.y});
  }
  return geos::Geometry::multi_line_string(lines);
}

// Starting and ending points now sit where the connector touched the
// object rather than where the symbol was.
void replace_start_end_commands(host::Element node, Migration& run) {
  auto id = node.id();
  // Only objects that some connector names are examined, so find_commands is not run for every
  // element.
  if (!id || !run.command_targets.contains(*id)) return;
  std::optional<geos::Geometry> shape;
  for (const Command& command : find_commands(node)) {
    if (command.command != "starting_point" && command.command != "ending_point") continue;
    if (run.removed.contains(command.connector)) continue;
    host::Path path = apply_transforms(host::Path::parse_lenient(command.connector.get("d", "")), command.connector);
    std::vector<host::Vector2d> points = path.end_points();
    if (points.empty()) continue;
    // The end of the connector away from the symbol is the one that touches the object.
    const host::Vector2d touching = command.symbol_is_end ? points.front() : points.back();

    // The outline is built lazily, at most once per object.
    if (!shape) shape = outline(node);
    add_commands(node, *shape, {command.command}, Point{touching.x, touching.y});

    host::Element group = command.connector.parent();
    // The whole group goes only if it holds both the connector and the symbol use and does not
    // contain the object itself; otherwise only those two are removed.
    if (group && group.is(host::Tag::Group) && command.use.parent() == group && !group.is_ancestor_of(node)) {
      mark_removed(run, group);
      group.remove();
    } else {
      mark_removed(run, command.connector);
      mark_removed(run, command.use);
      command.connector.remove();
      command.use.remove();
    }
  }
}

void update_to_3(host::Element node, Migration& run) {
  // The zigzag compensation is halved into the stroke parameter, so "0.4" becomes "0.2"; "0" and
  // unreadable values add nothing, and the old value stays.
  if (param(node, "stroke_method") == "zigzag_stitch" && has_param(node, "pull_compensation_mm")) {
    const std::string compensation = param(node, "pull_compensation_mm");
    if (compensation != "0") {
      if (auto value = host::parse_number(compensation)) {
        set_param(node, "stroke_pull_compensation_mm", shortest(*value / 2));
      }
    }
  }
  if (param_is_true(node, "satin_column")) {
    set_param(node, "start_at_nearest_point", "False");
    set_param(node, "end_at_nearest_point", "False");
  }
  // The document's legacy symbols were replaced before the first element.
  replace_start_end_commands(node, run);
}

void update_element(host::Element node, Migration& run) {
  // From version 1, only cases 2 and 3 run; from version 0, all three run.
  if (run.removed.contains(node)) return;
  for (int version = run.from_version + 1; version <= VELUNDA_SVG_VERSION; ++version) {
    switch (version) {
      case 1:
        update_to_1(node);
        break;
      case 2:
        update_to_2(node);
        break;
      case 3:
        update_to_3(node, run);
        break;
      default:
        break;
    }
  }
}

void collect_command_targets(host::Element svg, Migration& run) {
  for (host::Element e : svg.descendants()) {
    for (const char* end : {CONNECTION_START, CONNECTION_END}) {
      // Only "#id" references are kept, without the '#': "#path12" adds "path12".
      auto reference = e.get(end);
      if (reference && reference->starts_with("#")) run.command_targets.insert(reference->substr(1));
    }
  }
}

bool inside_legacy_symbol(host::Element node) {
  for (host::Element ancestor : node.ancestors()) {
    if (!ancestor.is(host::Tag::Symbol)) continue;
    const std::string id = ancestor.get("id", "");
    for (const LegacySymbol& legacy : LEGACY_SYMBOLS) {
      if (id.starts_with(legacy.old_id)) return true;
    }
  }
  return false;
}

}  // namespace

void set_update_request(UpdateRequest ask) {
  // Replacing it with an empty function restores the "do not update" answer.
  std::lock_guard lock(request_mutex);
  update_request = std::move(ask);
}

int get_document_version(host::Element svg) {
  host::Element entry;
  svg.walk(
      [&](host::Element e) {
        if (entry) return false;
        if (e.local_name() == "velunda_svg_version") entry = e;
        // Returning false after a match stops the walk at the first entry.
        return !entry;
      },
      true);
  if (!entry) return 0;
  auto version = as_integer(entry.text().value_or(""));
  if (!version || *version < 0) return 0;
  // Capped so the value fits an int; "abc", "-1" and a missing entry all give 0.
  return static_cast<int>(std::min<long long>(*version, 1'000'000));
}

void update_velunda_document(host::Document& document, const std::optional<std::vector<host::Element>>& selection,
                             bool warn_unversioned) {
  register_velunda_namespace();
  host::Element svg = document.root();
  const int version = get_document_version(svg);
  if (version == VELUNDA_SVG_VERSION) return;

  // The warning goes to the error stream, and the document is then marked with the current version
  // without being migrated.
  if (version > VELUNDA_SVG_VERSION) {
    std::cerr << _("This document was created with a newer Version of Velunda. "
                   "It is possible that not everything works as expected.")
              << "\n\n"
              << _("Please update your installation of Velunda:") << " " << INSTALL_INSTRUCTIONS_URL << "\n";
    set_document_version(svg);
    return;
  }

  // Nothing to migrate: the version is recorded so the document is not checked again.
  if (!has_velunda_data(svg)) {
    set_document_version(svg);
    return;
  }

  Migration run;
  run.from_version = version;
  std::vector<host::Element> nodes;
  // A selection is filtered to embroiderable nodes outside legacy symbols. Without one, the whole
  // document is migrated only when it has a version, warnings are off, or the request agrees;
  // otherwise nodes stays empty and the current version is still written below.
  if (selection) {
    for (host::Element node : *selection) {
      // Drawings inside legacy symbols go away with their symbol.
      if (node && is_embroiderable(node) && !inside_legacy_symbol(node)) nodes.push_back(node);
    }
    // Symbols are replaced only if something is going to be migrated.
    if (!nodes.empty() && version < 3) replace_legacy_command_symbols(svg);
  } else if (version != 0 || !warn_unversioned || ask_for_update()) {
    // Replaced before the nodes are listed, so that none of them is freed.
    if (version < 3) replace_legacy_command_symbols(svg);
    for (host::Element node : svg.descendants()) {
      if (is_embroiderable(node)) nodes.push_back(node);
    }
  }
  // Only step 3 uses the targets; they are collected after the symbols are replaced.
  if (!nodes.empty() && version < 3) collect_command_targets(svg, run);
  for (host::Element node : nodes) update_element(node, run);
  set_document_version(svg);
}

}  // namespace velunda
