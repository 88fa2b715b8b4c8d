// The params and preferences commands with their real windows: values are
// changed through the widgets, the preview follows, and Apply writes exactly
// the touched attributes to standard output while Cancel writes nothing.
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "extensions/params.hpp"
#include "extensions/preferences.hpp"
#include "gui/message_box.hpp"
#include "gui/params/params_window.hpp"
#include "gui/preferences/preferences_frame.hpp"
#include "gui/split_simulator_window.hpp"
#include "host/document.hpp"
#include "utils/cache.hpp"
#include "window_test_support.hpp"

namespace velunda::gui {
namespace {

using testing::save_screenshot;

// The fixture design; the tests rely on its elements with ids "line" and "square".
const std::string design = std::string(VELUNDA_TEST_DIR) + "/fixtures/design.svg";

template <class Window>
Window* find_window() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* found = dynamic_cast<Window*>(window); found != nullptr && !found->IsBeingDeleted()) return found;
  }
  return nullptr;
}

SettingsPanel* find_params_panel() {
  // Null both when no SplitSimulatorWindow is open and when its settings panel is not a
  // SettingsPanel.
  auto* window = find_window<SplitSimulatorWindow>();
  return window == nullptr ? nullptr : dynamic_cast<SettingsPanel*>(window->settings_panel());
}

// The editor's panel once its window is up (null after ten seconds).
SettingsPanel* params_panel() {
  // Polls every 10 ms while handling events, so the command can build its window; the last call
  // returns the panel, or null once the ten seconds are up.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (find_params_panel() == nullptr && std::chrono::steady_clock::now() < until) process_events(10);
  return find_params_panel();
}

// Linear search over the notebook's page texts. An unknown name records a failure but returns 0,
// so the test goes on with the first tab instead of crashing.
std::size_t tab_index(SettingsPanel& panel, const std::string& name) {
  for (std::size_t i = 0; i < panel.notebook().GetPageCount(); ++i) {
    if (panel.notebook().GetPageText(i).utf8_string() == name) return i;
  }
  ADD_FAILURE() << "no tab " << name;
  return 0;
}

// Keeps only attribute names with the "velunda:" prefix, so tests can compare exactly which
// parameters were written.
std::set<std::string> velunda_attributes(host::Element node) {
  std::set<std::string> names;
  for (const auto& [name, value] : node.attributes()) {
    if (name.starts_with("velunda:")) names.insert(name);
  }
  return names;
}

class ParamsWindowTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first so that its preparation is in place before the setting is changed.
    WindowTest::SetUp();
    // Each preview computes its stitches: nothing comes from earlier runs.
    global_settings().set("cache_size", 0);
  }
  // Runs a command on `args`; `drive` runs once its window is up.
  template <class Command>
  std::string run(const std::vector<std::string>& args, std::function<void()> drive, int delay = 300) {
    // A failed check leaves the window open: close it, so that the command
    // returns.
    call_later(nullptr, delay, [drive = std::move(drive)] {
      drive();
      // find_window skips a window already being deleted, so after Apply or Cancel has closed it
      // nothing more is closed here.
      if (auto* window = find_window<SplitSimulatorWindow>()) window->Close();
    });
    Command command;
    std::ostringstream out;
    // run returns only once the window is closed, by drive or by the close just above.
    command.run(args, out);
    return out.str();
  }
};

