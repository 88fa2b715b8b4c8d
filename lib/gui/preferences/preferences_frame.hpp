// PreferencesFrame: the "Preferences" window. Page "This SVG": the
// document's minimum jump stitch length and minimum stitch length, each
// with "Set As Default"; page "Global": their defaults for new documents
// and the stitch cache size with "Clear Stitch Plan Cache". OK stores
// everything (store_preferences), Cancel nothing.
#pragma once

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>

#include <functional>

#include "gui/preferences/preferences_model.hpp"

namespace velunda::gui {

class PreferencesFrame : public wxFrame {
 public:
  // `on_ok` receives the values when the user presses OK; `on_clear_cache`
  // empties the cache at once.
  PreferencesFrame(wxWindow* parent, const PreferencesValues& values,
                   std::function<void(const PreferencesValues&)> on_ok, std::function<void()> on_clear_cache);

  PreferencesValues values() const;
  bool accepted() const { return accepted_; }
  void ok();
  void cancel();

  wxNotebook& notebook() { return *notebook_; }
  wxSpinCtrlDouble& collapse() { return *collapse_; }
  wxSpinCtrlDouble& min_stitch() { return *min_stitch_; }
  wxSpinCtrlDouble& default_collapse() { return *default_collapse_; }
  wxSpinCtrlDouble& default_min_stitch() { return *default_min_stitch_; }
  wxSpinCtrl& cache_size() { return *cache_size_; }
  wxButton& set_collapse_default() { return *set_collapse_default_; }
  wxButton& set_min_stitch_default() { return *set_min_stitch_default_; }
  wxButton& clear_cache() { return *clear_cache_; }

 private:
  wxNotebook* notebook_;
  wxSpinCtrlDouble* collapse_ = nullptr;
  wxSpinCtrlDouble* min_stitch_ = nullptr;
  wxSpinCtrlDouble* default_collapse_ = nullptr;
  wxSpinCtrlDouble* default_min_stitch_ = nullptr;
  wxSpinCtrl* cache_size_ = nullptr;
  wxButton* set_collapse_default_ = nullptr;
  wxButton* set_min_stitch_default_ = nullptr;
  wxButton* clear_cache_ = nullptr;
  std::function<void(const PreferencesValues&)> on_ok_;
  std::function<void()> on_clear_cache_;
  bool accepted_ = false;
};

}  // namespace velunda::gui
