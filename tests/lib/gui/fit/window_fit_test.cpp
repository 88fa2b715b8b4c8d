// Every window with a simulator beside it opened by its real command on a
// 1280 x 720 screen with a window manager: the minimum size the window asks
// for (its WM_NORMAL_HINTS) fits the screen, the window lies on the screen,
// the buttons a user needs and the simulator's counter and view panel are
// inside it, and the keyboard starts in the field a user types first.
#include <wx/button.h>
#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/stattext.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <regex>

#include "extensions/lettering.hpp"
#include "extensions/lettering_edit_json.hpp"
#include "extensions/params.hpp"
#include "extensions/satin_multicolor.hpp"
#include "extensions/simulator.hpp"
#include "extensions/tartan.hpp"
#include "gui/lettering/lettering_panel.hpp"
#include "gui/simulator/simulator_window.hpp"
#include "gui/split_simulator_window.hpp"
#include "window_test_support.hpp"

namespace velunda::gui {
namespace {

namespace fs = std::filesystem;
using testing::save_screenshot;

const std::string WINDOW_FIXTURES = std::string(VELUNDA_TEST_DIR) + "/../windows/fixtures/";

const char* SATIN_DESIGN =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
    "xmlns:velunda='http://velunda.org/namespace' width='100mm' height='100mm' viewBox='0 0 100 100'>"
    "<g id='layer1' inkscape:groupmode='layer'>"
    "<path id='s' style='fill:none;stroke:#3366cc' velunda:satin_column='true' "
    "d='M 10,20 C 30,10 60,10 90,20 M 10,32 C 30,22 60,22 90,32 M 20,10 L 20,40'/></g></svg>";

std::string command_output(const std::string& command) {
  std::string text;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) text += buffer;
  return text;
}

// The minimum size the window asks the window manager for, read from the X
// server as the window manager reads it; absent when none is set.
std::optional<wxSize> hinted_minimum_size(wxTopLevelWindow* window) {
  const std::string title = window->GetTitle().utf8_string();
  const std::string ids = command_output("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
  std::istringstream lines(ids);
  std::string id;
  std::optional<wxSize> found;
  while (std::getline(lines, id)) {
    const std::string hints = command_output("xprop -id " + id + " WM_NORMAL_HINTS 2>/dev/null");
    std::smatch match;
    if (std::regex_search(hints, match, std::regex("minimum size: (\\d+) by (\\d+)"))) {
      const wxSize size(std::stoi(match[1]), std::stoi(match[2]));
      // The largest of the windows of that title (a toolkit may keep a
      // hidden helper of the same name).
      if (!found || size.x * size.y > found->x * found->y) found = size;
    }
  }
  return found;
}

// Brings the notebook page holding `widget` to the front.
void show_page_of(wxWindow* widget) {
  for (wxWindow* child = widget; child != nullptr && child->GetParent() != nullptr; child = child->GetParent()) {
    if (auto* notebook = dynamic_cast<wxNotebook*>(child->GetParent())) {
      const int page = notebook->FindPage(child);
      if (page != wxNOT_FOUND && notebook->GetSelection() != page) notebook->SetSelection(page);
    }
  }
}

void collect_buttons(wxWindow* window, const wxString& label, std::vector<wxButton*>& out) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* button = dynamic_cast<wxButton*>(child); button != nullptr && button->GetLabel() == label)
      out.push_back(button);
    collect_buttons(child, label, out);
  }
}

class WindowFitTest : public testing::WindowTest {
 protected:
  // What to check of one window once it is open.
  struct Expected {
    std::string title;
    std::vector<std::string> buttons;
    bool has_simulator = true;
  };