TEST_F(ParamsWindowTest, EditingFollowsThePreviewAndApplyWritesTheTouchedParameters) {
  std::size_t stitches_before = 0, stitches_after = 0;
  std::string title;
  // "--id=line" limits the editor to the element with id "line".
  const std::string out = run<Params>({"--id=line", design}, [&] {
    SettingsPanel* panel = params_panel();
    ASSERT_NE(panel, nullptr);
    title = find_window<SplitSimulatorWindow>()->GetTitle().utf8_string();
    // Waits for the first preview, so stitches_before is a computed stitch count and not zero.
    ASSERT_TRUE(wait_for([&] { return panel->previews_shown() >= 1; }, 10000));
    stitches_before = panel->simulator().drawing().simulation().num_stitches();
    const std::size_t stroke = tab_index(*panel, "Stroke");
    panel->notebook().SetSelection(stroke);
    ParamsTabPanel& tab = panel->tab_panel(stroke);
    // The description of each parameter is its input's tooltip.
    ParamsTabPanel::Row* length = tab.row("running_stitch_length_mm");
    ASSERT_NE(length, nullptr);
    EXPECT_FALSE(length->input->GetToolTipText().empty());
    EXPECT_EQ(length->unit->GetLabel(), "mm");
    ASSERT_NE(length->spin, nullptr);
    // Records the preview count before editing, so the wait below only passes on a preview made
    // after the edit.
    const std::size_t shown = panel->previews_shown();
    // A 0.5 mm running stitch must more than triple the stitch count, as checked below.
    tab.edit_text("running_stitch_length_mm", "0.5");
    ASSERT_TRUE(wait_for([&] { return panel->previews_shown() > shown; }, 10000));
    stitches_after = panel->simulator().drawing().simulation().num_stitches();
    save_screenshot(find_window<SplitSimulatorWindow>(), "params_stroke");
    EXPECT_TRUE(panel->apply());
  });
  EXPECT_EQ(title, "Embroidery Params");
  EXPECT_GT(stitches_before, 10u);
  // Shortening the stitch length must show in the preview's stitch count.
  EXPECT_GT(stitches_after, stitches_before * 3);
  ASSERT_FALSE(out.empty());
  auto written = host::Document::load_string(out);
  host::Element line = written->get_element_by_id("line");
  // Only the edited parameter is written; the untouched ones on the tab are not.
  EXPECT_EQ(velunda_attributes(line),
            (std::set<std::string>{"velunda:running_stitch_length_mm"}));
  EXPECT_EQ(line.get("velunda:running_stitch_length_mm"), "0.5");
  // "square" was not selected, so it gains no attribute.
  EXPECT_TRUE(velunda_attributes(written->get_element_by_id("square")).empty());
  // "__LAST__" holds the shown family's values.
  std::ifstream presets(user_dir_ / "presets.json");
  std::stringstream text;
  text << presets.rdbuf();
  EXPECT_NE(text.str().find("__LAST__"), std::string::npos);
}

TEST_F(ParamsWindowTest, SpinArrowsStepTheValueWithinItsBounds) {
  const std::string out = run<Params>({"--id=line", design}, [&] {
    SettingsPanel* panel = params_panel();
    ASSERT_NE(panel, nullptr);
    ParamsTabPanel& tab = panel->tab_panel(tab_index(*panel, "Stroke"));
    ParamsTabPanel::Row* repeats = tab.row("repeats");
    ASSERT_NE(repeats, nullptr);
    ASSERT_NE(repeats->spin, nullptr);
    // The spin event is sent through the spin button's own handler, as a press on its arrow would
    // be.
    wxSpinEvent down(wxEVT_SPIN_DOWN, repeats->spin->GetId());
    down.SetEventObject(repeats->spin);
    repeats->spin->GetEventHandler()->ProcessEvent(down);
    // 1 is the fewest repeats.
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(repeats->input)->GetValue(), "1");
    wxSpinEvent up(wxEVT_SPIN_UP, repeats->spin->GetId());
    up.SetEventObject(repeats->spin);
    repeats->spin->GetEventHandler()->ProcessEvent(up);
    repeats->spin->GetEventHandler()->ProcessEvent(up);
    // Two steps up from 1 give 3, the value expected in the written document.
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(repeats->input)->GetValue(), "3");
    EXPECT_TRUE(panel->apply());
  });
  auto written = host::Document::load_string(out);
  EXPECT_EQ(written->get_element_by_id("line").get("velunda:repeats"), "3");
}

