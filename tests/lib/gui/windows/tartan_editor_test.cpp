// The tartan editor panel in a split window under Xvfb: the preview shows
// the pattern's colours and follows a change of a stripe.
#include <wx/spinctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "gui/split_simulator_window.hpp"
#include "gui/tartan/tartan_editor_panel.hpp"
#include "gui/warning_panel.hpp"
#include "utils/units.hpp"
#include "window_test_support.hpp"

namespace velunda::gui {
namespace {

using testing::save_screenshot;

class TartanEditorTest : public testing::WindowTest {
 protected:
  SplitSimulatorWindow* open(const std::string& tartan_json) {
    const double side = 30 * PIXELS_PER_MM;
    std::vector<geos::Geometry> shapes;
    shapes.push_back(geos::Geometry::box(0, 0, side, side));
    auto* window = new SplitSimulatorWindow(
        nullptr, "Velunda Tartan",
        [&](wxWindow* parent, SimulatorPanel* simulator) {
          panel_ = new TartanEditorPanel(parent, simulator, TartanEditorModel(tartan_json), std::move(shapes),
                                         TartanFillParams{});
          return panel_;
        },
        1.0);
    window->SetSize(1300, 800);
    process_events(150);
    return window;
  }
  TartanEditorPanel* panel_ = nullptr;
};

TEST_F(TartanEditorTest, PreviewFollowsAStripeChange) {
  SplitSimulatorWindow* window = open(R"({"palette":"(#FF0000)4 (#0000FF)4"})");
  ASSERT_TRUE(wait_for([&] { return panel_->previews_shown >= 1; }, 10000));
  auto colors = panel_->last_preview_colors;
  EXPECT_NE(std::find(colors.begin(), colors.end(), "#FF0000"), colors.end());
  EXPECT_NE(std::find(colors.begin(), colors.end(), "#0000FF"), colors.end());
  save_screenshot(window, "tartan_editor");

  // The first warp stripe turns green, as the colour picker sets it.
  const int shown = panel_->previews_shown;
  const auto start = std::chrono::steady_clock::now();
  panel_->model().set_color(WARP, 0, "#00FF00");
  panel_->refresh();
  ASSERT_TRUE(wait_for([&] { return panel_->previews_shown > shown; }, 10000));
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("preview_update_ms", static_cast<int>(elapsed));
  std::printf("tartan preview updated %lld ms after the edit\n", static_cast<long long>(elapsed));
  colors = panel_->last_preview_colors;
  EXPECT_NE(std::find(colors.begin(), colors.end(), "#00FF00"), colors.end());
  EXPECT_EQ(std::find(colors.begin(), colors.end(), "#FF0000"), colors.end());
  EXPECT_EQ(panel_->model().code(), "(#00FF00)/4.0 (#0000FF)/4.0");
  save_screenshot(window, "tartan_editor_changed");

  // A width typed into the stripe's field reaches the model and the preview.
  wxSpinCtrlDouble* width = nullptr;
  std::function<void(wxWindow*)> find = [&](wxWindow* w) {
    for (wxWindow* child : w->GetChildren()) {
      if (!width) width = dynamic_cast<wxSpinCtrlDouble*>(child);
      find(child);
    }
  };
  find(panel_);
  ASSERT_NE(width, nullptr);
  const int before = panel_->previews_shown;
  width->SetValue(2.5);
  wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, width->GetId(), 2.5);
  event.SetEventObject(width);
  width->GetEventHandler()->ProcessEvent(event);
  EXPECT_EQ(panel_->model().code(), "(#00FF00)/2.5 (#0000FF)/4.0");
  ASSERT_TRUE(wait_for([&] { return panel_->previews_shown > before; }, 10000));
}

TEST_F(TartanEditorTest, PatternWithoutStripesShowsNothingAndDoesNotFail) {
  SplitSimulatorWindow* window = open(R"({"palette":"(#FF0000)?4"})");
  process_events(500);
  EXPECT_EQ(panel_->previews_shown, 0);
  EXPECT_FALSE(panel_->warning_panel()->IsShown());
  window->Close();
  process_events(100);
}

}  // namespace
}  // namespace velunda::gui
