/*
 * Tests the simulator window by opening it at 1000 × 700 and loading a generated zigzag plan, then
 * driving it through key handling, the slider, typed stitch numbers and real mouse and keyboard
 * input. Each change enters through the SimulatorPanel and is checked in two places: in the
 * drawing panel's simulation and playing state, and in the control panel's slider, field and
 * labels. The view toggles are checked both in the slider's markers and in the values kept in
 * global_settings. Pages and empty plans are checked by rendering the drawing panel to a bitmap.
 */
#include "gui/simulator/simulator_window.hpp"

#include <wx/uiaction.h>

#include "gui/simulator/design_info_dialog.hpp"
#include "gui/simulator/simulator_preferences.hpp"
#include "window_test_support.hpp"

namespace velunda::gui {
namespace {

using testing::save_screenshot;
using testing::zigzag_plan;

class SimulatorWindowTest : public testing::WindowTest {
 protected:
  // Loads the plan only after the shown window has run its pending events. A short event pass
  // afterwards lets the load take effect before the test looks at the panels.
  SimulatorWindow* open(const StitchPlan& plan) {
    auto* window = new SimulatorWindow(nullptr, wxSize(1000, 700));
    window->SetSize(1000, 700);
    window->Show();
    process_events(100);
    window->load(plan);
    process_events(50);
    return window;
  }
};

TEST_F(SimulatorWindowTest, PlaysStepsAndScrubs) {
  SimulatorWindow* window = open(zigzag_plan(3, 400));
  SimulatorPanel& panel = window->panel();
  DrawingPanel& drawing = panel.drawing();
  ControlPanel& controls = panel.controls();
  EXPECT_TRUE(drawing.playing());
  EXPECT_TRUE(controls.play_button().GetValue());
  // Half of the label's values come from zigzag_plan: three blocks of 400 give this total.
  EXPECT_EQ(controls.total_label(), "/ 1203");
  // Adaptive speed: 1203 stitches in 5 seconds.
  EXPECT_EQ(controls.speed(), 241);

  ASSERT_TRUE(wait_for([&] { return drawing.simulation().current_stitch() > 20; }));
  // While playing, the slider is kept level with the current stitch.
  EXPECT_EQ(controls.slider().value(), controls.current_stitch());

  // Pause with P, step with +, then one command forward (the trim at 401).
  EXPECT_TRUE(panel.handle_key('P', 'P'));
  EXPECT_FALSE(drawing.playing());
  EXPECT_FALSE(controls.play_button().GetValue());
  // The stitch is fractional while playing, so it is floored before the single-step check adds
  // exactly one.
  const double before = std::floor(drawing.simulation().current_stitch());
  EXPECT_TRUE(panel.handle_key('=', '='));
  EXPECT_DOUBLE_EQ(drawing.simulation().current_stitch(), before + 1);
  // From stitch 100, PAGEUP jumps to the next command at 401 and PAGEDOWN goes back to stitch 1.
  drawing.set_current_stitch(100);
  EXPECT_TRUE(panel.handle_key(WXK_PAGEUP));
  EXPECT_DOUBLE_EQ(drawing.simulation().current_stitch(), 401);
  EXPECT_TRUE(panel.handle_key(WXK_PAGEDOWN));
  EXPECT_DOUBLE_EQ(drawing.simulation().current_stitch(), 1);

  // Scrubbing: the right end of the colour bar is the last stitch.
  SimulatorSlider& slider = controls.slider();
  // The slider's usable length ends one side margin before the right edge, and that point maps to
  // the last stitch. Scrubbing there also stops playback.
  slider.set_value_from_position(slider.GetClientSize().x - SliderModel::side_margin());
  EXPECT_DOUBLE_EQ(drawing.simulation().current_stitch(), 1203);
  EXPECT_EQ(controls.stitch_field().GetValue(), "1203");
  EXPECT_FALSE(drawing.playing());

  // A real click on the colour bar's left end.
  wxUIActionSimulator input;
  // The click lands at three tenths of the slider's height, and the comment above puts the colour
  // bar there.
  const wxPoint left = slider.ClientToScreen(wxPoint(SliderModel::side_margin(), slider.GetClientSize().y * 3 / 10));
  input.MouseMove(left);
  input.MouseClick();
  ASSERT_TRUE(wait_for([&] { return drawing.simulation().current_stitch() == 1; }));

  // Reverse from the end stops at stitch 1 and shows a negative speed.
  drawing.set_current_stitch(1203);
  EXPECT_TRUE(panel.handle_key(WXK_LEFT));
  EXPECT_TRUE(controls.speed_label().StartsWith("-"));
  EXPECT_TRUE(drawing.playing());
  // Starting three stitches from the beginning lets reverse play reach stitch 1 and stop quickly.
  drawing.set_current_stitch(3);
  ASSERT_TRUE(wait_for([&] { return !drawing.playing(); }));
  EXPECT_DOUBLE_EQ(drawing.simulation().current_stitch(), 1);

  // Restart backwards goes to the last stitch and plays.
  EXPECT_TRUE(panel.handle_key('R', 'R'));
  EXPECT_TRUE(drawing.playing());
  EXPECT_GT(drawing.simulation().current_stitch(), 1000);
  // Space pauses, as the real key press test shows, so the screenshot is taken at a fixed stitch
  // 700.
  panel.handle_key(WXK_SPACE);
  drawing.set_current_stitch(700);
  save_screenshot(window, "simulator_window");
  window->Close(true);
}

TEST_F(SimulatorWindowTest, RealKeyPressesReachTheBindings) {
  // Blocks of 2000 stitches keep the plan playing through the whole sequence of key presses.
  SimulatorWindow* window = open(zigzag_plan(2, 2000));
  DrawingPanel& drawing = window->panel().drawing();
  ASSERT_TRUE(drawing.playing());
  // Without a window manager the keyboard follows the pointer.
  wxUIActionSimulator input;
  input.MouseMove(drawing.GetScreenRect().GetPosition() + wxPoint(50, 50));
  drawing.SetFocus();
  process_events(200);
  input.Char('p');
  ASSERT_TRUE(wait_for([&] { return !drawing.playing(); }));
  const double paused_at = std::floor(drawing.simulation().current_stitch());
  input.Char(WXK_RIGHT);
  ASSERT_TRUE(wait_for([&] { return drawing.playing(); }));
  input.Char(' ');
  ASSERT_TRUE(wait_for([&] { return !drawing.playing(); }));
  // P pauses, the right arrow resumes and space pauses again, so the stitch can only have moved
  // forward from where it was paused.
  EXPECT_GE(drawing.simulation().current_stitch(), paused_at);
}

TEST_F(SimulatorWindowTest, StitchFieldTakesTypedNumbers) {
  SimulatorWindow* window = open(zigzag_plan(2, 300));
  ControlPanel& controls = window->panel().controls();
  DrawingPanel& drawing = window->panel().drawing();
  // Entering the stitch field pauses playback and turns the key bindings off, so P is not handled.
  // Accepting the field turns the bindings back on.
  controls.stitch_field().SetFocus();
  controls.enter_stitch_field();
  EXPECT_FALSE(drawing.playing());
  EXPECT_FALSE(window->panel().handle_key('P', 'P'));
  controls.stitch_field().ChangeValue("250");
  controls.accept_stitch_field();
  EXPECT_DOUBLE_EQ(drawing.simulation().current_stitch(), 250);
  EXPECT_EQ(controls.slider().value(), 250u);
  EXPECT_TRUE(controls.key_bindings_enabled());
  // An empty field counts as 1.
  controls.enter_stitch_field();
  controls.stitch_field().ChangeValue("");
  controls.accept_stitch_field();
  EXPECT_DOUBLE_EQ(drawing.simulation().current_stitch(), 1);
  // The field is rewritten to show the stitch that was actually chosen.
  EXPECT_EQ(controls.stitch_field().GetValue(), "1");
}

// An empty plan and a one-stitch plan both report a total of 2. Jumping, stepping, scrubbing and
// rendering must all still work with them.
TEST_F(SimulatorWindowTest, EmptyAndOneStitchPlans) {
  SimulatorWindow* window = open(StitchPlan{});
  DrawingPanel& drawing = window->panel().drawing();
  EXPECT_FALSE(drawing.playing());
  EXPECT_EQ(window->panel().controls().total_label(), "/ 2");
  window->panel().handle_key(WXK_PAGEUP);
  window->panel().handle_key('+', '+');
  EXPECT_TRUE(drawing.render_to_bitmap().IsOk());

  StitchPlan one;
  one.new_color_block(ThreadColor("red")).add_stitch(Point(5, 5));
  window->load(one);
  EXPECT_EQ(window->panel().controls().total_label(), "/ 2");
  ASSERT_TRUE(wait_for([&] { return !drawing.playing(); }));
  EXPECT_DOUBLE_EQ(drawing.simulation().current_stitch(), 1);
  window->panel().controls().slider().set_value_from_position(1000);
  EXPECT_TRUE(drawing.render_to_bitmap().IsOk());
  save_screenshot(window, "simulator_one_stitch");
}

TEST_F(SimulatorWindowTest, ViewTogglesAreStoredAndDrawn) {
  SimulatorWindow* window = open(zigzag_plan(3, 100));
  SimulatorPanel& panel = window->panel();
  ViewPanel& view = panel.view_panel();
  // The O toggle is saved straight away under npp_button_status.
  EXPECT_TRUE(panel.handle_key('O', 'O'));
  EXPECT_TRUE(global_settings().get<bool>("npp_button_status", false));
  EXPECT_TRUE(view.npp_button()->GetValue());

  // A real click on the trim toggle switches the slider's trim markers on.
  wxUIActionSimulator input;
  wxToggleButton* trim = view.trim_button();
  input.MouseMove(trim->GetScreenRect().GetPosition() + wxPoint(trim->GetSize().x / 2, trim->GetSize().y / 2));
  input.MouseClick();
  ASSERT_TRUE(wait_for([&] { return panel.controls().slider().model().markers(MarkerKind::Trim).enabled; }));
  EXPECT_TRUE(global_settings().get<bool>("trim_button_status", false));
  view.set_jumps(true);
  EXPECT_TRUE(panel.controls().slider().model().markers(MarkerKind::Jump).enabled);

  // Design info: 3 colour blocks are 2 colour changes.
  view.toggle_info_dialog();
  ASSERT_NE(view.info_dialog(), nullptr);
  EXPECT_EQ(view.info_dialog()->value(2), "2");
  EXPECT_EQ(view.info_dialog()->value(4), "3");
  save_screenshot(view.info_dialog(), "design_info");
  view.info_dialog()->Close();
  process_events(50);
  EXPECT_EQ(view.info_dialog(), nullptr);

  view.toggle_settings_dialog();
  SimulatorPreferencesDialog* preferences = view.settings_dialog();
  ASSERT_NE(preferences, nullptr);
  save_screenshot(preferences, "simulator_preferences");
  preferences->line_width().SetValue(0.5);
  preferences->adaptive_speed().SetValue(false);
  // Cancel does not undo the line width set before it, so each preference is stored as soon as it
  // changes.
  preferences->cancel();
  process_events(50);
  EXPECT_EQ(view.settings_dialog(), nullptr);
  EXPECT_DOUBLE_EQ(global_settings().get<double>("simulator_line_width", 0), 0.5);

  panel.drawing().set_current_stitch(250);
  save_screenshot(window, "simulator_toggles");
}

TEST_F(SimulatorWindowTest, PageIsDrawnAroundTheDesign) {
  SimulatorWindow* window = open(zigzag_plan(2, 200));
  // The page is 400 × 300 at the origin. The red channel of the panel's corner pixel must equal
  // the desk colour's red component.
  PageSpecs specs;
  specs.width = 400;
  specs.height = 300;
  specs.min_x = 0;
  specs.min_y = 0;
  specs.desk_color = "#d0d0d0";
  window->set_page_specs(specs);
  window->panel().drawing().set_current_stitch(300);
  const wxImage image = window->panel().drawing().render_to_bitmap().ConvertToImage();
  // The desk shows in the panel's corner.
  EXPECT_EQ(image.GetRed(2, 2), 0xd0);
  save_screenshot(window, "simulator_page");
}

}  // namespace
}  // namespace velunda::gui
