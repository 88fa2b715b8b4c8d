/*
 * Handles the program's start markers, which live in the style attribute as
 * "marker-start:url(#velunda-<kind>-marker)". Styles are compared with their blanks removed, and
 * marker definitions are copied on demand into the document's defs from a bundled marker.svg that
 * is loaded once per process. get_marker_elements takes the children of a node's parent that carry
 * a marker, as listed by DocumentIndex, and turns those of one kind into fill shapes, stroke line
 * strings or satin elements. get_marker_elements_cache_key_data turns that same result into text
 * for the stitch cache key.
 */
#include "marker.hpp"

#include <mutex>

#include "document_index.hpp"
#include "elements/element_types.hpp"
#include "elements/placeholders.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"
#include "utils/paths.hpp"

namespace velunda {

namespace {

std::string marker_id(const std::string& kind) { return "velunda-" + kind + "-marker"; }

// The text stops right after the id, so it is a prefix of the compacted reference, e.g. of
// "marker-start:url(#velunda-pattern-marker)".
std::string marker_start_text(const std::string& kind) { return "marker-start:url(#" + marker_id(kind); }

// Style text without blanks, so "marker-start: url(...)" matches too.
std::string compact_style(host::Element node) {
  std::string style = node.get("style", "");
  std::string out;
  out.reserve(style.size());
  for (char c : style) {
    // Only space, tab and newline are dropped, so "marker-start: url(#velunda-pattern-marker)"
    // compacts to "marker-start:url(#velunda-pattern-marker)"; the result is used only for
    // searching.
    if (c != ' ' && c != '\t' && c != '\n') out += c;
  }
  return out;
}

bool carries(host::Element node, const std::string& kind) {
  return compact_style(node).find(marker_start_text(kind)) != std::string::npos;
}

const host::Document& marker_definitions() {
  // call_once loads the file a single time even with concurrent callers, and the namespace is
  // registered before parsing; every later call returns that same document.
  static std::once_flag once;
  static std::unique_ptr<host::Document> doc;
  std::call_once(once, [] {
    register_velunda_namespace();
    doc = host::Document::load_file(get_bundled_dir("symbols") / "marker.svg");
  });
  return *doc;
}

bool is_embroiderable(host::Element node) {
  std::string tag = node.tag_name();
  for (const char* t : EMBROIDERABLE_TAGS) {
    if (tag == t) return true;
  }
  return false;
}

}  // namespace

bool has_marker(host::Element node, const std::vector<std::string>& kinds) {
  std::string style = compact_style(node);
  // Every velunda start marker contains this prefix, so styles without it return at once, without
  // the search for each kind.
  if (style.find("marker-start:url(#velunda-") == std::string::npos) return false;
  for (const auto& kind : kinds) {
    if (style.find(marker_start_text(kind)) != std::string::npos) return true;
  }
  return false;
}

void ensure_marker(host::Element svg, const std::string& kind) {
  host::Document& doc = svg.document();
  std::string id = marker_id(kind);
  host::Element defs = doc.defs();
  // Only direct children of defs are checked by id; once a definition is there, later calls for
  // the same kind add nothing.
  for (host::Element child : defs.children()) {
    if (child.get("id", "") == id) return;
  }
  host::Element source = marker_definitions().get_element_by_id(id);
  // When the bundled file has no element with this id, nothing is inserted and no error is raised.
  if (!source) return;
  host::Element copy = defs.append(doc.import_element(source));
  // Only the imported copy is changed; the shared bundled document stays as loaded.
  copy.set("markerWidth", "0.1");
}

void set_marker(host::Element node, const std::string& position, const std::string& kind) {
  // The definition is ensured before the style points at it.
  ensure_marker(node.root(), kind);
  host::Style style = node.style();
  style.set("marker-" + position, "url(#" + marker_id(kind) + ")");
  node.set_style(style);
}

void ensure_marker_symbols(host::Element group) {
  // For each kind, matching descendants are collected first and restyled afterwards, so no style
  // is rewritten during the walk; the rewrite swaps whatever spacing the reference had for the
  // exact url(#id) form.
  for (const char* kind : MARKER) {
    std::vector<host::Element> found;
    for (host::Element e : group.descendants()) {
      if (carries(e, kind)) found.push_back(e);
    }
    // ensure_marker runs only for kinds actually in use, so unused definitions are never copied
    // in.
    if (found.empty()) continue;
    ensure_marker(group.root(), kind);
    for (host::Element e : found) {
      host::Style style = e.style();
      style.set("marker-start", "url(#" + marker_id(kind) + ")");
      e.set_style(style);
    }
  }
}

bool is_grouped_with_marker(host::Element node) {
  host::Element parent = node.parent();
  // With no parent, only the node itself is checked.
  if (!parent) return has_marker(node);
  auto index = DocumentIndex::of(node.document());
  for (host::Element child : index->marker_children(parent)) {
    if (has_marker(child)) return true;
  }
  return false;
}

MarkerElements get_marker_elements(host::Element node, const std::string& kind, bool get_fills, bool get_strokes,
                                   bool get_satins) {
  MarkerElements result;
  host::Element parent = node.parent();
  // Marker objects are only looked for among the children of a group; a root or a non-group parent
  // gives an empty result.
  if (!parent || !parent.is(host::Tag::Group)) return result;
  // Only the few children that carry a marker, not every sibling: this runs
  // for every element (its cache key asks too).
  auto index = DocumentIndex::of(node.document());
  for (host::Element candidate : index->marker_children(parent)) {
    if (!carries(candidate, kind) || !is_embroiderable(candidate)) continue;
    auto fill = candidate.style_value("fill");
    auto stroke = candidate.style_value("stroke");
    // A missing fill counts as filled, while a stroke must be given and not "none" or "None".
    bool has_fill = !fill || (*fill != "none" && *fill != "None");
    bool has_stroke = stroke && *stroke != "none" && *stroke != "None";
    if (get_fills && has_fill) {
      try {
        // The fill maker may be empty; any exception while building the shape drops only this
        // candidate's fill.
        if (const auto& make = element_types().fill) result.fill.push_back(make(candidate)->shape().clone());
      } catch (const std::exception&) {
      }
    }
    if (get_strokes && has_stroke) {
      MarkerObject element(candidate);
      std::vector<std::vector<geos::Coord>> lines;
      for (const auto& path : element.paths()) {
        // A subpath with fewer than two points cannot make a line and is skipped.
        if (path.size() < 2) continue;
        std::vector<geos::Coord> coords;
        for (const auto& p : path) coords.push_back({p.x, p.y});
        lines.push_back(std::move(coords));
      }
      try {
        result.stroke.push_back(geos::Geometry::multi_line_string(lines));
      } catch (const std::exception&) {
      }
    }
    if (get_satins && has_stroke && element_types().satin) {
      std::shared_ptr<EmbroideryElement> satin = element_types().satin(candidate);
      // Only satins whose path has exactly two subpaths are kept.
      if (satin && satin->path().size() == 2) result.satin.push_back(std::move(satin));
    }
  }
  return result;
}

std::vector<std::string> get_marker_elements_cache_key_data(host::Element node, const std::string& kind) {
  // All three kinds are always collected, whatever a later caller asks for, so the key covers
  // fills, strokes and satins.
  MarkerElements elements = get_marker_elements(node, kind, true, true, true);
  std::vector<std::string> data;
  for (const auto& g : elements.fill) data.push_back(g.to_wkt());
  for (const auto& g : elements.stroke) data.push_back(g.to_wkt());
  for (const auto& satin : elements.satin) {
    std::string text;
    for (const auto& sub : satin->path()) {
      for (const auto& n : sub) {
        // Each node adds its in-handle, point and out-handle as "x,y ", each number written by
        // std::to_string with six decimals; "|" ends each subpath.
        for (const auto& v : {n.handle_in, n.point, n.handle_out}) {
          text += std::to_string(v.x) + "," + std::to_string(v.y) + " ";
        }
      }
      text += "|";
    }
    data.push_back(text);
  }
  return data;
}

}  // namespace velunda
