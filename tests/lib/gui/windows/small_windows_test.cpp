// The About window, the message window, the update request and the element
// info table.
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include "gui/about_window.hpp"
#include "gui/element_info_window.hpp"
#include "gui/message_window.hpp"
#include "gui/update_request.hpp"
#include "window_test_support.hpp"

namespace velunda::gui {
namespace {

using testing::save_screenshot;

// Returns the first live top-level window of the given type, skipping any already being deleted,
// or nullptr.
template <class Window>
Window* find_window() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* found = dynamic_cast<Window*>(window); found != nullptr && !found->IsBeingDeleted()) return found;
  }
  return nullptr;
}

class SmallWindowsTest : public testing::WindowTest {};

TEST_F(SmallWindowsTest, AboutHasTheAboutAndLicensePages) {
  auto* about = new AboutWindow();
  about->Show();
  ASSERT_EQ(about->notebook().GetPageCount(), 2u);
  EXPECT_EQ(about->notebook().GetPageText(0), "About");
  EXPECT_EQ(about->notebook().GetPageText(1), "License");
  save_screenshot(about, "about");
  about->notebook().SetSelection(1);
  // The licence file of the checkout, read from the program's bundle.
  const std::string license = about->license_field().GetValue().utf8_string();
  EXPECT_NE(license.find("GPL-3.0-or-later"), std::string::npos);
  EXPECT_NE(license.find("GNU GENERAL PUBLIC LICENSE"), std::string::npos);
  EXPECT_NE(license.find("Version 3, 29 June 2007"), std::string::npos);
  save_screenshot(about, "about_license");
  about->Close();
  process_events(50);
  // After Close and an event pass, no live About window may remain.
  EXPECT_EQ(find_window<AboutWindow>(), nullptr);
}

TEST_F(SmallWindowsTest, MessageWindowWaitsUntilClosed) {
  bool seen = false;
  // show_abort_message blocks until its window is closed, so this callback is scheduled first to
  // find the window and click OK. The offset of 5, 5 lands inside the button. seen proves that the
  // callback ran.
  call_later(nullptr, 300, [&] {
    auto* window = find_window<AbortMessageWindow>();
    ASSERT_NE(window, nullptr);
    seen = true;
    save_screenshot(window, "message_window");
    // The OK button, clicked for real.
    auto* ok = dynamic_cast<wxButton*>(window->FindWindow(wxID_OK));
    ASSERT_NE(ok, nullptr);
    wxUIActionSimulator input;
    input.MouseMove(ok->GetScreenRect().GetPosition() + wxPoint(5, 5));
    input.MouseClick();
  });
  show_abort_message("Please select at least one element.", std::string(ELEMENT_INFO_URL));
  EXPECT_TRUE(seen);
}

TEST_F(SmallWindowsTest, UpdateRequestAnswers) {
  call_later(nullptr, 300, [] {
    auto* dialog = find_window<UpdateRequestDialog>();
    ASSERT_NE(dialog, nullptr);
    save_screenshot(dialog, "update_request");
    // OK is sent as a synthesized button event, which must make the request answer true.
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(dialog->FindWindow(wxID_OK));
    dialog->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(click);
  });
  EXPECT_TRUE(ask_for_document_update());

  // Closing the window is Cancel.
  call_later(nullptr, 300, [] {
    auto* dialog = find_window<UpdateRequestDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->Close();
  });
  EXPECT_FALSE(ask_for_document_update());
}

TEST_F(SmallWindowsTest, ElementInfoRowsAndColours) {
  // Two items are headlines, and each one adds a colour row, so these five items make seven list
  // rows. Path1's colour row is row 5. The last item's fifth field turns its row, row 6, pale red.
  std::vector<ListItem> items = {
      {"All Selected Elements", "", std::nullopt, true},
      {"Stitches", "120"},
      {},
      {"Path (path1)", "", std::array<double, 3>{255, 0, 0}, true},
      {"Stitches", "0", std::nullopt, false, true},
  };
  auto* window = new ElementInfoWindow(nullptr, items);
  window->Show();
  wxListCtrl& list = window->list();
  // Each headline is followed by a row of its colour.
  ASSERT_EQ(list.GetItemCount(), 7);
  EXPECT_EQ(list.GetItemText(0), "All Selected Elements");
  EXPECT_EQ(list.GetItemBackgroundColour(0), *wxBLACK);
  EXPECT_EQ(list.GetItemText(2), "Stitches");
  EXPECT_EQ(list.GetItemText(2, 1), "120");
  EXPECT_EQ(list.GetItemBackgroundColour(5), wxColour(255, 0, 0));
  EXPECT_EQ(list.GetItemBackgroundColour(6), wxColour("#ffdddd"));
  save_screenshot(window, "element_info_table");
}

}  // namespace
}  // namespace velunda::gui
