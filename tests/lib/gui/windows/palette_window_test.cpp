// The palette choice window of apply_palette: its pages, the preselected
// palette, and what Apply and closing choose.
#include <wx/button.h>
#include <wx/uiaction.h>

#include <sstream>

#include "extensions/apply_palette.hpp"
#include "gui/palette_window.hpp"
#include "host/document.hpp"
#include "metadata.hpp"
#include "threads/catalog.hpp"
#include "window_test_support.hpp"

namespace velunda::gui {
namespace {

using testing::save_screenshot;

class PaletteWindowTest : public testing::WindowTest {};

// Returns the first PaletteWindow among wxTopLevelWindows that is not being deleted, or nullptr.
// Destroy on a top-level window only schedules its deletion, so a window closed by an earlier step
// can still be listed and must be skipped.
PaletteWindow* open_window() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* found = dynamic_cast<PaletteWindow*>(window); found && !found->IsBeingDeleted()) return found;
  }
  return nullptr;
}

// The order the choice lists them in, so index 0 is "Acme 5" and index 2 is "Zeta".
const std::vector<std::string> NAMES = {"Acme 5", "Studio Basics", "Zeta"};

TEST_F(PaletteWindowTest, PagesAndPreselection) {
  // Built and shown directly, not through choose_palette, so nothing blocks and its widgets can be
  // checked at once.
  auto* window = new PaletteWindow(NAMES, std::string("Studio Basics"));
  window->Show();
  EXPECT_EQ(window->GetTitle(), "Velunda");
  // Asserted rather than expected, so the page texts below are never read past the page count.
  ASSERT_EQ(window->notebook().GetPageCount(), 2u);
  EXPECT_EQ(window->notebook().GetPageText(0), "Palettes");
  EXPECT_EQ(window->notebook().GetPageText(1), "Help");
  EXPECT_EQ(window->choice().GetCount(), 3u);
  EXPECT_EQ(window->choice().GetStringSelection(), "Studio Basics");
  save_screenshot(window, "palette_window");
  // Switching to page 1 before the second screenshot captures the Help page instead of the palette
  // list.
  window->notebook().SetSelection(1);
  save_screenshot(window, "palette_window_help");
  window->Destroy();

  // A remembered palette that is no longer installed selects nothing.
  auto* other = new PaletteWindow(NAMES, std::string("Gone"));
  // wxNOT_FOUND is what a wxChoice reports when nothing is selected.
  EXPECT_EQ(other->choice().GetSelection(), wxNOT_FOUND);
  other->Destroy();
}

TEST_F(PaletteWindowTest, ApplyClickedForRealChoosesTheSelection) {
  // choose_palette below waits for an answer, so the window is driven from this callback 300 ms
  // later and found by scanning the top-level windows.
  call_later(nullptr, 300, [] {
    PaletteWindow* window = open_window();
    ASSERT_NE(window, nullptr);
    // Index 2 of NAMES is "Zeta", the value the call below must return.
    window->choice().SetSelection(2);
    auto* apply = dynamic_cast<wxButton*>(window->FindWindow(wxID_APPLY));
    ASSERT_NE(apply, nullptr);
    // A simulated real mouse click, aimed 5 pixels inside the button's top-left corner so that it
    // lands on the button.
    wxUIActionSimulator input;
    input.MouseMove(apply->GetScreenRect().GetPosition() + wxPoint(5, 5));
    input.MouseClick();
  });
  // With no remembered palette nothing is preselected, so "Zeta" can only come from the selection
  // made in the callback.
  EXPECT_EQ(choose_palette(NAMES, std::nullopt), std::optional<std::string>("Zeta"));
}

TEST_F(PaletteWindowTest, ApplyWithoutSelectionOrClosingChoosesNothing) {
  call_later(nullptr, 300, [] {
    PaletteWindow* window = open_window();
    ASSERT_NE(window, nullptr);
    // Nothing was preselected and nothing selected, so Apply has no palette to return.
    window->apply();
  });
  EXPECT_EQ(choose_palette(NAMES, std::nullopt), std::nullopt);

  call_later(nullptr, 300, [] {
    PaletteWindow* window = open_window();
    ASSERT_NE(window, nullptr);
    window->Close();
  });
  // Closing returns nothing even though "Acme 5" is preselected: the preselection alone is never
  // chosen.
  EXPECT_EQ(choose_palette(NAMES, std::string("Acme 5")), std::nullopt);
}

const std::string design = std::string(VELUNDA_TEST_DIR) + "/fixtures/design.svg";

// The command from its command line: the window offers the installed
// palettes, and Apply recolours the document and names the palette in it.
TEST_F(PaletteWindowTest, ApplyPaletteCommandRecoloursAndRemembers) {
  set_palette_dirs({fs::path(VELUNDA_SOURCE_DIR) / "tests/lib/extensions/fixtures/palettes"});
  std::vector<std::string> offered;
  call_later(nullptr, 500, [&] {
    PaletteWindow* window = open_window();
    ASSERT_NE(window, nullptr);
    // Records every offered name before index 0 is selected and applied.
    for (unsigned i = 0; i < window->choice().GetCount(); ++i) offered.push_back(window->choice().GetString(i).utf8_string());
    window->choice().SetSelection(0);
    window->apply();
  });
  ApplyPalette command;
  std::ostringstream out;
  // The command runs on the design and writes the recoloured document to out.
  command.run({design}, out);
  set_palette_dirs({development_palettes_dir()});
  // The single offered name is "Acme 5", while the file read below is "Velunda Acme.gpl", so the
  // name shown is not the file name.
  EXPECT_EQ(offered, std::vector<std::string>{"Acme 5"});
  auto document = host::Document::load_string(out.str());
  // The document's metadata names the applied palette under "thread-palette" as a JSON string.
  EXPECT_EQ(VelundaMetadata(document->root()).get("thread-palette"), nlohmann::json("Acme 5"));
  EXPECT_EQ(global_settings().get<std::string>("last_applied_palette", ""), "Acme 5");
  // Every colour of the design is now one of the palette's threads.
  ThreadPalette palette = ThreadPalette::from_file(fs::path(VELUNDA_SOURCE_DIR) /
                                                   "tests/lib/extensions/fixtures/palettes/Velunda Acme.gpl");
  // Counts checked colours, so the test fails if no colour at all was compared.
  int recoloured = 0;
  for (host::Element e : document->root().descendants()) {
    if (!e.is(host::Tag::Path)) continue;
    for (const char* property : {"fill", "stroke"}) {
      std::optional<std::string> value = e.style().get(property);
      // Missing values, "none" and any value not written as a hex colour are not palette colours
      // and are skipped.
      if (!value || *value == "none" || !value->starts_with("#")) continue;
      EXPECT_TRUE(palette.contains(ThreadColor(*value))) << *value;
      ++recoloured;
    }
  }
  EXPECT_GT(recoloured, 0);
}

TEST_F(PaletteWindowTest, ApplyPaletteClosedWritesNothing) {
  call_later(nullptr, 500, [] {
    PaletteWindow* window = open_window();
    ASSERT_NE(window, nullptr);
    // Closing instead of applying: the command must then write nothing at all to out.
    window->Close();
  });
  ApplyPalette command;
  std::ostringstream out;
  command.run({design}, out);
  EXPECT_TRUE(out.str().empty());
}

}  // namespace
}  // namespace velunda::gui