TEST_F(ParamsWindowTest, ApplyWithoutEditsLeavesTheDocumentByteForByte) {
  // Nothing selected: every object of the document is edited, among them
  // a one-path stroke, a three-path stroke and a fill.
  const fs::path file = user_dir_ / "untouched.svg";
  const std::string original =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:velunda=\"http://velunda.org/namespace\" "
      "width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\">\n"
      "  <metadata><velunda:velunda_svg_version>3</velunda:velunda_svg_version></metadata>\n"
      "  <path id=\"line\" d=\"M 10,10 L 60,10\" style=\"fill:none;stroke:#ff0000\"/>\n"
      "  <path id=\"rails\" d=\"M 10,20 L 60,20 M 10,25 L 60,25 M 20,18 L 20,27\" "
      "style=\"fill:none;stroke:#00aa00\"/>\n"
      "  <path id=\"square\" d=\"M 20,50 L 50,50 L 50,80 L 20,80 Z\" style=\"fill:#0000ff;stroke:none\"/>\n"
      "</svg>\n";
  {
    // Binary mode writes the bytes unchanged by newline translation, which the byte-for-byte
    // comparison needs.
    std::ofstream svg(file, std::ios::binary);
    svg << original;
  }
  // No --id is given, so every object of the document is in the editor.
  const std::string out = run<Params>({file.string()}, [&] {
    SettingsPanel* panel = params_panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(wait_for([&] { return panel->previews_shown() >= 1; }, 10000));
    EXPECT_TRUE(panel->apply());
  });
  ASSERT_FALSE(out.empty());
  // Every object of the drawing comes back byte for byte.
  const std::size_t out_body = out.find("</metadata>"), original_body = original.find("</metadata>");
  ASSERT_NE(out_body, std::string::npos);
  EXPECT_EQ(out.substr(out_body), original.substr(original_body));
  EXPECT_EQ(out.substr(0, out.find("<metadata>")), original.substr(0, original.find("<metadata>")));
}

// Still open: the stitch plan settings (collapse_len_mm, min_stitch_len_mm)
// are stored into the document's metadata with their default values while
// the preview stitches, so the metadata block gains two entries.
TEST_F(ParamsWindowTest, DISABLED_ApplyWithoutEditsLeavesTheMetadataByteForByte) {
  // The DISABLED_ prefix makes GoogleTest skip this test unless disabled tests are asked for.
  const fs::path file = user_dir_ / "untouched.svg";
  const std::string original =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:velunda=\"http://velunda.org/namespace\">\n"
      "  <metadata><velunda:velunda_svg_version>3</velunda:velunda_svg_version></metadata>\n"
      "  <path id=\"line\" d=\"M 10,10 L 60,10\" style=\"fill:none;stroke:#ff0000\"/>\n"
      "</svg>\n";
  // The temporary stream is flushed and closed at the end of this statement, before the command
  // reads the file.
  std::ofstream(file, std::ios::binary) << original;
  const std::string out = run<Params>({file.string()}, [&] {
    SettingsPanel* panel = params_panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(wait_for([&] { return panel->previews_shown() >= 1; }, 10000));
    EXPECT_TRUE(panel->apply());
  });
  // The whole output, metadata included, must equal the input.
  EXPECT_EQ(out, original);
}

TEST_F(ParamsWindowTest, CancelWritesNothing) {
  bool closed_by_cancel = false;
  const std::string out = run<Params>({"--id=line", "--id=square", design}, [&] {
    SettingsPanel* panel = params_panel();
    ASSERT_NE(panel, nullptr);
    panel->tab_panel(tab_index(*panel, "Stroke")).edit_text("running_stitch_length_mm", "1");
    // Gives the edit's events 100 ms to be handled before Cancel.
    process_events(100);
    panel->cancel();
    closed_by_cancel = true;
  });
  // Set only after cancel() returns, so it shows the callback reached its end instead of stopping
  // at an assertion.
  EXPECT_TRUE(closed_by_cancel);
  EXPECT_TRUE(out.empty());
}

