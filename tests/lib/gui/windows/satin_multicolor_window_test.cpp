// The "Velunda Multicolor Satin" window and the satin_multicolor command
// driven through it: the rows and the total width, equal widths, the live
// preview of the copies, Apply writing them and Cancel writing nothing.
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include <fstream>
#include <sstream>

#include "extensions/satin_multicolor.hpp"
#include "gui/satin_multicolor_window.hpp"
#include "gui/split_simulator_window.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"
#include "window_test_support.hpp"

namespace velunda::gui {
namespace {

using testing::save_screenshot;

// The path is marked as a satin column and has stroke #3366cc, the colour of the panel's first
// row. Its data has two curved subpaths and a straight line crossing them.
const std::string SATIN_DESIGN =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
    "xmlns:velunda='http://velunda.org/namespace' width='100mm' height='100mm' viewBox='0 0 100 100'>"
    "<g id='layer1' inkscape:groupmode='layer'>"
    "<path id='s' style='fill:none;stroke:#3366cc' velunda:satin_column='true' "
    "d='M 10,20 C 30,10 60,10 90,20 M 10,32 C 30,22 60,22 90,32 M 20,10 L 20,40'/></g></svg>";

class SatinMulticolorWindowTest : public testing::WindowTest {
 protected:
  // Writes the design into the user directory, where each test's run reads it.
  void SetUp() override {
    testing::WindowTest::SetUp();
    file_ = user_dir_ / "satin.svg";
    std::ofstream(file_) << SATIN_DESIGN;
  }
  // Runs the command; `drive` gets the window's panel once it is shown.
  std::string run_with(const std::function<void(SplitSimulatorWindow&, MulticolorSatinPanel&)>& drive) {
    bool shown = false;
    call_later(nullptr, 300, [&] {
      SplitSimulatorWindow* window = nullptr;
      for (wxWindow* w : wxTopLevelWindows) {
        if (auto* found = dynamic_cast<SplitSimulatorWindow*>(w); found != nullptr && !found->IsBeingDeleted()) window = found;
      }
      ASSERT_NE(window, nullptr);
      auto* panel = dynamic_cast<MulticolorSatinPanel*>(window->settings_panel());
      ASSERT_NE(panel, nullptr);
      shown = true;
      drive(*window, *panel);
    });
    SatinMulticolor command;
    std::ostringstream out;
    // --id=s selects the single satin path of the design.
    command.run({"--id=s", file_.string()}, out);
    EXPECT_TRUE(shown);
    return out.str();
  }
  fs::path file_;
};

TEST_F(SatinMulticolorWindowTest, RowsEqualWidthsPreviewAndApply) {
  std::string out = run_with([this](SplitSimulatorWindow& window, MulticolorSatinPanel& panel) {
    EXPECT_EQ(window.GetTitle(), "Velunda Multicolor Satin");
    ASSERT_EQ(panel.notebook().GetPageCount(), 2u);
    EXPECT_EQ(panel.notebook().GetPageText(0), "Colorize");
    EXPECT_EQ(panel.notebook().GetPageText(1), "Help");
    // One row in the satin's colour to start with.
    ASSERT_EQ(panel.settings().stripes.size(), 1u);
    EXPECT_EQ(panel.settings().stripes[0].color, "#3366cc");
    EXPECT_EQ(panel.total_width_text(), "Total width: 100%");
    EXPECT_FALSE(panel.settings().random_seed.empty());

    panel.add_color();
    panel.set_color(1, "#ee8800");
    panel.add_color();
    ASSERT_EQ(panel.rows().size(), 3u);
    // Three colours at most a third each; the monochrome spin follows.
    EXPECT_NEAR(panel.settings().stripes[2].width, 100.0 / 3, 1e-9);
    EXPECT_NEAR(panel.monochrome_field().GetMax(), 100.0 / 3, 1e-6);
    // With three widths of 30, 90 is used. The remaining 10 is split over the two gaps, since the
    // last row has no margin, which gives a margin of 5 and keeps the total at 100%.
    panel.set_monochrome_width(30);
    EXPECT_NEAR(panel.settings().stripes[0].margin, 5, 1e-9);
    EXPECT_EQ(panel.total_width_text(), "Total width: 100%");
    // The first row cannot move up, the last has no margin, and the
    // per-row fields wait for equidistance to be switched off.
    EXPECT_FALSE(panel.rows()[0].up->IsShown());
    EXPECT_TRUE(panel.rows()[1].up->IsShown());
    EXPECT_FALSE(panel.rows()[2].margin->IsShown());
    EXPECT_FALSE(panel.rows()[1].width->IsEnabled());

    panel.remove_color(2);
    // Removing and moving rows is checked with waits, because the rows only change after those
    // calls.
    EXPECT_TRUE(wait_for([&] { return panel.rows().size() == 2u; }));
    panel.move_color_up(1);
    EXPECT_TRUE(wait_for([&] { return panel.settings().stripes[0].color == "#ee8800"; }));
    // Previews may take up to 10000 to appear. An empty warning text means the settings are
    // accepted.
    EXPECT_TRUE(wait_for([&] { return panel.previews_shown() > 0; }, 10000));
    EXPECT_EQ(panel.warning_text(), "");
    save_screenshot(&window, "satin_multicolor");
    panel.notebook().SetSelection(1);
    save_screenshot(&window, "satin_multicolor_help");
    panel.notebook().SetSelection(0);

    auto* apply = dynamic_cast<wxButton*>(window.FindWindow(wxID_APPLY));
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(apply->GetLabel(), "Apply");
    // Apply ends the command, which then writes the document.
    panel.apply();
  });
  ASSERT_FALSE(out.empty());
  register_velunda_namespace();
  auto document = host::Document::load_string(out);
  ASSERT_TRUE(document->get_element_by_id("s"));
  auto groups = document->xpath("//svg:g[@inkscape:label='Multicolor Satin Group']");
  ASSERT_EQ(groups.size(), 1u);  // the preview's groups are replaced, not added to
  std::vector<std::string> colours;
  // The copies' strokes follow the row order after the move: orange first, then the original blue.
  for (host::Element copy : groups[0].children()) colours.push_back(copy.style().get("stroke").value_or(""));
  EXPECT_EQ(colours, (std::vector<std::string>{"#ee8800", "#3366cc"}));
}

TEST_F(SatinMulticolorWindowTest, TotalAboveAHundredAndCancelWritesNothing) {
  std::string out = run_with([this](SplitSimulatorWindow& window, MulticolorSatinPanel& panel) {
    panel.add_color();
    // Turning equal widths off enables the per-row widths and disables the monochrome width.
    panel.set_equidistant(false);
    EXPECT_TRUE(panel.rows()[1].width->IsEnabled());
    EXPECT_FALSE(panel.monochrome_field().IsEnabled());
    panel.set_stripe(0, 60, 10);
    panel.set_stripe(1, 50, 0);
    // 60 + 10 + 50 gives 120%, which is flagged as too large.
    EXPECT_EQ(panel.total_width_text(), "Total width: 120%");
    EXPECT_TRUE(panel.total_width_too_large());
    // The wait's result is ignored, so the screenshot is taken even if no preview appeared.
    wait_for([&] { return panel.previews_shown() > 0; }, 10000);
    save_screenshot(&window, "satin_multicolor_too_wide");
    panel.cancel();
  });
  // After Cancel the command writes nothing at all.
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace velunda::gui
