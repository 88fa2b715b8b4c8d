/*
 * Shows the design being sewn without changing the document. effect builds a stitch plan from the
 * elements, taking the collapse and minimum stitch lengths from the metadata (3.0 and 0.1 mm when
 * unset). It then derives the page around the plan with page_specs and opens a simulator window
 * loaded with the plan.
 */
#include "extensions/simulator.hpp"

#include <wx/display.h>
#include <wx/utils.h>

#include <algorithm>

#include "gui/app.hpp"
#include "gui/colors.hpp"
#include "gui/simulator/simulator_window.hpp"
#include "gui/window_command.hpp"
#include "metadata.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "svg/units.hpp"

namespace velunda {

namespace {

// Stitch plans count 96 user units per inch whatever the viewBox says.
double length_or_zero(const host::Document& document, const char* attribute) {
  // A value that convert_length rejects also gives 0 rather than stopping the simulator.
  const std::string text = document.root().get(attribute, "");
  if (text.empty()) return 0;
  try {
    return convert_length(text);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

gui::PageSpecs page_specs(host::Document& document, double min_x, double min_y) {
  host::Element named_view = document.named_view();
  gui::PageSpecs specs;
  specs.width = length_or_zero(document, "width");
  specs.height = length_or_zero(document, "height");
  specs.min_x = min_x;
  specs.min_y = min_y;
  // The page colour is read even when there is no named view; the other colours then keep the
  // PageSpecs defaults.
  specs.page_color = get_pagecolor(named_view);
  if (named_view) {
    specs.desk_color = named_view.get("inkscape:deskcolor", "white");
    specs.border_color = named_view.get("bordercolor", "black");
    const std::string shadow = named_view.get("inkscape:showpageshadow", "true");
    // Example: "false" or "0" turn the shadow off, while "true", "yes", "y", "1" and "2" turn it
    // on.
    specs.show_page_shadow = shadow == "true" || shadow == "yes" || shadow == "y" || shadow == "1" || shadow == "2";
  }
  return specs;
}

void Simulator::effect() {
  // The simulator only shows the design.
  skip_output();
  if (!get_elements()) return;
  VelundaMetadata metadata = get_velunda_metadata();
  std::vector<StitchGroup> stitch_groups = elements_to_stitch_groups(elements);
  StitchPlan plan = stitch_groups_to_stitch_plan(stitch_groups, metadata.get<double>("collapse_len_mm", 3.0),
                                                 metadata.get<double>("min_stitch_len_mm", 0.1));
  const StitchBounds box = plan.bounding_box();
  // The plan's first two bounds become the page's top-left corner.
  const gui::PageSpecs specs = page_specs(*document, box[0], box[1]);

  gui::WindowOutcome outcome;
  gui::run_window_command(
      *this,
      [&]() -> wxTopLevelWindow* {
        int display = wxDisplay::GetFromPoint(wxGetMousePosition());
        // A mouse outside every display falls back to display 0.
        if (display == wxNOT_FOUND) display = 0;
        const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
        // 80% of the display's client area, so 1920 x 1040 gives 1536 x 832.
        const wxSize size(area.width * 8 / 10, area.height * 8 / 10);
        const wxColour background = gui::to_wx_colour(specs.page_color, *wxWHITE);
        auto* window = new gui::SimulatorWindow(nullptr, size, background);
        // Closing destroys the window rather than leaving it hidden.
        window->Bind(wxEVT_CLOSE_WINDOW, [window](wxCloseEvent&) { window->Destroy(); });
        window->set_page_specs(specs);
        window->Show();
        window->load(plan);
        window->go();
        // Centring waits 100 ms after the window is shown and loaded.
        gui::call_later(window, 100, [window] { window->Centre(); });
        return window;
      },
      outcome);
}

}  // namespace velunda