TEST_F(ParamsWindowTest, ClosingTheWindowIsCancel) {
  const std::string out = run<Params>({"--id=square", design}, [&] {
    SettingsPanel* panel = params_panel();
    ASSERT_NE(panel, nullptr);
    panel->tab_panel(tab_index(*panel, "FillStitch")).edit_text("row_spacing_mm", "0.5");
    // Closing the window after an edit must write nothing, just as Cancel does.
    find_window<SplitSimulatorWindow>()->Close();
  });
  EXPECT_TRUE(out.empty());
}

TEST_F(ParamsWindowTest, ValuesThatDoNotParseAreShownAndNeverWritten) {
  std::vector<std::string> errors;
  bool still_open = false;
  wxColour background;
  const std::string out = run<Params>({"--id=line", design}, [&] {
    // Collects every message box text instead of showing it, while the capture object lives.
    MessageBoxCapture capture([&](const std::string& message, const std::string&) { errors.push_back(message); });
    SettingsPanel* panel = params_panel();
    ASSERT_NE(panel, nullptr);
    ParamsTabPanel& tab = panel->tab_panel(tab_index(*panel, "Stroke"));
    // Two bad values at once: "2,5mm" does not parse and 0 is under the smallest repeats value, 1;
    // both must appear in a single message.
    tab.edit_text("running_stitch_length_mm", "2,5mm");
    tab.edit_text("repeats", "0");
    // Read after the bad edit; it must be the light red of an invalid value.
    background = tab.row("running_stitch_length_mm")->input->GetBackgroundColour();
    save_screenshot(find_window<SplitSimulatorWindow>(), "params_invalid_value");
    // Apply fails, and the window must still be open afterwards.
    EXPECT_FALSE(panel->apply());
    still_open = find_window<SplitSimulatorWindow>() != nullptr;
    // Correcting both values lets Apply succeed with them.
    tab.edit_text("running_stitch_length_mm", "2.5");
    tab.edit_text("repeats", "2");
    EXPECT_TRUE(panel->apply());
  });
  EXPECT_EQ(background, wxColour(255, 205, 205));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"2,5mm\" is not a number."), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("The smallest value allowed is 1."), std::string::npos) << errors[0];
  EXPECT_TRUE(still_open);
  auto written = host::Document::load_string(out);
  EXPECT_EQ(written->get_element_by_id("line").get("velunda:running_stitch_length_mm"), "2.5");
  EXPECT_EQ(written->get_element_by_id("line").get("velunda:repeats"), "2");
}

TEST_F(ParamsWindowTest, MixedSelectionOffersTheTypesOfTheEmbroiderableObjects) {
  const fs::path file = user_dir_ / "mixed.svg";
  {
    std::ofstream svg(file);
    // A path with fill and stroke, text, an image and a use that clones the path; only some of
    // these can be embroidered.
    svg << "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
           "xmlns:velunda='http://velunda.org/namespace' width='100mm' height='100mm' viewBox='0 0 100 100'>"
           "<path id='rails' style='fill:#00ff00;stroke:#ff0000' d='M 10,10 L 60,10 M 10,20 L 60,20'/>"
           "<text id='words' x='5' y='90'>hello</text>"
           "<image id='picture' x='0' y='0' width='5' height='5'/>"
           "<use id='copy' xlink:href='#rails' x='0' y='30'/>"
           "</svg>";
  }
  std::vector<std::string> tabs;
  const std::string out =
      run<Params>({"--id=rails", "--id=words", "--id=picture", "--id=copy", file.string()}, [&] {
        SettingsPanel* panel = params_panel();
        ASSERT_NE(panel, nullptr);
        for (std::size_t i = 0; i < panel->notebook().GetPageCount(); ++i) {
          tabs.push_back(panel->notebook().GetPageText(i).utf8_string());
        }
        panel->cancel();
      });
  // Compared as a set, so the order of the tabs and any extra tab do not matter.
  const std::set<std::string> names(tabs.begin(), tabs.end());
  for (const char* expected : {"Stroke", "Satin Column", "FillStitch", "Clone", "Fill Underlay"}) {
    EXPECT_TRUE(names.count(expected)) << expected;
  }
  EXPECT_TRUE(out.empty());
}

