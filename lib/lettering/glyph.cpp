// Turning the layers of a glyph file into Glyph objects: flattening the
// file's transforms, copying a layer with absolute coordinates, measuring
// it, moving it to its left edge and baseline, and finding its commands.
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "lettering/font_variant.hpp"
#include "lettering/unicode.hpp"
#include "svg/tags.hpp"
#include "utils/string_utils.hpp"

namespace velunda::lettering {

namespace {

// Bakes `t` into the path's d data, then drops the transform attribute either way; an identity
// transform skips the parse and rewrite, so the d text stays exactly as written.
void transform_path_data(host::Element path, const host::Transform& t) {
  if (!t.is_identity()) {
    const host::Path data = host::Path::parse_lenient(path.get("d", ""));
    path.set("d", data.transformed(t).to_string());
  }
  path.remove_attribute("transform");
}

// Maps only the use's anchor point through `t` and writes it back in shortest form, then drops the
// attribute; a missing x or y counts as 0, as does text strtod cannot read, so x 10, y 5 under
// translate(3, 4) become 13 and 9.
void transform_use_position(host::Element use, const host::Transform& t) {
  const double x = std::strtod(use.get("x", "0").c_str(), nullptr);
  const double y = std::strtod(use.get("y", "0").c_str(), nullptr);
  const host::Vector2d p = t.apply(x, y);
  use.set("x", shortest_number_text(p.x));
  use.set("y", shortest_number_text(p.y));
  use.remove_attribute("transform");
}

// Looks up the clip-path attribute's value as an id; a missing, empty or "none" value, an unknown
// id or a target that is not a clipPath gives an empty element, which callers test as false.
host::Element clip_of(host::Element node) {
  const auto clip = node.get("clip-path");
  if (!clip || clip->empty() || *clip == "none") return {};
  host::Element target = host::Document::of(node).get_element_by_id(*clip);
  return target && target.is(host::Tag::ClipPath) ? target : host::Element{};
}

}  // namespace

// Afterwards each path and use outside clip paths has its full transform in its coordinates and no
// transform attribute, the paths of a used clip carry the transform of the node using it, and
// groups simply lose theirs.
void flatten_transforms(host::Document& document) {
  std::vector<std::pair<host::Element, host::Transform>> clip_transforms;
  std::vector<host::Element> groups;
  // Shapes other than paths become paths so that their coordinates can
  // carry the transform like any path.
  for (host::Element node : document.root().descendants()) {
    const host::Tag tag = node.tag();
    if (node.is_shape() && tag != host::Tag::Path) {
      // Shapes under defs or symbol stay as they are; only drawn shapes become paths.
      bool in_defs = false;
      for (host::Element a : node.ancestors()) in_defs = in_defs || a.is(host::Tag::Defs) || a.is(host::Tag::Symbol);
      if (!in_defs) node.to_path_element();
    }
  }
  for (host::Element node : document.root().descendants()) {
    const host::Tag tag = node.tag();
    if (tag != host::Tag::Path && tag != host::Tag::Use && tag != host::Tag::Group) continue;
    bool inside_clip = false;
    // Clip contents are skipped here because they take the transform of the node that uses the
    // clip, not their own.
    for (host::Element a : node.ancestors()) inside_clip = inside_clip || a.is(host::Tag::ClipPath);
    if (inside_clip) continue;
    const host::Transform full = node.composed_transform();
    // Kept so that the clip's paths can follow the same full transform as the drawing they clip.
    if (host::Element clip = clip_of(node)) clip_transforms.emplace_back(clip, full);
    if (tag == host::Tag::Group) {
      groups.push_back(node);
    } else if (tag == host::Tag::Path) {
      transform_path_data(node, full);
    } else {
      transform_use_position(node, full);
    }
  }
  for (const auto& [clip, transform] : clip_transforms) {
    for (host::Element path : clip.descendants()) {
      if (path.is(host::Tag::Path)) transform_path_data(path, transform);
    }
  }
  // Group transforms go last: composed_transform of every later path and use still needs its
  // ancestors' transforms, so clearing them during the walk would lose them.
  for (host::Element group : groups) group.remove_attribute("transform");
}

// Gives no glyph when the label is empty after the prefix is stripped and NFKC is applied, or when
// no measurable path remains.
std::optional<Glyph> build_glyph(host::Element layer, double baseline, const host::Transform& to_user_units) {
  Glyph glyph;
  std::string label = layer.label();
  if (label.rfind(GLYPH_LAYER_PREFIX, 0) == 0) label.erase(0, GLYPH_LAYER_PREFIX.size());
  glyph.name = nfkc(label);
  if (glyph.name.empty()) return std::nullopt;
  glyph.baseline = baseline;

  // Clips are read from the source layer and keyed by node id so they can be matched in the copy;
  // a node without an id is not recorded.
  for (host::Element node : layer.descendants()) {
    if (host::Element clip = clip_of(node)) {
      if (auto id = node.id()) glyph.clips.emplace(*id, clip);
    }
  }

  // Everything below works on the copy, so the source layer keeps its coordinates; only the
  // recorded clip paths, which stay in the source document, are shifted.
  glyph.node = layer.copy();
  host::Element root = glyph.node.get();
  host::BoundingBox box;
  std::vector<host::Element> paths, uses;
  for (host::Element node : root.descendants()) {
    // Groups are skipped, so any transform they carry stays on the copy.
    if (node.is(host::Tag::Group)) continue;
    if (node.is(host::Tag::Path)) {
      transform_path_data(node, to_user_units);
      paths.push_back(node);
      // Connector paths (those with CONNECTION_END) don't count towards the box, so a command line
      // cannot widen the glyph.
      if (!node.has(CONNECTION_END)) box |= host::Path::parse_lenient(node.get("d", "")).bounding_box();
    } else if (node.is(host::Tag::Use)) {
      transform_use_position(node, to_user_units);
      uses.push_back(node);
    } else {
      node.remove_attribute("transform");
    }
  }
  // Paths spanning x 12 to 40 give min_x 12 and width 28.
  if (box.empty()) return std::nullopt;
  glyph.min_x = box.left();
  glyph.width = box.right() - box.left();

  // Puts the left edge at x 0 and the baseline at y 0: with min_x 12 and baseline 80, a point (15,
  // 70) becomes (3, -10), so ink above the baseline has negative y.
  const host::Transform to_origin = host::Transform::translate(-glyph.min_x, -glyph.baseline);
  for (host::Element path : paths) transform_path_data(path, to_origin);
  for (host::Element use : uses) transform_use_position(use, to_origin);
  for (const auto& [id, clip] : glyph.clips) {
    // The clip children get the same shift in front of their own transform, since their
    // coordinates were not rewritten above.
    for (host::Element child : clip.children()) child.set_transform(to_origin * child.transform());
  }

  // Connectors indexed by their start reference ("#id"); with duplicate starts the first in
  // document order wins.
  std::unordered_map<std::string, host::Element> connectors_by_start;
  for (host::Element node : root.descendants()) {
    if (auto start = node.get(CONNECTION_START)) connectors_by_start.emplace(*start, node);
  }
  for (host::Element use : uses) {
    const std::string href = use.get(XLINK_HREF, use.get("href", ""));
    // Only uses whose reference starts with "#velunda_" count as command symbols.
    if (href.rfind("#velunda_", 0) != 0) continue;
    const auto use_id = use.id();
    if (!use_id) continue;
    const auto connector = connectors_by_start.find("#" + *use_id);
    if (connector == connectors_by_start.end()) continue;
    const auto connector_id = connector->second.id();
    std::string end = connector->second.get(CONNECTION_END, "");
    if (!end.empty() && end[0] == '#') end.erase(0, 1);
    if (!connector_id || end.empty()) continue;
    // Keyed by the target's id without '#': a connector starting at "#use3" and ending at "#path7"
    // adds (its id, "use3") under "path7".
    glyph.commands[end].emplace_back(*connector_id, *use_id);
  }
  return glyph;
}

}  // namespace velunda::lettering
