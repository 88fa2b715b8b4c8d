// Shared by the window tests: the toolkit started once, a scratch user
// directory per test (settings and presets), plans and screenshots.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/toplevel.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "gui/app.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "utils/paths.hpp"
#include "utils/settings.hpp"

namespace velunda::gui::testing {

namespace fs = std::filesystem;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_gui();
    user_dir_ = fs::temp_directory_path() /
                ("velunda_gui_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(user_dir_);
    fs::create_directories(user_dir_);
    set_user_dir_override(user_dir_);
    global_settings().reload(user_dir_ / "settings.json");
  }
  void TearDown() override {
    if (!gui_started()) return;
    for (wxWindow* window : wxTopLevelWindows) window->Destroy();
    process_events(50);
    set_user_dir_override({});
    fs::remove_all(user_dir_);
  }

  // Pumps events until `done` or the time is up; returns `done()`.
  static bool wait_for(const std::function<bool()>& done, int milliseconds = 3000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      process_events(10);
    }
    return true;
  }

  fs::path user_dir_;
};

// Saves what the screen shows of `window` into <build>/screenshots/, read
// from the X server with ImageMagick's import (the toolkit's screen reader
// may hand back a cached picture of the screen).
inline fs::path save_screenshot(wxWindow* window, const std::string& name) {
  window->Raise();
  window->Refresh();
  process_events(300);
  window->Update();
  process_events(100);
  const wxRect rect = window->GetScreenRect();
  const fs::path dir = fs::path(VELUNDA_BINARY_DIR) / "screenshots";
  fs::create_directories(dir);
  const fs::path file = dir / (name + ".png");
  const std::string command = "import -window root -crop " + std::to_string(rect.width) + "x" +
                              std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
                              std::to_string(rect.y) + " +repage '" + file.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) {
    wxScreenDC screen;
    wxBitmap bitmap(std::max(rect.width, 1), std::max(rect.height, 1), 24);
    {
      wxMemoryDC memory(bitmap);
      memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    bitmap.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG);
  }
  return file;
}

// A plan of `blocks` colours, each a zig-zag of `stitches` stitches
// ending in a trim, spread over about 60 x 40 mm.
inline StitchPlan zigzag_plan(int blocks, int stitches) {
  static const char* colors[] = {"#c0392b", "#2471a3", "#229954", "#d68910", "#7d3c98"};
  StitchPlan plan;
  for (int b = 0; b < blocks; ++b) {
    ColorBlock& block = plan.new_color_block(ThreadColor(colors[b % 5]));
    block.add_stitch(Point(0, b * 30.0), StitchOptions{.jump = true});
    for (int i = 1; i < stitches; ++i) {
      const double x = 220.0 * i / stitches;
      const double y = b * 30.0 + (i % 2 == 0 ? 0 : 25) + 10 * std::sin(i * 0.05);
      block.add_stitch(Point(x, y));
    }
    block.add_stitch(StitchOptions{.trim = true});
  }
  return plan;
}

}  // namespace velunda::gui::testing
