// The "Generate Swatches" window and the test_swatches command driven
// through it: the fields and their ranges, Apply writing the grid, a
// refused Apply keeping the window open, and closing without Apply.
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include <fstream>
#include <sstream>

#include "extensions/test_swatches.hpp"
#include "gui/test_swatches_window.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"
#include "window_test_support.hpp"

namespace velunda::gui {
namespace {

using testing::save_screenshot;

// Returns the first top-level window of the given type that is not already queued for destruction,
// or nullptr.
template <class Window>
Window* find_window() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* found = dynamic_cast<Window*>(window); found != nullptr && !found->IsBeingDeleted()) return found;
  }
  return nullptr;
}

// One open stroked path with id p inside layer1; the swatches replace it in the same layer.
const std::string SWATCH_DESIGN =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
    "xmlns:velunda='http://velunda.org/namespace' width='100mm' height='100mm' viewBox='0 0 100 100'>"
    "<g id='layer1' inkscape:groupmode='layer'>"
    "<path id='p' style='fill:none;stroke:#000000' d='M 0,0 L 10,0 L 10,4'/></g></svg>";

class TestSwatchesWindowTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    testing::WindowTest::SetUp();
    file_ = user_dir_ / "swatch.svg";
    // The design is written into the test's user directory so the command reads a real file.
    std::ofstream(file_) << SWATCH_DESIGN;
  }
  std::string run_with(const std::function<void(TestSwatchesWindow&)>& drive) {
    bool shown = false;
    // shown and drive are captured by reference, so the callback must run before command.run
    // returns; EXPECT_TRUE(shown) checks that it did.
    call_later(nullptr, 300, [&] {
      auto* window = find_window<TestSwatchesWindow>();
      ASSERT_NE(window, nullptr);
      shown = true;
      drive(*window);
    });
    TestSwatches command;
    std::ostringstream out;
    // The output stays empty unless Apply wrote a document.
    command.run({"--id=p", file_.string()}, out);
    EXPECT_TRUE(shown);
    return out.str();
  }
  fs::path file_;
};

TEST_F(TestSwatchesWindowTest, FieldsStartAsDocumented) {
  // The window is built directly with the command's stroke choices and no parent, to check the
  // start values without running the command.
  TestSwatchesWindow* window = new TestSwatchesWindow(nullptr, TestSwatches::stroke_choices(), nullptr);
  window->Show();
  EXPECT_EQ(window->GetTitle(), "Generate Swatches");
  ASSERT_EQ(window->notebook().GetPageCount(), 2u);
  EXPECT_EQ(window->notebook().GetPageText(0), "Options");
  EXPECT_EQ(window->notebook().GetPageText(1), "Help");
  EXPECT_EQ(window->parameter_field().GetValue(), "Running Stitch Tolerance mm");
  EXPECT_EQ(window->parameter_field().GetCount(), 15u);
  EXPECT_DOUBLE_EQ(window->start_field().GetValue(), 2.5);
  EXPECT_DOUBLE_EQ(window->start_field().GetMax(), 500.0);
  EXPECT_DOUBLE_EQ(window->step_field().GetValue(), 0.5);
  EXPECT_DOUBLE_EQ(window->step_field().GetMin(), 0.01);
  EXPECT_EQ(window->columns_field().GetValue(), 1);
  EXPECT_EQ(window->rows_field().GetMax(), 100);
  EXPECT_DOUBLE_EQ(window->spacing_field().GetValue(), 5.0);
  EXPECT_EQ(window->start_field().GetDigits(), 2u);
  save_screenshot(window, "test_swatches");
  window->notebook().SetSelection(1);
  save_screenshot(window, "test_swatches_help");
  window->Close();
}

TEST_F(TestSwatchesWindowTest, ApplyWritesTheGrid) {
  std::string out = run_with([](TestSwatchesWindow& window) {
    window.parameter_field().SetValue("Repeats");
    window.start_field().SetValue(1.0);
    window.step_field().SetValue(1.0);
    window.columns_field().SetValue(2);
    window.rows_field().SetValue(2);
    // The Apply button, clicked for real.
    auto* apply = dynamic_cast<wxButton*>(window.FindWindow(wxID_APPLY));
    ASSERT_NE(apply, nullptr);
    wxUIActionSimulator input;
    input.MouseMove(apply->GetScreenRect().GetPosition() + wxPoint(5, 5));
    input.MouseClick();
  });
  ASSERT_FALSE(out.empty());
  // The namespace is registered before parsing so velunda: attributes can be read back.
  register_velunda_namespace();
  auto document = host::Document::load_string(out);
  // The original path p is gone, replaced in layer1 by the grid.
  EXPECT_FALSE(document->get_element_by_id("p"));
  std::vector<std::string> values;
  for (host::Element e : document->get_element_by_id("layer1").children()) values.push_back(e.get("velunda:repeats", ""));
  // Start 1.0 and step 1.0 over a 2 × 2 grid give four swatches with repeats 1, 2, 3 and 4, in
  // that order.
  EXPECT_EQ(values, (std::vector<std::string>{"1.0", "2.0", "3.0", "4.0"}));
}

TEST_F(TestSwatchesWindowTest, RefusedApplyKeepsTheWindowOpenAndClosingWritesNothing) {
  std::string warning;
  std::string out = run_with([&](TestSwatchesWindow& window) {
    window.parameter_field().SetValue("velunda:no_such_thing");
    // An unknown parameter name makes Apply refuse; the window stays open and its warning names
    // the parameter.
    window.apply();
    process_events(50);
    warning = window.warning();
    EXPECT_EQ(find_window<TestSwatchesWindow>(), &window);
    save_screenshot(&window, "test_swatches_refused");
    // Closing without a successful Apply writes nothing, so out stays empty.
    window.Close();
  });
  EXPECT_NE(warning.find("no_such_thing"), std::string::npos) << warning;
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace velunda::gui
