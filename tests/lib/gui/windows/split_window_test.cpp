/*
 * Drives a split window that pairs a demo settings panel with a stitch simulator, and checks how
 * the two sides work together. open() builds the window through a factory that creates
 * DemoSettingsPanel and keeps it in settings_, so each test can reach the panel's counters and
 * widgets. A request goes from update() through PreviewRenderer to render(). It then ends in one
 * of two callbacks: the result callback hides the warning, loads the simulator and counts shown,
 * and the error callback puts the message in the warning panel. Results arrive asynchronously, so
 * tests poll with wait_for and then process events before counting.
 */
#include "gui/split_simulator_window.hpp"

#include <wx/button.h>
#include <wx/sizer.h>

#include <atomic>

#include "exceptions.hpp"
#include "gui/message_box.hpp"
#include "gui/preview_renderer.hpp"
#include "gui/presets_panel.hpp"
#include "gui/simulator/simulator_window.hpp"
#include "gui/warning_panel.hpp"
#include "window_test_support.hpp"

namespace velunda::gui {
namespace {

using testing::save_screenshot;
using testing::zigzag_plan;

// A settings panel as the dialogs build them: a value, a preview worker
// feeding the simulator, a warning panel and presets.
class DemoSettingsPanel : public wxPanel, public PresetsOwner {
 public:
  // The three lambdas are the renderer's producer, result and error callbacks. They use warning_,
  // which is only set in the body below, so no update() may be requested until the constructor has
  // finished.
  DemoSettingsPanel(wxWindow* parent, SimulatorPanel* simulator)
      : wxPanel(parent, wxID_ANY),
        simulator_(simulator),
        renderer_([this] { return render(); },
                  [this](StitchPlan plan) {
                    // A good result clears any earlier error message before loading the plan, so a
                    // failure followed by a success leaves the warning hidden.
                    warning_->Hide();
                    simulator_->load(plan);
                    // shown counts delivered previews; the tests compare it with 1 to show that
                    // superseded or stopped renderings never reached the simulator.
                    ++shown;
                  },
                  [this](const std::string& message) {
                    warning_->set_warning_text(message);
                    warning_->Show();
                    // The warning panel was hidden when the sizer laid it out, so without Layout()
                    // the newly shown panel would get no room.
                    Layout();
                  }) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    presets_ = new PresetsPanel(this, *this);
    sizer->Add(presets_, 0, wxALL | wxEXPAND, 5);
    warning_ = new WarningPanel(this);
    sizer->Add(warning_, 1, wxALL | wxEXPAND, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_APPLY, "Apply and Quit"), 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizerAndFit(sizer);
    warning_->Hide();
  }

  nlohmann::json get_preset_data() override { return {{"blocks", blocks.load()}}; }
  void apply_preset_data(const nlohmann::json& data) override {
    // at() throws when the key is absent, so such a preset changes neither blocks nor the preview;
    // otherwise the preview is requested again with the new value.
    blocks = data.at("blocks").get<int>();
    update();
  }

