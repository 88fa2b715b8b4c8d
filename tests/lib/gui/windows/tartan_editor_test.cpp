// The tartan editor panel in a split window under Xvfb: the preview shows
// the pattern's colours and follows a change of a stripe; the tartan
// command opens it, writes the edited tartan on Apply and nothing on Cancel.
#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>

#include "extensions/tartan.hpp"
#include "gui/split_simulator_window.hpp"
#include "gui/tartan/tartan_editor_panel.hpp"
#include "gui/warning_panel.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"
#include "tartan/tartan_settings.hpp"
#include "utils/units.hpp"
#include "window_test_support.hpp"

namespace velunda::gui {
namespace {

using testing::save_screenshot;

const std::string tartan_design = std::string(VELUNDA_TEST_DIR) + "/fixtures/tartan_square.svg";

// The first warp stripe's width (the stripe rows sit in scrolled lists).
wxSpinCtrlDouble* first_width_field(wxWindow* root) {
  wxSpinCtrlDouble* width = nullptr;
  std::function<void(wxWindow*)> find = [&](wxWindow* w) {
    for (wxWindow* child : w->GetChildren()) {
      if (!width && dynamic_cast<wxScrolledWindow*>(w)) width = dynamic_cast<wxSpinCtrlDouble*>(child);
      find(child);
    }
  };
  find(root);
  return width;
}

// Types `value` into a stripe's width field as the user does.
void type_width(wxSpinCtrlDouble* width, double value) {
  width->SetValue(value);
  wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, width->GetId(), value);
  event.SetEventObject(width);
  width->GetEventHandler()->ProcessEvent(event);
}

void click(wxWindow* parent, int id) {
  auto* button = dynamic_cast<wxButton*>(parent->FindWindow(id));
  ASSERT_NE(button, nullptr);
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

SplitSimulatorWindow* open_split_window() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* found = dynamic_cast<SplitSimulatorWindow*>(window); found && !found->IsBeingDeleted()) return found;
  }
  return nullptr;
}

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
  wxSpinCtrlDouble* width = first_width_field(panel_);
  ASSERT_NE(width, nullptr);
  const int before = panel_->previews_shown;
  type_width(width, 2.5);
  EXPECT_EQ(panel_->model().code(), "(#00FF00)/2.5 (#0000FF)/4.0");
  ASSERT_TRUE(wait_for([&] { return panel_->previews_shown > before; }, 10000));
}