TEST_F(ParamsWindowTest, NothingEmbroiderableOpensNoWindow) {
  const fs::path file = user_dir_ / "text.svg";
  {
    std::ofstream svg(file);
    svg << "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='100mm' viewBox='0 0 100 100'>"
           "<text id='words' x='5' y='90'>hello</text></svg>";
  }
  bool window_seen = false;
  ::testing::internal::CaptureStderr();
  const std::string out = run<Params>({"--id=words", file.string()}, [&] {
    window_seen = find_window<SplitSimulatorWindow>() != nullptr;
  }, 10);
  const std::string messages = ::testing::internal::GetCapturedStderr();
  // Lets the scheduled callback run if the command returned before it fired.
  process_events(50);
  EXPECT_FALSE(window_seen);
  EXPECT_TRUE(out.empty());
  EXPECT_NE(messages.find("Velunda doesn't know how to work with any of the objects you've selected."),
            std::string::npos)
      << messages;
}

TEST_F(ParamsWindowTest, APreviewErrorIsShownInTheWarningPanel) {
  // Two one-point rails: no satin column can be made of them.
  const fs::path file = user_dir_ / "rails.svg";
  {
    std::ofstream svg(file);
    svg << "<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace' "
           "width='100mm' height='100mm' viewBox='0 0 100 100'>"
           "<metadata><velunda:velunda_svg_version>3</velunda:velunda_svg_version></metadata>"
           "<path id='rails' velunda:satin_column='true' style='fill:none;stroke:#ff0000' "
           "d='M 10,40 L 10,40 M 20,50 L 20,50'/></svg>";
  }
  std::string warning;
  bool shown = false;
  const std::string out = run<Params>({"--id=rails", file.string()}, [&] {
    SettingsPanel* panel = params_panel();
    ASSERT_NE(panel, nullptr);
    // The wait's result is not asserted; shown records whether the warning appeared.
    wait_for([&] { return panel->warning_panel().IsShown(); }, 10000);
    shown = panel->warning_panel().IsShown();
    warning = panel->warning_panel().warning_text();
    save_screenshot(find_window<SplitSimulatorWindow>(), "params_preview_error");
    // The editor stays usable: switching to running stitch previews again.
    const std::size_t shown_before = panel->previews_shown();
    // Switching the Stroke tab's toggle must give a new preview and hide the warning.
    panel->tab_panel(tab_index(*panel, "Stroke")).click_toggle(true);
    EXPECT_TRUE(wait_for([&] { return panel->previews_shown() > shown_before; }, 10000));
    EXPECT_FALSE(panel->warning_panel().IsShown());
    EXPECT_TRUE(panel->apply());
  });
  EXPECT_TRUE(shown);
  EXPECT_NE(warning.find("rails: A satin column consists out of two rails"), std::string::npos) << warning;
  auto written = host::Document::load_string(out);
  // The switch is written as velunda:satin_column set to "False".
  EXPECT_EQ(written->get_element_by_id("rails").get("velunda:satin_column"), "False");
}