  void update() { renderer_.update(); }
  // Every field read here is atomic because the tests change blocks, fail and slow_steps while a
  // rendering may be running.
  std::optional<StitchPlan> render() {
    ++started;
    if (fail) throw VelundaException("Fill (path1): this shape cannot be stitched");
    // A slow computation that polls the stop flag.
    for (int i = 0; i < slow_steps; ++i) {
      // At 2000 steps this loop takes about 4 seconds; the tests rely on a newer request or a
      // closed window ending it here much sooner.
      check_stop_flag();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // With the default of 2 blocks, zigzag_plan(2, 100) gives the 202-stitch simulation checked in
    // the first test.
    return zigzag_plan(blocks, 100);
  }

  std::atomic<int> blocks{2};
  std::atomic<bool> fail{false};
  std::atomic<int> slow_steps{0};
  std::atomic<int> started{0};
  int shown = 0;
  SimulatorPanel* simulator_;
  WarningPanel* warning_ = nullptr;
  PresetsPanel* presets_ = nullptr;
  // Last, so that it is gone before the fields its worker reads.
  PreviewRenderer renderer_;
};

class SplitWindowTest : public testing::WindowTest {
 protected:
  SplitSimulatorWindow* open(std::function<void()> cancel_hook = {}) {
    auto* window = new SplitSimulatorWindow(
        nullptr, "Params",
        [this](wxWindow* parent, SimulatorPanel* simulator) {
          // Each open() replaces the pointer, so settings_ always refers to the panel of the
          // newest window.
          settings_ = new DemoSettingsPanel(parent, simulator);
          return settings_;
        },
        5.0, *wxWHITE, std::move(cancel_hook));
    window->SetSize(1200, 800);
    process_events(150);
    return window;
  }
  DemoSettingsPanel* settings_ = nullptr;
};

TEST_F(SplitWindowTest, PreviewReachesTheSimulator) {
  SplitSimulatorWindow* window = open();
  settings_->update();
  // The preview arrives asynchronously, so the test waits for the result callback instead of
  // checking right after update().
  ASSERT_TRUE(wait_for([&] { return settings_->shown == 1; }));
  EXPECT_EQ(window->simulator().drawing().simulation().num_stitches(), 202u);
  save_screenshot(window, "split_window");
}

TEST_F(SplitWindowTest, DetachAndReattach) {
  SplitSimulatorWindow* window = open();
  settings_->update();
  ASSERT_TRUE(wait_for([&] { return settings_->shown == 1; }));
  window->toggle_detach_simulator();
  ASSERT_TRUE(window->detached());
  EXPECT_FALSE(window->splitter()->IsSplit());
  EXPECT_EQ(window->simulator().GetParent(), window->simulator_window());
  // Each get default is the opposite of the expected value, so an absent key also fails the check;
  // the same holds after reattaching.
  EXPECT_TRUE(global_settings().get<bool>("pop_out_simulator", false));
  process_events(100);
  save_screenshot(window->simulator_window(), "simulator_detached");

  // Closing the detached window attaches the simulator again.
  window->simulator_window()->Close();
  process_events(100);
  EXPECT_FALSE(window->detached());
  EXPECT_TRUE(window->splitter()->IsSplit());
  EXPECT_EQ(window->simulator().GetParent(), window->splitter());
  EXPECT_FALSE(global_settings().get<bool>("pop_out_simulator", true));
  EXPECT_TRUE(window->IsShown());
}

TEST_F(SplitWindowTest, StoredPopOutOpensDetached) {
  global_settings().set("pop_out_simulator", true);
  SplitSimulatorWindow* window = open();
  EXPECT_TRUE(window->detached());
  window->Close();
  process_events(100);
}

TEST_F(SplitWindowTest, ApplyAndCancel) {
  int cancels = 0;
  SplitSimulatorWindow* window = open([&] { ++cancels; });
  // The weak reference turns null once the window is destroyed, which shows Close both runs the
  // cancel hook and destroys the window.
  wxWeakRef<wxWindow> alive(window);
  window->Close();
  process_events(100);
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(alive);

  SplitSimulatorWindow* applied = open([&] { ++cancels; });
  applied->apply();
  EXPECT_TRUE(applied->applied());
  // apply() leaves the cancel hook alone, so the count stays at the one from the first window.
  EXPECT_EQ(cancels, 1);
}

TEST_F(SplitWindowTest, FailingPreviewShowsInTheWarningPanelAndTheWindowStaysUsable) {
  SplitSimulatorWindow* window = open();
  settings_->fail = true;
  settings_->update();
  ASSERT_TRUE(wait_for([&] { return settings_->warning_->IsShown(); }));
  EXPECT_EQ(settings_->warning_->warning_text(), "Fill (path1): this shape cannot be stitched");
  save_screenshot(window, "split_window_warning");
  settings_->fail = false;
  settings_->update();
  ASSERT_TRUE(wait_for([&] { return settings_->shown == 1; }));
  EXPECT_FALSE(settings_->warning_->IsShown());
}

TEST_F(SplitWindowTest, NewerRequestStopsTheRunningRendering) {
  open();
  settings_->slow_steps = 2000;  // about 4 seconds
  settings_->blocks = 1;
  settings_->update();
  // Waiting until the slow request is really computing forces the second request to stop it rather
  // than replace a queued one.
  ASSERT_TRUE(wait_for([&] { return settings_->renderer_.busy(); }));
  settings_->slow_steps = 0;
  settings_->blocks = 3;
  settings_->update();
  // 2000 ms is half of the first rendering's 4 seconds, so reaching a preview here means that
  // rendering was stopped, not finished.
  ASSERT_TRUE(wait_for([&] { return settings_->shown >= 1; }, 2000));
  process_events(100);
  // After further events there is still one preview with 3 blocks, so the stopped 1-block
  // rendering never delivered.
  EXPECT_EQ(settings_->shown, 1);
  EXPECT_EQ(settings_->simulator_->drawing().simulation().blocks().size(), 3u);
}

TEST_F(SplitWindowTest, QuickRequestsShowOnlyTheNewest) {
  open();
  for (int blocks = 1; blocks <= 4; ++blocks) {
    settings_->blocks = blocks;
    settings_->update();
  }
  ASSERT_TRUE(wait_for([&] { return settings_->shown >= 1 && !settings_->renderer_.busy(); }));
  process_events(100);
  EXPECT_EQ(settings_->shown, 1);
  EXPECT_EQ(settings_->simulator_->drawing().simulation().blocks().size(), 4u);
}

TEST_F(SplitWindowTest, ClosingWhileTheWorkerComputes) {
  SplitSimulatorWindow* window = open();
  // 100000 steps of 2 ms take about 200 seconds, so closing within 2 seconds shows that closing
  // stops the worker.
  settings_->slow_steps = 100000;  // minutes, unless stopped
  settings_->update();
  ASSERT_TRUE(wait_for([&] { return settings_->renderer_.busy(); }));
  const auto start = std::chrono::steady_clock::now();
  window->Close();
  process_events(100);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(SplitWindowTest, PresetsPanelStoresAndLoads) {
  std::vector<std::pair<std::string, std::string>> boxes;
  // Each message box is recorded as a (message, caption) pair so the test can check what the user
  // would have been told.
  MessageBoxCapture capture([&](const std::string& message, const std::string& caption) {
    boxes.emplace_back(message, caption);
  });
  SplitSimulatorWindow* window = open();
  PresetsPanel& presets = *settings_->presets_;
  presets.preset_chooser()->SetValue("  dense ");
  settings_->blocks = 3;
  presets.on_add();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(presets.store().names(), std::vector<std::string>{"dense"});
  EXPECT_TRUE(std::filesystem::exists(user_dir_ / "presets.json"));

  settings_->blocks = 1;
  presets.on_add();
  // Adding under an existing name is refused with a message and keeps the stored 3; only
  // on_overwrite replaces it with 1.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Preset \"dense\" already exists.  Please use another name or press \"Overwrite\"");
  EXPECT_EQ(boxes[0].second, "Preset");
  EXPECT_EQ((*presets.store().get("dense"))["blocks"], 3);
  presets.on_overwrite();
  EXPECT_EQ((*presets.store().get("dense"))["blocks"], 1);

  settings_->blocks = 4;
  presets.preset_chooser()->SetValue("dense");
  // Loading goes through apply_preset_data, so blocks returns from 4 to the stored 1.
  presets.on_load();
  EXPECT_EQ(settings_->blocks, 1);

  presets.store_preset("__LAST__", {{"blocks", 2}});
  // A preset named __LAST__ is stored but not listed, so the chooser still holds only "dense".
  EXPECT_EQ(presets.preset_chooser()->GetCount(), 1u);

  presets.preset_chooser()->SetValue("missing");
  presets.on_delete();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].first, "Preset \"missing\" not found.");
  presets.preset_chooser()->SetValue("   ");
  presets.on_load();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2].first, "Please enter or select a preset name first.");

  presets.preset_chooser()->SetValue("dense");
  presets.on_delete();
  EXPECT_TRUE(presets.store().names().empty());
  EXPECT_EQ(presets.preset_chooser()->GetValue(), "");
  save_screenshot(window, "split_window_presets");
}

}  // namespace
}  // namespace velunda::gui