// The pattern fields above the stripes, in their order: Rotate, Scale,
// Offset X, Offset Y, minimum stripe width.
TEST_F(TartanEditorTest, PatternFieldsReachTheSettingsAndThePreview) {
  open(R"({"palette":"(#FF0000)4 (#0000FF)4","rotate":15.0,"scale":50.0})");
  ASSERT_TRUE(wait_for([&] { return panel_->previews_shown >= 1; }, 10000));
  std::vector<wxSpinCtrlDouble*> fields;
  std::function<void(wxWindow*)> find = [&](wxWindow* w) {
    for (wxWindow* child : w->GetChildren()) {
      if (auto* spin = dynamic_cast<wxSpinCtrlDouble*>(child)) fields.push_back(spin);
      find(child);
    }
  };
  find(panel_);
  ASSERT_GE(fields.size(), 5u);
  EXPECT_DOUBLE_EQ(fields[0]->GetValue(), 15.0);
  EXPECT_DOUBLE_EQ(fields[1]->GetValue(), 50.0);

  const int shown = panel_->previews_shown;
  type_width(fields[0], 30);
  type_width(fields[1], 200);
  type_width(fields[2], 3);
  type_width(fields[3], 4);
  type_width(fields[4], 2);
  const TartanSettings& settings = panel_->model().settings();
  EXPECT_DOUBLE_EQ(settings.rotate, 30);
  EXPECT_DOUBLE_EQ(settings.scale, 200);
  EXPECT_DOUBLE_EQ(settings.offset_x, 3);
  EXPECT_DOUBLE_EQ(settings.offset_y, 4);
  EXPECT_DOUBLE_EQ(settings.min_stripe_width, 2);
  ASSERT_TRUE(wait_for([&] { return panel_->previews_shown > shown; }, 10000));
}

TEST_F(TartanEditorTest, PatternWithoutStripesShowsNothingAndDoesNotFail) {
  SplitSimulatorWindow* window = open(R"({"palette":"(#FF0000)?4"})");
  process_events(500);
  EXPECT_EQ(panel_->previews_shown, 0);
  EXPECT_FALSE(panel_->warning_panel()->IsShown());
  window->Close();
  process_events(100);
}

// The command on a small document: the editor starts from the shape's
// tartan, follows an edit, and Apply writes the edited tartan.
class TartanCommandTest : public testing::WindowTest {
 protected:
  // Runs the command; `drive` runs once its window is up. A failed check
  // leaves the window open: it is closed so that the command returns.
  std::string run(std::vector<std::string> args, std::function<void()> drive) {
    call_later(nullptr, 300, [drive = std::move(drive)] {
      drive();
      if (auto* window = open_split_window()) window->Close();
    });
    args.push_back(tartan_design);
    Tartan command;
    std::ostringstream out;
    command.run(args, out);
    return out.str();
  }
};

TEST_F(TartanCommandTest, ApplyWritesTheEditedTartan) {
  std::string title;
  std::size_t stitches_before = 0;
  const std::string out = run({"--id=square"}, [&] {
    SplitSimulatorWindow* window = open_split_window();
    ASSERT_NE(window, nullptr);
    window->SetSize(1300, 800);
    title = window->GetTitle().utf8_string();
    auto* panel = dynamic_cast<TartanEditorPanel*>(window->settings_panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->model().code(), "(#FF0000)/4.0 (#0000FF)/4.0");
    ASSERT_TRUE(wait_for([&] { return panel->previews_shown >= 1; }, 10000));
    stitches_before = panel->last_preview_stitches;

    const int shown = panel->previews_shown;
    type_width(first_width_field(panel), 10);
    EXPECT_EQ(panel->model().code(), "(#FF0000)/10.0 (#0000FF)/4.0");
    ASSERT_TRUE(wait_for([&] { return panel->previews_shown > shown; }, 10000));
    save_screenshot(window, "tartan_command");
    // The Embroidery Settings page's fields come last: the stitch angle first.
    std::vector<wxSpinCtrlDouble*> fields;
    std::function<void(wxWindow*)> find = [&](wxWindow* w) {
      for (wxWindow* child : w->GetChildren()) {
        if (auto* spin = dynamic_cast<wxSpinCtrlDouble*>(child)) fields.push_back(spin);
        find(child);
      }
    };
    find(panel);
    ASSERT_GE(fields.size(), 4u);
    EXPECT_DOUBLE_EQ(fields[fields.size() - 4]->GetValue(), -45);
    type_width(fields[fields.size() - 4], 30);
    click(panel, wxID_APPLY);
  });
  EXPECT_EQ(title, "Velunda Tartan");
  EXPECT_GT(stitches_before, 100u);
  ASSERT_FALSE(out.empty());
  auto written = host::Document::load_string(out);
  host::Element square = written->get_element_by_id("square");
  const TartanSettings settings = read_tartan_settings(square.get(VELUNDA_TARTAN, ""));
  EXPECT_EQ(settings.palette, "(#FF0000)/10.0 (#0000FF)/4.0");
  EXPECT_EQ(square.get("velunda:fill_method", ""), "tartan_fill");
  // The shape's own stitch settings stay.
  EXPECT_EQ(square.get("velunda:rows_per_thread", ""), "3");
  EXPECT_EQ(square.get("velunda:row_spacing_mm", ""), "0.25");
  EXPECT_EQ(square.get("velunda:tartan_angle", ""), "30");
  EXPECT_EQ(written->get_element_by_id("line").get(VELUNDA_TARTAN, "none"), "none");
}

TEST_F(TartanCommandTest, CancelWritesNothing) {
  bool opened = false;
  const std::string out = run({"--id=square"}, [&] {
    SplitSimulatorWindow* window = open_split_window();
    ASSERT_NE(window, nullptr);
    auto* panel = dynamic_cast<TartanEditorPanel*>(window->settings_panel());
    ASSERT_NE(panel, nullptr);
    opened = true;
    type_width(first_width_field(panel), 10);
    click(panel, wxID_CANCEL);
  });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(out.empty());
}

TEST_F(TartanCommandTest, ApplyRefusesAPatternWithoutStripes) {
  bool warned = false;
  const std::string out = run({"--id=square"}, [&] {
    SplitSimulatorWindow* window = open_split_window();
    ASSERT_NE(window, nullptr);
    auto* panel = dynamic_cast<TartanEditorPanel*>(window->settings_panel());
    ASSERT_NE(panel, nullptr);
    panel->model().apply_code("(#FF0000)0 (#0000FF)0");
    panel->refresh();
    click(panel, wxID_APPLY);
    process_events(50);
    // The window stays open and says why.
    ASSERT_EQ(open_split_window(), window);
    warned = panel->warning_panel()->IsShown();
    click(panel, wxID_CANCEL);
  });
  EXPECT_TRUE(warned);
  EXPECT_TRUE(out.empty());
}

// "SVG Elements" on the Embroidery Settings page: Apply replaces the shape
// by a generated group of separate elements.
TEST_F(TartanCommandTest, ApplyWithSvgOutputGeneratesSeparateElements) {
  const std::string out = run({"--id=square"}, [&] {
    SplitSimulatorWindow* window = open_split_window();
    ASSERT_NE(window, nullptr);
    auto* panel = dynamic_cast<TartanEditorPanel*>(window->settings_panel());
    ASSERT_NE(panel, nullptr);
    wxRadioBox* output = nullptr;
    std::function<void(wxWindow*)> find = [&](wxWindow* w) {
      for (wxWindow* child : w->GetChildren()) {
        if (!output) output = dynamic_cast<wxRadioBox*>(child);
        find(child);
      }
    };
    find(panel);
    ASSERT_NE(output, nullptr);
    output->SetSelection(1);
    wxCommandEvent event(wxEVT_RADIOBOX, output->GetId());
    event.SetInt(1);
    event.SetEventObject(output);
    output->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(panel->model().settings().output, "svg");
    click(panel, wxID_APPLY);
  });
  ASSERT_FALSE(out.empty());
  auto written = host::Document::load_string(out);
  host::Element square = written->get_element_by_id("square");
  EXPECT_EQ(read_tartan_settings(square.get(VELUNDA_TARTAN, "")).output, "svg");
  EXPECT_EQ(square.get("velunda:fill_method", "none"), "none");
  EXPECT_EQ(square.parent().get("id", "").rfind("velunda-tartan", 0), 0u);
  EXPECT_GT(square.parent().child_list().size(), 2u);
}

// Pattern options on the command line are used without a window.
TEST_F(TartanCommandTest, GivenOptionsOpenNoWindow) {
  Tartan command;
  std::ostringstream out;
  command.run({"--id=square", "--palette=(#00FF00)3 (#0000FF)3", tartan_design}, out);
  EXPECT_EQ(open_split_window(), nullptr);
  ASSERT_FALSE(out.str().empty());
  auto written = host::Document::load_string(out.str());
  EXPECT_EQ(read_tartan_settings(written->get_element_by_id("square").get(VELUNDA_TARTAN, "")).palette,
            "(#00FF00)/3.0 (#0000FF)/3.0");
}

}  // namespace
}  // namespace velunda::gui