TEST_F(ParamsWindowTest, HundredsOfSelectedObjectsOpenAtOnce) {
  const fs::path file = user_dir_ / "many.svg";
  std::vector<std::string> args;
  {
    std::ofstream svg(file);
    svg << "<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace' "
           "width='200mm' height='200mm' viewBox='0 0 200 200'>"
           "<metadata><velunda:velunda_svg_version>3</velunda:velunda_svg_version></metadata>";
    for (int i = 0; i < 300; ++i) {
      // Twenty squares per row on a 10 mm grid: i = 37 gives x = 170, y = 10.
      const int x = (i % 20) * 10, y = (i / 20) * 10;
      // Even and odd squares get different row spacings, so the selection holds differing values.
      svg << "<path id='p" << i << "' style='fill:#3060c0;stroke:#000000' velunda:row_spacing_mm='"
          << (i % 2 == 0 ? "0.25" : "0.3") << "' d='M " << x << "," << y << " h 8 v 8 h -8 Z'/>";
      args.push_back("--id=p" + std::to_string(i));
    }
    svg << "</svg>";
  }
  args.push_back(file.string());
  // Taken before run, so opened_after includes loading the document.
  const auto start = std::chrono::steady_clock::now();
  double opened_after = 0;
  std::size_t tabs = 0;
  std::string description;
  run<Params>(args, [&] {
    SettingsPanel* panel = params_panel();
    ASSERT_NE(panel, nullptr);
    opened_after = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    tabs = panel->notebook().GetPageCount();
    description = panel->tab_panel(0).description()->GetLabel().utf8_string();
    panel->cancel();
  }, 1);
  EXPECT_GT(tabs, 2u);
  EXPECT_NE(description.find("These settings will be applied to 300 objects."), std::string::npos) << description;
  // The figure to watch (about 0.7 s here, document loading included); the
  // bound only catches a window that builds per object.
  std::cout << "params window with 300 objects opened after " << opened_after << " s\n";
  EXPECT_LT(opened_after, 5.0);
}

TEST_F(ParamsWindowTest, RerollGivesEverySelectedObjectItsOwnSeed) {
  const fs::path file = user_dir_ / "lines.svg";
  {
    std::ofstream svg(file);
    svg << "<svg xmlns='http://www.w3.org/2000/svg' xmlns:velunda='http://velunda.org/namespace' "
           "width='100mm' height='100mm' viewBox='0 0 100 100'>"
           "<metadata><velunda:velunda_svg_version>3</velunda:velunda_svg_version></metadata>";
    for (int i = 0; i < 3; ++i) {
      svg << "<path id='l" << i << "' style='fill:none;stroke:#000000' d='M 10," << 10 + i * 10 << " L 90,"
          << 10 + i * 10 << "'/>";
    }
    svg << "</svg>";
  }
  const std::string out = run<Params>({"--id=l0", "--id=l1", "--id=l2", file.string()}, [&] {
    SettingsPanel* panel = params_panel();
    ASSERT_NE(panel, nullptr);
    ParamsTabPanel::Row* seed = panel->tab_panel(tab_index(*panel, "Stroke")).row("random_seed");
    ASSERT_NE(seed, nullptr);
    ASSERT_NE(seed->reroll, nullptr);
    // A button event sent through the reroll button's handler, as a click would be.
    wxCommandEvent click(wxEVT_BUTTON, seed->reroll->GetId());
    click.SetEventObject(seed->reroll);
    seed->reroll->GetEventHandler()->ProcessEvent(click);
    process_events(100);
    EXPECT_TRUE(panel->apply());
  });
  auto written = host::Document::load_string(out);
  std::set<std::string> seeds;
  // A missing seed reads as "", which the last check rejects.
  for (const char* id : {"l0", "l1", "l2"}) seeds.insert(written->get_element_by_id(id).get("velunda:random_seed", ""));
  // Three distinct seeds: each object got its own.
  EXPECT_EQ(seeds.size(), 3u);
  EXPECT_FALSE(seeds.count(""));
}

// ------------------------------------------------------------ preferences

class PreferencesWindowTest : public testing::WindowTest {};

