// The print command's information window: its text and size, closing
// itself within a quarter second once the server has stopped, the Close
// button stopping the server, and the whole command with its window.
#include <httplib.h>
#include <wx/button.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <sstream>

#include "extensions/print.hpp"
#include "gui/print_window.hpp"
#include "host/document.hpp"
#include "metadata.hpp"
#include "window_test_support.hpp"

namespace velunda::gui {
namespace {

using namespace std::chrono_literals;
using testing::save_screenshot;

// Scans the top-level windows for a PrintInfoWindow that is not being deleted. A window scheduled
// for destruction stays in wxTopLevelWindows, and this check makes it count as already gone.
bool print_window_open() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (dynamic_cast<PrintInfoWindow*>(window) != nullptr && !window->IsBeingDeleted()) return true;
  }
  return false;
}

class PrintWindowTest : public testing::WindowTest {};

TEST_F(PrintWindowTest, ClosesSoonAfterTheServerStops) {
  std::atomic<bool> stopped = false;
  bool stop_asked = false;
  // The window polls the first callback to learn whether the server has stopped, and calls the
  // second when it closes. Both capture locals by reference, so the test waits for the window to
  // go before returning.
  auto* window = new PrintInfoWindow(nullptr, [&] { return stopped.load(); }, [&] { stop_asked = true; });
  window->Show();
  EXPECT_EQ(window->GetTitle(), "Velunda Print");
  EXPECT_EQ(window->GetSize(), wxSize(450, 350));
  // Wrapping turns spaces into line breaks.
  std::string text = window->message().GetLabel().utf8_string();
  std::replace(text.begin(), text.end(), '\n', ' ');
  EXPECT_NE(text.find("A print preview has been opened in your web browser."), std::string::npos) << text;
  EXPECT_NE(text.find("or you can close it manually if necessary."), std::string::npos) << text;
  EXPECT_EQ(window->message().GetFont().GetPointSize(), 14);
  save_screenshot(window, "print_window");
  // While the stop callback still answers false, running events for a while must leave the window
  // open.
  process_events(400);
  EXPECT_TRUE(print_window_open());

  stopped = true;
  const auto since = std::chrono::steady_clock::now();
  // The wait may run up to 2000 so a failure cannot hang, but the elapsed check then requires
  // closing within 450 ms of stopped becoming true.
  ASSERT_TRUE(wait_for([] { return !print_window_open(); }, 2000));
  EXPECT_LT(std::chrono::steady_clock::now() - since, 450ms);
  // Closing always tells the server to stop; it already had.
  EXPECT_TRUE(stop_asked);
}

TEST_F(PrintWindowTest, ShowsTheAddressAndWhetherTheBrowserStarted) {
  const std::string url = "http://127.0.0.1:43210/abc/";
  struct Case {
    std::optional<std::string> browser_error;
    const char* says;
    const char* name;
  } cases[] = {
      {std::nullopt, "A print preview has been opened in your web browser.", "print_window_address"},
      {"Your web browser could not be opened (xdg-open): it ended with status 3",
       "Your web browser could not be started.", "print_window_no_browser"},
  };
  for (const Case& c : cases) {
    // The constructor's fourth and fifth arguments are the address and an optional browser error.
    // The address field must show the URL and be read-only.
    auto* window = new PrintInfoWindow(nullptr, [] { return false; }, [] {}, url, c.browser_error);
    window->Show();
    ASSERT_NE(window->address(), nullptr);
    EXPECT_EQ(window->address()->GetValue().utf8_string(), url);
    EXPECT_FALSE(window->address()->IsEditable());
    std::string text = window->message().GetLabel().utf8_string();
    std::replace(text.begin(), text.end(), '\n', ' ');
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    if (c.browser_error) {
      // When there is a browser error, the success sentence must not appear as well.
      EXPECT_EQ(text.find("has been opened"), std::string::npos) << text;
    }
    // Everything, the Close button included, lies inside the window.
    auto* close = window->FindWindow(wxID_CLOSE);
    ASSERT_NE(close, nullptr);
    const wxRect inside = window->GetClientRect();
    // Each bottom-right corner is converted to client coordinates, so a layout that pushes the
    // button or the address past the window's edge fails.
    EXPECT_TRUE(inside.Contains(window->ScreenToClient(close->GetScreenRect().GetBottomRight()))) << c.name;
    EXPECT_TRUE(inside.Contains(window->ScreenToClient(window->address()->GetScreenRect().GetBottomRight())))
        << c.name;
    save_screenshot(window, c.name);
    window->Close();
    // Waiting for this window to go keeps the next case's close check about its own window only.
    ASSERT_TRUE(wait_for([] { return !print_window_open(); }, 1000));
  }
}

TEST_F(PrintWindowTest, CloseButtonStopsTheServer) {
  bool stop_asked = false;
  auto* window = new PrintInfoWindow(nullptr, [] { return false; }, [&] { stop_asked = true; });
  window->Show();
  auto* close = dynamic_cast<wxButton*>(window->FindWindow(wxID_CLOSE));
  ASSERT_NE(close, nullptr);
  // Sends the button's event straight to its handler, so no real mouse input is needed.
  wxCommandEvent click(wxEVT_BUTTON, wxID_CLOSE);
  click.SetEventObject(close);
  close->GetEventHandler()->ProcessEvent(click);
  ASSERT_TRUE(wait_for([] { return !print_window_open(); }, 1000));
  EXPECT_TRUE(stop_asked);
}

TEST_F(PrintWindowTest, CommandRunsItsWindowUntilThePageIsGone) {
  Print command;
  // The page pings five times 100 ms apart, which stays within the 400 ms ping timeout. It then
  // stops, so the timeout is what ends the command.
  command.timeouts.interval = 50ms;
  command.timeouts.ping_timeout = 400ms;
  bool window_seen = false;
  command.open_page = [&](const std::string& url) {
    // A page that pings a few times and goes away.
    std::thread([url] {
      const std::size_t slash = url.find('/', 17);
      httplib::Client client("127.0.0.1", std::stoi(url.substr(17, slash - 17)));
      for (int i = 0; i < 5; ++i) {
        client.Get((url.substr(slash) + "ping").c_str());
        std::this_thread::sleep_for(100ms);
      }
      // This last request sets client-name, which the check below expects to find in the written
      // document.
      client.Post((url.substr(slash) + "settings/client-name").c_str(), R"({"value": "Window test"})",
                  "application/json");
    }).detach();
  };
  // command.run blocks while its window is open, so the window is checked from a scheduled
  // callback 200 after the start.
  call_later(nullptr, 200, [&] { window_seen = print_window_open(); });
  std::ostringstream out;
  command.run({std::string(VELUNDA_TEST_DIR) + "/fixtures/design.svg"}, out);
  EXPECT_TRUE(window_seen);
  // Once run has returned, the window must be gone.
  EXPECT_FALSE(print_window_open());
  auto back = host::Document::load_string(out.str());
  EXPECT_EQ(VelundaMetadata(back->root()).get<std::string>("client-name", ""), "Window test");
}

}  // namespace
}  // namespace velunda::gui
