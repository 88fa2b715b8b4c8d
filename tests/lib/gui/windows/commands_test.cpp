// The window commands from their command line: they open their window,
// and leave the document unwritten.
#include <sstream>

#include "extensions/about.hpp"
#include "extensions/element_info.hpp"
#include "extensions/simulator.hpp"
#include "gui/about_window.hpp"
#include "gui/element_info_window.hpp"
#include "gui/message_window.hpp"
#include "gui/simulator/simulator_window.hpp"
#include "window_test_support.hpp"

namespace velunda::gui {
namespace {

using testing::save_screenshot;

// Scans the top-level windows and skips any window that is being deleted, so a window closed by an
// earlier test is not returned.
template <class Window>
Window* find_window() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* found = dynamic_cast<Window*>(window); found != nullptr && !found->IsBeingDeleted()) return found;
  }
  return nullptr;
}

const std::string design = std::string(VELUNDA_TEST_DIR) + "/fixtures/design.svg";

class WindowCommandTest : public testing::WindowTest {};

// The callback fires 500 ms into the command's own event loop, because run() blocks until the
// window closes. It reads the values, moves the display to the last stitch by passing a large
// number, saves a screenshot and closes the window so run() returns. ASSERT failures inside the
// lambda only leave the lambda, so the results are checked after run().
TEST_F(WindowCommandTest, SimulatorShowsTheDesignAndWritesNothing) {
  std::size_t stitches = 0;
  std::string dimensions;
  call_later(nullptr, 500, [&] {
    auto* window = find_window<SimulatorWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle(), "Embroidery Simulation");
    stitches = window->panel().drawing().simulation().num_stitches();
    dimensions = window->GetStatusBar()->GetStatusText(1).utf8_string();
    window->panel().drawing().set_current_stitch(1e9);
    save_screenshot(window, "simulator_command");
    window->Close();
  });
  Simulator command;
  std::ostringstream out;
  command.run({design}, out);
  EXPECT_GT(stitches, 20u);
  EXPECT_TRUE(dimensions.starts_with("Dimensions: 50.")) << dimensions;
  // The simulator writes no document to standard output.
  EXPECT_TRUE(out.str().empty());
}

TEST_F(WindowCommandTest, PageSpecsComeFromTheNamedView) {
  auto document = host::Document::load_file(design);
  PageSpecs specs = page_specs(*document, 10, 20);
  // 100 mm at 96 user units per inch.
  EXPECT_NEAR(specs.width, 377.95275590551185, 1e-9);
  EXPECT_EQ(specs.page_color, "#ffffee");
  EXPECT_EQ(specs.desk_color, "#d1d1d1");
  EXPECT_EQ(specs.border_color, "#666666");
  EXPECT_TRUE(specs.show_page_shadow);
  // min_x echoes the first offset passed in (10).
  EXPECT_EQ(specs.min_x, 10);
}

// With two ids selected, the window lists its rows as name/value pairs. They are copied out inside
// the callback and checked after the command returns.
TEST_F(WindowCommandTest, ElementInfoTable) {
  std::vector<std::pair<std::string, std::string>> rows;
  call_later(nullptr, 500, [&] {
    auto* window = find_window<ElementInfoWindow>();
    ASSERT_NE(window, nullptr);
    wxListCtrl& list = window->list();
    for (long i = 0; i < list.GetItemCount(); ++i) {
      rows.emplace_back(list.GetItemText(i).utf8_string(), list.GetItemText(i, 1).utf8_string());
    }
    save_screenshot(window, "element_info_command");
    window->Close();
  });
  ElementInfo command;
  std::ostringstream out;
  command.run({"--id=line", "--id=square", design}, out);
  EXPECT_TRUE(out.str().empty());
  ASSERT_GT(rows.size(), 12u);
  EXPECT_EQ(rows[0].first, "All Selected Elements");
  // A missing row reads "<missing>", so a failed expectation shows plainly that the row was
  // absent.
  auto value_of = [&](const std::string& name) {
    for (const auto& [n, v] : rows) {
      if (n == name) return v;
    }
    return std::string("<missing>");
  };
  EXPECT_EQ(value_of("Color Changes"), "1");
  EXPECT_EQ(value_of("Colors"), "2");
  EXPECT_EQ(value_of("Filter stitches smaller than (mm)"), "0.1");
  EXPECT_EQ(value_of("Type"), "Stroke");
  EXPECT_EQ(value_of("Stroke Method"), "Running Stitch / Bean Stitch");
  bool outline = false;
  for (const auto& [name, value] : rows) outline = outline || name == "Outline (line)";
  EXPECT_TRUE(outline);
}

TEST_F(WindowCommandTest, ElementInfoWithoutSelectionShowsTheMessageWindow) {
  bool shown = false;
  // With no --id, the command shows the abort message window instead of the table. The test
  // destroys that window directly.
  call_later(nullptr, 300, [&] {
    auto* window = find_window<AbortMessageWindow>();
    ASSERT_NE(window, nullptr);
    shown = true;
    window->Destroy();
  });
  ElementInfo command;
  std::ostringstream out;
  command.run({design}, out);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(out.str().empty());
}

// The About command opens its window, the test closes it, and nothing is written to standard
// output.
TEST_F(WindowCommandTest, AboutOpensAndCloses) {
  bool shown = false;
  call_later(nullptr, 300, [&] {
    auto* window = find_window<AboutWindow>();
    ASSERT_NE(window, nullptr);
    shown = true;
    window->Close();
  });
  About command;
  std::ostringstream out;
  command.run({design}, out);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(out.str().empty());
}

}  // namespace
}  // namespace velunda::gui