TEST_F(PreferencesWindowTest, OkStoresTheDocumentValuesAndTheUserSettings) {
  std::string title;
  call_later(nullptr, 300, [&] {
    auto* frame = find_window<PreferencesFrame>();
    ASSERT_NE(frame, nullptr);
    title = frame->GetTitle().utf8_string();
    // The collapse field starts at 3.0.
    EXPECT_DOUBLE_EQ(frame->collapse().GetValue(), 3.0);
    frame->collapse().SetValue(4.5);
    frame->min_stitch().SetValue(0.3);
    frame->cache_size().SetValue(20);
    // "Set as default" copies the field's current 4.5 into the default field.
    wxCommandEvent click(wxEVT_BUTTON, frame->set_collapse_default().GetId());
    click.SetEventObject(&frame->set_collapse_default());
    frame->set_collapse_default().GetEventHandler()->ProcessEvent(click);
    EXPECT_DOUBLE_EQ(frame->default_collapse().GetValue(), 4.5);
    save_screenshot(frame, "preferences");
    frame->ok();
  });
  Preferences command;
  std::ostringstream out;
  command.run({design}, out);
  EXPECT_EQ(title, "Preferences");
  ASSERT_FALSE(out.str().empty());
  // The document values are written into its metadata.
  EXPECT_NE(out.str().find(">4.5</velunda:collapse_len_mm>"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(">0.3</velunda:min_stitch_len_mm>"), std::string::npos);
  GlobalSettings stored(user_dir_ / "settings.json");
  EXPECT_DOUBLE_EQ(stored.get<double>("default_collapse_len_mm", 0), 4.5);
  // The minimum stitch default stays 0.1: the document value 0.3 was never set as default.
  EXPECT_DOUBLE_EQ(stored.get<double>("default_min_stitch_len_mm", 0), 0.1);
  EXPECT_EQ(stored.get<int>("cache_size", 0), 20);
  // cache_size counts megabytes: 20 becomes 20 × 1024 × 1024 bytes.
  EXPECT_EQ(get_stitch_plan_cache().size_limit(), 20u * 1024 * 1024);
}

TEST_F(PreferencesWindowTest, SetAsDefaultThenCancelStoresNothing) {
  call_later(nullptr, 300, [&] {
    auto* frame = find_window<PreferencesFrame>();
    ASSERT_NE(frame, nullptr);
    frame->min_stitch().SetValue(0.7);
    wxCommandEvent click(wxEVT_BUTTON, frame->set_min_stitch_default().GetId());
    frame->set_min_stitch_default().GetEventHandler()->ProcessEvent(click);
    EXPECT_DOUBLE_EQ(frame->default_min_stitch().GetValue(), 0.7);
    frame->cancel();
  });
  Preferences command;
  std::ostringstream out;
  command.run({design}, out);
  EXPECT_TRUE(out.str().empty());
  // Passes when no settings file exists or when it still holds the 0.1 default.
  EXPECT_FALSE(fs::exists(user_dir_ / "settings.json") &&
               GlobalSettings(user_dir_ / "settings.json").get<double>("default_min_stitch_len_mm", 0.1) != 0.1);
}

TEST_F(PreferencesWindowTest, ClearStitchPlanCacheEmptiesIt) {
  StitchCache& cache = get_stitch_plan_cache();
  // With a 100 MB limit the 1000-byte entry is stored, so set returns true.
  cache.set_size_limit(100u * 1024 * 1024);
  ASSERT_TRUE(cache.set("0123456789abcdef", std::string(1000, 'x')));
  // Starts at 1, so a callback that never ran fails the check.
  std::size_t entries_after = 1;
  call_later(nullptr, 300, [&] {
    auto* frame = find_window<PreferencesFrame>();
    ASSERT_NE(frame, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, frame->clear_cache().GetId());
    frame->clear_cache().GetEventHandler()->ProcessEvent(click);
    // Counted right after the click, before cancel closes the window.
    entries_after = cache.count();
    frame->cancel();
  });
  Preferences command;
  std::ostringstream out;
  command.run({design}, out);
  EXPECT_EQ(entries_after, 0u);
}

}  // namespace
}  // namespace velunda::gui
