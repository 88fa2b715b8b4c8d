// The parameter editor's preview: a snapshot of the edited values taken on
// the window thread, rendered into a stitch plan on the preview worker.
//
// The preview writes the edited values into the document so that fresh
// elements read them; the AttributeJournal remembers every attribute as it
// was before the first such write, so that Apply can put the document back
// and write exactly the touched parameters.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "elements/param.hpp"
#include "gui/params/params_model.hpp"
#include "host/element.hpp"
#include "stitch_plan/stitch_plan.hpp"

namespace velunda::gui {

class AttributeJournal {
 public:
  // Writes the parameter to the node, remembering the attribute's first
  // value.
  void write(const std::string& element_type, host::Element node, const Param& param, const std::string& value);
  // Puts every remembered attribute back (the worker must be stopped).
  void restore();
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<host::Element::Node, std::string>, std::optional<std::string>> originals_;
};

struct PreviewTab {
  std::string element_type;
  std::vector<host::Element> nodes;
  std::vector<std::size_t> positions;
  std::vector<std::pair<Param, std::string>> values;
  // Its elements are sewn: switched on and a main tab.
  bool sewn = false;
};

struct PreviewSnapshot {
  std::vector<PreviewTab> tabs;  // in preview order
  double collapse_len_mm = 3.0;
  double min_stitch_len_mm = 0.1;
};

PreviewSnapshot make_preview_snapshot(const ParamsModel& model, double collapse_len_mm, double min_stitch_len_mm);

// Stitch groups of the previous rendering by element cache key, so that an
// edit recomputes only the elements it changes even without the stitch
// cache. Used by one worker at a time.
class PreviewMemo {
 public:
  const std::vector<StitchGroup>* find(const std::string& key) const;
  void keep(const std::string& key, const std::vector<StitchGroup>& groups);
  // Ends a rendering: entries not used by it are dropped.
  void finish_round();
  void clear();

 private:
  std::unordered_map<std::string, std::vector<StitchGroup>> previous_;
  std::unordered_map<std::string, std::vector<StitchGroup>> current_;
};

// Writes the snapshot's values (through the journal), embroiders the sewn
// elements in document order and assembles the plan; absent when nothing
// produced stitches. Polls check_stop_flag() after each tab and element.
std::optional<StitchPlan> render_preview(const PreviewSnapshot& snapshot, AttributeJournal& journal,
                                         PreviewMemo* memo = nullptr);

}  // namespace velunda::gui
