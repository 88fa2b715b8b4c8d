// The palette choice window of apply_palette: its pages, the preselected
// palette, and what Apply and closing choose.
#include <wx/button.h>
#include <wx/uiaction.h>

#include "gui/palette_window.hpp"
#include "window_test_support.hpp"

namespace velunda::gui {
namespace {

using testing::save_screenshot;

class PaletteWindowTest : public testing::WindowTest {};

PaletteWindow* open_window() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* found = dynamic_cast<PaletteWindow*>(window); found && !found->IsBeingDeleted()) return found;
  }
  return nullptr;
}

const std::vector<std::string> NAMES = {"Acme 5", "Studio Basics", "Zeta"};

TEST_F(PaletteWindowTest, PagesAndPreselection) {
  auto* window = new PaletteWindow(NAMES, std::string("Studio Basics"));
  window->Show();
  EXPECT_EQ(window->GetTitle(), "Velunda");
  ASSERT_EQ(window->notebook().GetPageCount(), 2u);
  EXPECT_EQ(window->notebook().GetPageText(0), "Palettes");
  EXPECT_EQ(window->notebook().GetPageText(1), "Help");
  EXPECT_EQ(window->choice().GetCount(), 3u);
  EXPECT_EQ(window->choice().GetStringSelection(), "Studio Basics");
  save_screenshot(window, "palette_window");
  window->notebook().SetSelection(1);
  save_screenshot(window, "palette_window_help");
  window->Destroy();

  // A remembered palette that is no longer installed selects nothing.
  auto* other = new PaletteWindow(NAMES, std::string("Gone"));
  EXPECT_EQ(other->choice().GetSelection(), wxNOT_FOUND);
  other->Destroy();
}

TEST_F(PaletteWindowTest, ApplyClickedForRealChoosesTheSelection) {
  call_later(nullptr, 300, [] {
    PaletteWindow* window = open_window();
    ASSERT_NE(window, nullptr);
    window->choice().SetSelection(2);
    auto* apply = dynamic_cast<wxButton*>(window->FindWindow(wxID_APPLY));
    ASSERT_NE(apply, nullptr);
    wxUIActionSimulator input;
    input.MouseMove(apply->GetScreenRect().GetPosition() + wxPoint(5, 5));
    input.MouseClick();
  });
  EXPECT_EQ(choose_palette(NAMES, std::nullopt), std::optional<std::string>("Zeta"));
}

TEST_F(PaletteWindowTest, ApplyWithoutSelectionOrClosingChoosesNothing) {
  call_later(nullptr, 300, [] {
    PaletteWindow* window = open_window();
    ASSERT_NE(window, nullptr);
    window->apply();
  });
  EXPECT_EQ(choose_palette(NAMES, std::nullopt), std::nullopt);

  call_later(nullptr, 300, [] {
    PaletteWindow* window = open_window();
    ASSERT_NE(window, nullptr);
    window->Close();
  });
  EXPECT_EQ(choose_palette(NAMES, std::string("Acme 5")), std::nullopt);
}

}  // namespace
}  // namespace velunda::gui
