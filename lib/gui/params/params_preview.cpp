/*
 * Edited parameter values are turned into a preview stitch plan. make_preview_snapshot copies each
 * tab's nodes, document positions and current values out of the model, in preview order.
 * render_preview then writes those values into the document through the AttributeJournal, builds
 * fresh elements for the sewn tabs in document order, embroiders them in turn and assembles the
 * plan. The journal records each (node, attribute) value before its first write, so restore can
 * put it back. PreviewMemo keeps two generations of stitch groups by cache key, and finish_round
 * drops every entry the last rendering did not use.
 */
#include "gui/params/params_preview.hpp"

#include <algorithm>

#include "elements/stitch_budget.hpp"
#include "exceptions.hpp"

namespace velunda::gui {

// ------------------------------------------------------------ journal

void AttributeJournal::write(const std::string& element_type, host::Element node, const Param& param,
                             const std::string& value) {
  // Entries are keyed by the prefixed attribute name: a parameter "angle" is tracked as
  // "velunda:angle".
  const std::string attribute = "velunda:" + param.name;
  {
    std::lock_guard lock(mutex_);
    // try_emplace inserts only when the key is absent, so the first write keeps the original value
    // and later writes leave it alone. An attribute that did not exist is kept as an empty
    // optional.
    originals_.try_emplace({node.node(), attribute}, node.get(attribute));
  }
  // The write itself runs outside the lock; the mutex guards only the bookkeeping map.
  write_param(element_type, node, param, value);
}

void AttributeJournal::restore() {
  std::lock_guard lock(mutex_);
  for (const auto& [key, original] : originals_) {
    host::Element node(key.first);
    // A recorded value is set back; an attribute that was absent before the first write is removed
    // instead.
    if (original) {
      node.set(key.second, *original);
    } else {
      node.remove_attribute(key.second);
    }
  }
  // Once emptied, the next write records originals again, as the document now holds them.
  originals_.clear();
}

std::size_t AttributeJournal::size() const {
  std::lock_guard lock(mutex_);
  return originals_.size();
}

// ------------------------------------------------------------ snapshot

PreviewSnapshot make_preview_snapshot(const ParamsModel& model, double collapse_len_mm, double min_stitch_len_mm) {
  PreviewSnapshot snapshot;
  snapshot.collapse_len_mm = collapse_len_mm;
  snapshot.min_stitch_len_mm = min_stitch_len_mm;
  // Tabs are copied in preview order, and every tab's values are copied, sewn or not. Each Param
  // is copied too, so the worker never reads the model.
  for (std::size_t index : model.preview_order()) {
    const ParamsTab& tab = model.tab(index);
    PreviewTab preview;
    preview.element_type = tab.element_type;
    preview.nodes = tab.nodes;
    preview.positions = tab.positions;
    // Each name returned by get_values must be a parameter of the tab, because the find_param
    // result is dereferenced unchecked.
    for (const auto& [name, value] : model.get_values(index)) preview.values.emplace_back(*tab.find_param(name), value);
    // Only enabled main tabs are embroidered. The other tabs still have their values written into
    // their nodes.
    preview.sewn = tab.enabled() && tab.is_main();
    snapshot.tabs.push_back(std::move(preview));
  }
  return snapshot;
}

// ------------------------------------------------------------ memo

const std::vector<StitchGroup>* PreviewMemo::find(const std::string& key) const {
  // The current round is searched first. A hit in the previous round is copied forward when the
  // caller then calls keep.
  if (auto it = current_.find(key); it != current_.end()) return &it->second;
  if (auto it = previous_.find(key); it != previous_.end()) return &it->second;
  return nullptr;
}

void PreviewMemo::keep(const std::string& key, const std::vector<StitchGroup>& groups) { current_[key] = groups; }

void PreviewMemo::finish_round() {
  // Moving leaves current_ valid but unspecified, so clear makes it surely empty for the next
  // round.
  previous_ = std::move(current_);
  current_.clear();
}

void PreviewMemo::clear() {
  previous_.clear();
  current_.clear();
}

// ------------------------------------------------------------ rendering

std::optional<StitchPlan> render_preview(const PreviewSnapshot& snapshot, AttributeJournal& journal,
                                         PreviewMemo* memo) {
  // type points into the snapshot's element_type string, so it is valid only while the snapshot
  // lives.
  struct Sewn {
    std::size_t position;
    const std::string* type;
    host::Element node;
  };
  std::vector<Sewn> sewn;
  for (const PreviewTab& tab : snapshot.tabs) {
    for (host::Element node : tab.nodes) {
      // Every parameter is written to every node of every tab before any element is built, so the
      // elements see all edits.
      for (const auto& [param, value] : tab.values) journal.write(tab.element_type, node, param, value);
    }
    if (tab.sewn) {
      // positions must run parallel to nodes: entry i is the document position of node i.
      for (std::size_t i = 0; i < tab.nodes.size(); ++i) sewn.push_back({tab.positions[i], &tab.element_type, tab.nodes[i]});
    }
    check_stop_flag();
  }
  // stable_sort keeps tab order for equal positions. For example, A@5, B@2, B@5 sorts to B@2, A@5,
  // B@5.
  std::stable_sort(sewn.begin(), sewn.end(), [](const Sewn& a, const Sewn& b) { return a.position < b.position; });

  // Fresh elements read the values just written.
  ElementList elements;
  for (const Sewn& s : sewn) {
    // A node for which make_editor_element returns null is skipped.
    if (ElementPtr element = make_editor_element(*s.type, s.node)) elements.push_back(std::move(element));
  }
  std::vector<StitchGroup> groups;
  PlanBudget budget;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    EmbroideryElement& element = *elements[i];
    // last is the final group produced so far by any element; next is the element that follows, or
    // null at the end.
    const StitchGroup* last = groups.empty() ? nullptr : &groups.back();
    const EmbroideryElement* next = i + 1 < elements.size() ? elements[i + 1].get() : nullptr;
    std::vector<StitchGroup> produced;
    if (memo != nullptr) {
      std::optional<Point> previous;
      // The previous stitch is part of the key only when the element uses it. Otherwise an edit to
      // an earlier element leaves this element's key, and its memo entry, unchanged.
      if (element.uses_previous_stitch() && last != nullptr && !last->stitches.empty()) {
        previous = last->stitches.back().position();
      }
      const std::string key = element.get_cache_key(previous, next);
      if (const std::vector<StitchGroup>* known = memo->find(key)) {
        produced = *known;
      } else {
        produced = element.embroider(last, next);
      }
      // The key is kept on a hit as well as on a miss, so a reused entry survives the next
      // finish_round.
      memo->keep(key, produced);
    } else {
      produced = element.embroider(last, next);
    }
    budget.add(element, produced);
    for (StitchGroup& group : produced) groups.push_back(std::move(group));
    check_stop_flag();
  }
  // Entries from the previous rendering that were not looked up now are dropped here.
  if (memo != nullptr) memo->finish_round();
  const bool any_stitch = std::any_of(groups.begin(), groups.end(), [](const StitchGroup& g) { return !g.stitches.empty(); });
  // The result is nullopt when no group has a stitch, which includes the case where nothing is
  // sewn.
  if (!any_stitch) return std::nullopt;
  return stitch_groups_to_stitch_plan(groups, snapshot.collapse_len_mm, snapshot.min_stitch_len_mm);
}

}  // namespace velunda::gui
