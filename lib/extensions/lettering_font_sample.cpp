/*
 * Adds a new "Font Sample" layer at the root, and lets FontSampleFrame fill it with glyphs. The
 * frame's callback records whether it applied and which messages it found. The messages are
 * printed after the window closes.
 */
#include "extensions/lettering_font_sample.hpp"

#include <iostream>

#include "gui/lettering/font_sample.hpp"
#include "gui/window_command.hpp"
#include "i18n.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"

namespace velunda {

void LetteringFontSample::effect() {
  register_velunda_namespace();
  host::Element layer = svg().add_child("svg:g");
  layer.set("inkscape:groupmode", "layer");
  layer.set_label(_("Font Sample"));
  // The transform is computed for the root itself, since the new layer sits directly under it.
  const std::string transform = get_correction_transform(svg(), true);
  if (!transform.empty()) layer.set("transform", transform);

  gui::WindowOutcome outcome;
  std::vector<std::string> messages;
  gui::run_window_command(
      *this,
      [&]() -> wxTopLevelWindow* {
        auto* frame = new gui::FontSampleFrame(layer, lettering::get_font_list(true),
                                               [&](bool applied, const std::vector<std::string>& found) {
                                                 outcome.applied = applied;
                                                 messages = found;
                                               });
        frame->Centre();
        return frame;
      },
      outcome);
  for (const std::string& message : messages) std::cerr << message << "\n";
  // The layer stays only if the frame put something into it, for example not when the window was
  // cancelled.
  if (layer.child_list().empty()) layer.remove();
}

}  // namespace velunda