  // Checks the open window of that title.
  static void check_window(const Expected& expected, const std::string& screenshot) {
    wxTopLevelWindow* window = nullptr;
    for (wxWindow* w : wxTopLevelWindows) {
      auto* top = dynamic_cast<wxTopLevelWindow*>(w);
      if (top != nullptr && top->IsShown() && !top->IsBeingDeleted() && top->GetTitle().utf8_string() == expected.title)
        window = top;
    }
    ASSERT_NE(window, nullptr) << expected.title;
    process_events(500);
    const wxRect screen = wxDisplay(0u).GetGeometry();
    ASSERT_EQ(screen.GetSize(), wxSize(1280, 720));

    const std::optional<wxSize> minimum = hinted_minimum_size(window);
    ASSERT_TRUE(minimum.has_value()) << expected.title << ": no WM_NORMAL_HINTS minimum size";
    // What the two sides ask for, to tell which side is too big.
    std::string parts;
    if (auto* split = dynamic_cast<SplitSimulatorWindow*>(window)) {
      const wxSize settings = split->settings_panel()->GetEffectiveMinSize();
      const wxSize simulator = split->simulator().GetEffectiveMinSize();
      parts = " (settings " + std::to_string(settings.x) + "x" + std::to_string(settings.y) + ", simulator " +
              std::to_string(simulator.x) + "x" + std::to_string(simulator.y) + ")";
    }
    EXPECT_LE(minimum->x, screen.width) << expected.title << parts;
    EXPECT_LE(minimum->y, screen.height) << expected.title << parts;

    // A pixel or two of the frame's border may lie past the screen's edge.
    const wxRect screen_edges = wxRect(screen).Inflate(2);
    const wxRect frame = window->GetScreenRect();
    EXPECT_TRUE(screen_edges.Contains(frame)) << expected.title << ": " << frame.x << "," << frame.y << " " << frame.width
                                        << "x" << frame.height;
    auto inside = [&](wxWindow* widget, const std::string& what) {
      ASSERT_NE(widget, nullptr) << what;
      show_page_of(widget);
      process_events(100);
      EXPECT_TRUE(widget->IsShownOnScreen()) << expected.title << ": " << what;
      const wxRect rect = widget->GetScreenRect();
      EXPECT_TRUE(wxRect(frame).Inflate(2).Contains(rect) && screen.Contains(rect))
          << expected.title << ": " << what << " at " << rect.x << "," << rect.y << " " << rect.width << "x"
          << rect.height;
    };
    for (const std::string& label : expected.buttons) {
      std::vector<wxButton*> buttons;
      collect_buttons(window, wxString::FromUTF8(label), buttons);
      ASSERT_FALSE(buttons.empty()) << expected.title << ": no button " << label;
      // Buttons of rows the form hides (the weft's "Add" while warp and
      // weft are equal) need not show; one at least must.
      for (wxButton* button : buttons) show_page_of(button);
      process_events(100);
      std::size_t shown = 0;
      for (wxButton* button : buttons) {
        if (!button->IsShownOnScreen()) continue;
        ++shown;
        inside(button, label);
      }
      EXPECT_GT(shown, 0u) << expected.title << ": no " << label << " button shows";
    }
    if (expected.has_simulator) {
      SimulatorPanel* simulator = nullptr;
      if (auto* split = dynamic_cast<SplitSimulatorWindow*>(window)) simulator = &split->simulator();
      if (auto* alone = dynamic_cast<SimulatorWindow*>(window)) simulator = &alone->panel();
      ASSERT_NE(simulator, nullptr) << expected.title;
      inside(&simulator->view_panel(), "view panel");
      inside(&simulator->controls().stitch_field(), "stitch number field");
    }
    save_screenshot(window, screenshot);
  }

  // Opens `command` on `args`, checks its window and closes it.
  template <class Command>
  void open_and_check(std::vector<std::string> args, const Expected& expected, const std::string& screenshot,
                      const std::function<void(wxTopLevelWindow&)>& more = {}) {
    bool checked = false;
    call_later(nullptr, 1500, [&] {
      check_window(expected, screenshot);
      checked = true;
      for (wxWindow* w : wxTopLevelWindows) {
        auto* top = dynamic_cast<wxTopLevelWindow*>(w);
        if (top != nullptr && top->GetTitle().utf8_string() == expected.title && !top->IsBeingDeleted()) {
          if (more) more(*top);
          top->Close();
        }
      }
    });
    Command command;
    std::ostringstream out;
    command.run(args, out);
    EXPECT_TRUE(checked) << expected.title;
  }
};

TEST_F(WindowFitTest, ParameterEditor) {
  open_and_check<Params>({WINDOW_FIXTURES + "design.svg"},
                         {"Embroidery Params", {"Apply and Quit", "Use Last Settings", "Cancel"}}, "fit_params");
}

TEST_F(WindowFitTest, LetteringStartsInItsTextBox) {
  open_and_check<Lettering>({WINDOW_FIXTURES + "lettering.svg"},
                            {"Velunda Lettering", {"Apply and Quit", "Cancel"}}, "fit_lettering",
                            [](wxTopLevelWindow& window) {
                              auto* split = dynamic_cast<SplitSimulatorWindow*>(&window);
                              ASSERT_NE(split, nullptr);
                              auto* panel = dynamic_cast<LetteringPanel*>(split->settings_panel());
                              ASSERT_NE(panel, nullptr);
                              EXPECT_EQ(wxWindow::FindFocus(), panel->text_editor());
                            });
}

TEST_F(WindowFitTest, FontDescriptionEditor) {
  open_and_check<LetteringEditJson>({WINDOW_FIXTURES + "lettering.svg"},
                                    {"Velunda Edit JSON", {"Apply", "Cancel"}}, "fit_edit_json");
}

TEST_F(WindowFitTest, TartanEditor) {
  open_and_check<Tartan>({"--id=square", WINDOW_FIXTURES + "tartan_square.svg"},
                         {"Velunda Tartan", {"Add", "Apply", "Cancel"}}, "fit_tartan");
}

TEST_F(WindowFitTest, SatinMulticolor) {
  const fs::path file = user_dir_ / "satin.svg";
  std::ofstream(file) << SATIN_DESIGN;
  open_and_check<SatinMulticolor>({"--id=s", file.string()}, {"Velunda Multicolor Satin", {"Add", "Apply", "Cancel"}},
                                  "fit_satin_multicolor");
}

TEST_F(WindowFitTest, Simulator) {
  open_and_check<Simulator>({WINDOW_FIXTURES + "design.svg"}, {"Embroidery Simulation", {}}, "fit_simulator");
}

}  // namespace
}  // namespace velunda::gui
