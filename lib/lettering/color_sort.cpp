// Colour sorting of a rendered text: the objects of the whole text, of each
// line or of each word are regrouped by their colour sort index so that each
// colour is sewn in one go, keeping their places on the page.
#include <algorithm>
#include <map>

#include "i18n.hpp"
#include "lettering/font.hpp"
#include "lettering/letter_groups.hpp"
#include "marker.hpp"
#include "svg/clip.hpp"
#include "svg/tags.hpp"

namespace velunda::lettering {

namespace {

// Key for objects without a usable colour sort index; std::map keeps ascending order, so their
// group follows every smaller index.
constexpr int NO_INDEX = 404;

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// std::stoi reads a leading integer: "3" and "3abc" give 3, "abc" gives no index.
std::optional<int> parse_index(const std::string& text) {
  try {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string clip_reference(host::Element clip) { return "url(#" + clip.get_id() + ")"; }

// Moves the embroiderable objects and command groups under group into one Color Group per sort
// index, in ascending index order, after emptying group. mark names the letter group level (line,
// word or glyph) up to which each object's ancestor transforms are folded into it, so it stays in
// place.
void sort_group(const Font& font, host::Element group, std::string_view mark) {
  const std::vector<int> combine = font.combine_at_sort_indices();
  auto combined = [&](int index) { return std::find(combine.begin(), combine.end(), index) != combine.end(); };

  std::vector<host::Element> collected;
  for (host::Element node : group.descendants()) {
    const std::string id = node.get("id", "");
    if (node.is(host::Tag::Group)) {
      if (starts_with(id, "command_group")) collected.push_back(node);
    } else if (is_embroiderable(node) && !starts_with(id, "command_connector")) {
      bool in_command_group = false;
      for (host::Element a : node.ancestors()) {
        if (a == group) break;
        in_command_group = in_command_group || starts_with(a.get("id", ""), "command_group");
      }
      if (!in_command_group) collected.push_back(node);
    }
  }
  if (collected.empty()) return;

  using Run = std::vector<host::OwnedElement>;
  std::map<int, std::vector<Run>> runs;
  host::Element previous_parent;
  for (host::Element x : collected) {
    const std::string s = x.get("velunda:color_sort_index", "");
    const std::optional<int> index = s.empty() ? std::nullopt : parse_index(s);
    const host::Element original_parent = x.parent();

    host::Element stand_in = x;
    const std::vector<host::Element> clips = get_clips(x);
    // With two or more clips, the object is nested in one new group per clip, each carrying one
    // clip-path, so every clip still applies once it leaves its parents; the outermost wrapper is
    // what moves.
    if (clips.size() >= 2) {
      for (host::Element clip : clips) {
        host::Element wrapper = stand_in.add_previous(host::Document::of(group).create_element("svg:g"));
        wrapper.append(stand_in);
        wrapper.set("clip-path", clip_reference(clip));
        stand_in = wrapper;
      }
    } else if (clips.size() == 1) {
      x.set("clip-path", clip_reference(clips.front()));
    }

    host::Element scope;
    // Composes transforms from the moved element up to and including the first ancestor marked
    // with mark.
    host::Transform to_scope = stand_in.transform();
    for (host::Element a : stand_in.ancestors()) {
      if (a == group) break;
      to_scope = a.transform() * to_scope;
      if (a.get(LETTER_GROUP, "") == mark) {
        scope = a;
        break;
      }
    }
    // An object with no such ancestor is not detached and goes with group's children when they are
    // removed below.
    if (!scope) continue;
    stand_in.set_transform(to_scope);
    // For a combined index, a plain path gets its transform baked into d, so its d can be joined
    // with others below.
    if (index && combined(*index) && stand_in == x && x.is(host::Tag::Path)) {
      x.set("d", host::Path::parse_lenient(x.get("d", "")).transformed(x.transform()).to_string());
      x.remove_attribute("transform");
    }

    if (!index) {
      runs[NO_INDEX].emplace_back();
      runs[NO_INDEX].back().push_back(stand_in.detach());
      continue;
    }
    if (starts_with(x.get("id", ""), "command_group")) {
      runs[*index].emplace_back();
      runs[*index].back().push_back(stand_in.detach());
      continue;
    }
    // Leaving its parent would lose the parent's clip, so the object takes it over when it has
    // none.
    if (!x.has("clip-path") && original_parent && original_parent.has("clip-path")) {
      x.set("clip-path", original_parent.get("clip-path", ""));
    }
    // Consecutive objects of one parent with the same index that are grouped with a marker stay in
    // one run, which becomes a sub-group below.
    const bool join = original_parent == previous_parent && !runs[*index].empty() && is_grouped_with_marker(x);
    previous_parent = original_parent;
    if (!join) runs[*index].emplace_back();
    runs[*index].back().push_back(stand_in.detach());
  }

  for (host::Element child : group.child_list()) child.remove();
  host::Document& document = host::Document::of(group);
  for (auto& [index, index_runs] : runs) {
    host::Element color_group = group.add_child("svg:g");
    color_group.set_label(_("Color Group") + " " + std::to_string(index));
    // A combined index keeps only the first object of all its runs, with the d of every path of
    // that index joined by spaces; the others are dropped.
    if (combined(index)) {
      std::string d;
      host::OwnedElement* first = nullptr;
      for (Run& run : index_runs) {
        for (host::OwnedElement& element : run) {
          if (first == nullptr) first = &element;
          if (element->is(host::Tag::Path)) d += (d.empty() ? "" : " ") + element->get("d", "");
        }
      }
      if (first != nullptr) {
        host::Element kept = color_group.append(std::move(*first));
        if (!d.empty()) kept.set("d", d);
        const std::string method = kept.get("velunda:fill_method", "");
        if (method == "tartan_fill" || method == "linear_gradient_fill") kept.set("velunda:stop_at_ending_point", "true");
      }
      continue;
    }
    for (Run& run : index_runs) {
      if (run.size() == 1) {
        color_group.append(std::move(run.front()));
      } else {
        host::Element holder = color_group.append(document.create_element("svg:g"));
        for (host::OwnedElement& element : run) holder.append(std::move(element));
      }
    }
  }
}

}  // namespace

// color_sort 1 sorts the whole text by line, 2 each line by word, 3 each word by glyph; any other
// value leaves the text as it is.
void do_color_sort(const Font& font, host::Element group, int color_sort) {
  if (color_sort == 1) {
    sort_group(font, group, "line");
  } else if (color_sort == 2) {
    for (host::Element line : group.child_list()) {
      if (line.get(LETTER_GROUP, "") == "line") sort_group(font, line, "word");
    }
  } else if (color_sort == 3) {
    for (host::Element line : group.child_list()) {
      if (line.get(LETTER_GROUP, "") != "line") continue;
      for (host::Element word : line.child_list()) {
        if (word.get(LETTER_GROUP, "") == "word") sort_group(font, word, "glyph");
      }
    }
  }
}

}  // namespace velunda::lettering
