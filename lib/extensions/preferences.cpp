/*
 * Reads the current preference values from the document and the global settings and shows them in
 * a preferences frame. The confirm callback stores the chosen values in the document, the global
 * settings and the stitch plan cache, and marks the outcome applied. A second callback clears the
 * stitch cache and shows an error box if that fails.
 */
#include "extensions/preferences.hpp"

#include "gui/message_box.hpp"
#include "gui/preferences/preferences_frame.hpp"
#include "gui/window_command.hpp"
#include "i18n.hpp"
#include "utils/cache.hpp"
#include "utils/settings.hpp"

namespace velunda {

void Preferences::effect() {
  const gui::PreferencesValues values = gui::read_preferences(svg(), global_settings());
  gui::WindowOutcome outcome;
  gui::run_window_command(
      *this,
      [&]() -> wxTopLevelWindow* {
        // The frame is declared before it is constructed so that the cache callback can capture it
        // by reference and use it as the parent of its error box.
        gui::PreferencesFrame* frame = nullptr;
        frame = new gui::PreferencesFrame(
            nullptr, values,
            [this, &outcome](const gui::PreferencesValues& chosen) {
              gui::store_preferences(chosen, svg(), global_settings(), get_stitch_plan_cache());
              outcome.applied = true;
            },
            [&frame] {
              if (!gui::clear_stitch_cache(get_stitch_plan_cache())) {
                gui::show_error(frame, _("The stitch plan cache is in use by another program. Please try again later."),
                                _("Preferences"));
              }
            });
        frame->Centre();
        return frame;
      },
      outcome);
}

}  // namespace velunda
