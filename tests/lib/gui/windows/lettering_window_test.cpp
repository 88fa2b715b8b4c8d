// The lettering command with its real window: typing, choosing a font and
// options, applying, editing a group again, aborting and cancelling. The
// document that comes out on standard output is checked.
#include <wx/statbox.h>
#include <wx/uiaction.h>

#include <fstream>
#include <sstream>

#include "exceptions.hpp"
#include "extensions/lettering.hpp"
#include "extensions/lettering_edit_json.hpp"
#include "extensions/lettering_font_sample.hpp"
#include "gui/edit_json/edit_json_panel.hpp"
#include "gui/lettering/font_sample.hpp"
#include "gui/lettering/lettering_panel.hpp"
#include "gui/message_box.hpp"
#include "gui/message_window.hpp"
#include "gui/split_simulator_window.hpp"
#include "host/document.hpp"
#include "lettering/letter_groups.hpp"
#include "lettering/lettering_settings.hpp"
#include "window_test_support.hpp"

namespace velunda::gui {
namespace {

using testing::save_screenshot;

const std::string FIXTURE = std::string(VELUNDA_TEST_DIR) + "/fixtures/lettering.svg";

template <class Window>
Window* find_window() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* found = dynamic_cast<Window*>(window); found != nullptr && !found->IsBeingDeleted())
      return found;
  }
  return nullptr;
}

// Fixture that runs the lettering command against lettering.svg and drives its window from a timed
// callback.
class LetteringWindowTest : public testing::WindowTest {
 protected:
  // Runs the command; `drive` gets the window's panel once it is open.
  std::string run_lettering(const std::vector<std::string>& ids,
                            const std::function<void(LetteringPanel&)>& drive) {
    // The callback is scheduled before run(), because run() blocks in the window's event loop.
    // After 400 ms it checks the window title and panel type and then hands the panel to `drive`.
    call_later(nullptr, 400, [&] {
      auto* window = find_window<SplitSimulatorWindow>();
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(window->GetTitle(), "Velunda Lettering");
      auto* panel = dynamic_cast<LetteringPanel*>(window->settings_panel());
      ASSERT_NE(panel, nullptr);
      drive(*panel);
    });
    std::vector<std::string> args;
    // Each selected id becomes one --id= argument, and the fixture path comes last.
    for (const std::string& id : ids) args.push_back("--id=" + id);
    args.push_back(FIXTURE);
    Lettering command;
    std::ostringstream out;
    command.run(args, out);
    // Returns the document written on standard output, or an empty string when nothing was
    // applied.
    return out.str();
  }

  // Setting a selection in code sends no event, so the event is built and processed by hand. This
  // makes the panel's handlers run as if the user had chosen the item.
  static void pick(wxControlWithItems* control, const std::string& item, wxEventType type) {
    ASSERT_TRUE(control->SetStringSelection(wxString::FromUTF8(item))) << item;
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(control->GetSelection());
    control->GetEventHandler()->ProcessEvent(event);
  }

  // Same pattern as pick, but for a choice chosen by index.
  static void select(wxChoice* control, int index) {
    control->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, control->GetId());
    event.SetEventObject(control);
    event.SetInt(index);
    control->GetEventHandler()->ProcessEvent(event);
  }

  // Same pattern for a checkbox, with the checked state carried in the event's int.
  static void check(wxCheckBox* box, bool value) {
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(value);
    box->GetEventHandler()->ProcessEvent(event);
  }

  // Waits up to 10000 for more than `after` finished renderings. The renderer may not exist yet,
  // so it is checked for null first.
  static bool wait_for_preview(LetteringPanel& panel, std::uint64_t after) {
    return wait_for([&] { return panel.renderer() && panel.renderer()->finished_renderings() > after; },
                    10000);
  }

  // Copies the chooser's current entries, so filtering results can be compared as lists.
  static std::vector<std::string> chooser_items(LetteringPanel& panel) {
    std::vector<std::string> items;
    for (unsigned i = 0; i < panel.font_chooser()->GetCount(); ++i) {
      items.push_back(panel.font_chooser()->GetString(i).utf8_string());
    }
    return items;
  }
};

// Collects every descendant that has a velunda:lettering attribute, in the order descendants()
// visits them.
std::vector<host::Element> lettering_groups(host::Document& document) {
  std::vector<host::Element> out;
  for (host::Element node : document.root().descendants()) {
    if (node.has("velunda:lettering")) out.push_back(node);
  }
  return out;
}

TEST_F(LetteringWindowTest, TypedTextWithFontAndOptionsIsWrittenAsALetteringGroup) {
  bool typed = false;
  const std::string out = run_lettering({}, [&](LetteringPanel& panel) {
    // Choosing the display name stores the font's id in the model.
    pick(panel.font_chooser(), "Velunda Sans Running", wxEVT_COMBOBOX);
    EXPECT_EQ(panel.model().settings()["font"], "velunda_sans_running");
    // The font's height of 10 mm and its scale range of 60 %–300 % give 6 mm–30 mm.
    EXPECT_EQ(panel.size_line_text(), "Height: 10.0mm Scale:60% - 300% (6.00mm - 30.00mm)");

    // Real key presses: without a window manager the keyboard follows the pointer.
    wxUIActionSimulator input;
    input.MouseMove(panel.text_editor()->GetScreenRect().GetPosition() + wxPoint(20, 20));
    panel.text_editor()->SetFocus();
    // Lets focus and pointer events settle before the keys are sent.
    process_events(200);
    input.Text("Hi Bo");
    // The typed text arrives through the event loop, so the test polls for it. The result is kept
    // in `typed` and checked after run(), because an ASSERT here would only leave the lambda.
    typed = wait_for([&] { return panel.text_editor()->GetValue() == "Hi Bo"; });

    select(panel.align_text(), 1);
    // SetValue on a spin control sends no event, so a wxEVT_SPINCTRL event is processed by hand.
    panel.scale_spinner()->SetValue(120);
    wxSpinEvent spin(wxEVT_SPINCTRL, panel.scale_spinner()->GetId());
    spin.SetEventObject(panel.scale_spinner());
    panel.scale_spinner()->GetEventHandler()->ProcessEvent(spin);
    check(panel.back_and_forth(), true);

    // The count is taken after the last change, so the wait only ends on a rendering that finished
    // later.
    const std::uint64_t before = panel.renderer()->finished_renderings();
    EXPECT_TRUE(wait_for_preview(panel, before));
    process_events(300);
    save_screenshot(wxGetTopLevelParent(&panel), "lettering_window");
    EXPECT_TRUE(panel.apply());
  });
  ASSERT_TRUE(typed);
  ASSERT_FALSE(out.empty());
  auto document = host::Document::load_string(out);
  const std::vector<host::Element> groups = lettering_groups(*document);
  ASSERT_EQ(groups.size(), 4u);  // the three of the fixture and the new one
  host::Element group = groups.back();
  EXPECT_EQ(group.label(), "Velunda Lettering");
  // The new group goes into layer1 of the fixture.
  EXPECT_EQ(group.parent().get("id", ""), "layer1");
  const nlohmann::json settings = nlohmann::json::parse(group.get("velunda:lettering", ""));
  EXPECT_EQ(settings["text"], "Hi Bo");
  EXPECT_EQ(settings["font"], "velunda_sans_running");
  EXPECT_EQ(settings["scale"], 120);
  EXPECT_EQ(settings["text_align"], 1);
  EXPECT_EQ(settings["back_and_forth"], true);
  ASSERT_EQ(group.child_list().size(), 1u);
  host::Element destination = group.child_list().front();
  EXPECT_EQ(destination.label(), "Velunda Sans Running scale 120%");
  // A scale of 120 % is written as scale(1.2) on the destination group.
  EXPECT_EQ(destination.get("transform", ""), "scale(1.2)");
  // "Hi Bo" has four letters. The space makes no glyph.
  EXPECT_EQ(lettering::marked_descendants(destination, "glyph").size(), 4u);
  // The alignment chosen is remembered for the next new text.
  EXPECT_EQ(global_settings().get<int>("lettering_align_text", 0), 1);
}

// Selecting one glyph inside group "old" reopens that group with its stored settings.
TEST_F(LetteringWindowTest, SelectionInsideAGroupEditsThatGroupAgain) {
  const std::string out = run_lettering({"old_glyph"}, [&](LetteringPanel& panel) {
    // The Base64 settings of the older document are shown.
    EXPECT_EQ(panel.text_editor()->GetValue(), "Old");
    EXPECT_EQ(panel.font_chooser()->GetValue(), "Velunda Sans Running");
    EXPECT_EQ(panel.scale_spinner()->GetValue(), 150);
    panel.text_editor()->SetValue("Old\nNew");
    // Any finished rendering will do, because nothing rendered before this point.
    EXPECT_TRUE(wait_for_preview(panel, 0));
    EXPECT_TRUE(panel.apply());
  });
  ASSERT_FALSE(out.empty());
  auto document = host::Document::load_string(out);
  host::Element group = document->get_element_by_id("old");
  ASSERT_TRUE(group);
  // The group is edited in place, so there are still three lettering groups.
  EXPECT_EQ(lettering_groups(*document).size(), 3u);
  const nlohmann::json settings = nlohmann::json::parse(group.get("velunda:lettering", ""));
  EXPECT_EQ(settings["text"], "Old\nNew");
  EXPECT_EQ(settings["scale"], 150);
  // The old destination element is gone, replaced by a new child.
  EXPECT_FALSE(document->get_element_by_id("old_destination"));
  ASSERT_EQ(group.child_list().size(), 1u);
  EXPECT_EQ(group.child_list().front().label(), "Velunda Sans Running scale 150%");
  // "Old\nNew" gives two lines.
  EXPECT_EQ(lettering::marked_descendants(group, "line").size(), 2u);
  // The other groups are as they were.
  EXPECT_TRUE(document->get_element_by_id("other_glyph"));
}

// Glyphs from two different groups cannot be edited together. The message window appears, and
// run() ends by throwing SystemExit with status 1.
TEST_F(LetteringWindowTest, PartsOfTwoGroupsAbortWithStatusOne) {
  bool shown = false;
  call_later(nullptr, 300, [&] {
    auto* window = find_window<AbortMessageWindow>();
    ASSERT_NE(window, nullptr);
    shown = true;
    window->Destroy();
  });
  Lettering command;
  std::ostringstream out;
  try {
    command.run({"--id=old_glyph", "--id=other_glyph", FIXTURE}, out);
    // Reached only if run() returned instead of throwing.
    ADD_FAILURE() << "the command went on";
  } catch (const SystemExit& exit) {
    EXPECT_EQ(exit.status(), 1);
  }
  EXPECT_TRUE(shown);
  EXPECT_TRUE(out.str().empty());
}

TEST_F(LetteringWindowTest, CancelWritesNothingEvenAfterAPreview) {
  const std::string out = run_lettering({"line"}, [&](LetteringPanel& panel) {
    panel.text_editor()->SetValue("Abc");
    EXPECT_TRUE(wait_for_preview(panel, 0));
    // Closing the window discards the preview, so nothing is written.
    wxGetTopLevelParent(&panel)->Close();
  });
  EXPECT_TRUE(out.empty());
}

TEST_F(LetteringWindowTest, MissingFontIsReplacedAfterTellingTheUser) {
  std::vector<std::string> messages;
  // Each message-box text is recorded through the callback.
  MessageBoxCapture capture(
      [&](const std::string& message, const std::string&) { messages.push_back(message); });
  // The "lost" group names a font that cannot be found. The panel must pick another font and
  // report this once.
  const std::string out = run_lettering({"lost_glyph"}, [&](LetteringPanel& panel) {
    EXPECT_EQ(panel.text_editor()->GetValue(), "Lost");
    EXPECT_FALSE(panel.font_chooser()->GetValue().empty());
    EXPECT_NE(panel.model().settings()["font"], "no_such_font");
    panel.cancel();
  });
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "This text was created using the font \"no_such_font\", but Velunda can't find that font.  A "
            "default font "
            "will be substituted.");
  EXPECT_TRUE(out.empty());
}

TEST_F(LetteringWindowTest, FiltersNarrowTheFontList) {
  run_lettering({}, [&](LetteringPanel& panel) {
    const std::vector<std::string> all = chooser_items(panel);
    ASSERT_GE(all.size(), 2u);
    // Our embroidery fonts by name, then the installed outline fonts by name.
    const auto installed = std::find_if(all.begin(), all.end(), [&](const std::string& name) {
      return panel.model().font_by_marked_name(name)->is_installed();
    });
    EXPECT_TRUE(std::is_sorted(all.begin(), installed));
    EXPECT_TRUE(std::is_sorted(installed, all.end()));
    EXPECT_TRUE(std::all_of(installed, all.end(), [&](const std::string& name) {
      return panel.model().font_by_marked_name(name)->is_installed();
    }));
    EXPECT_NE(std::find(installed, all.end(), "DejaVu Sans Book (fill)"), all.end());

    // A letter only some of our fonts have (Cyrillic) removes the others at once.
    check(panel.glyph_filter(), true);
    panel.text_editor()->SetValue(wxString::FromUTF8("Ж"));
    const std::vector<std::string> with_zhe = chooser_items(panel);
    EXPECT_LT(with_zhe.size(), all.size());
    EXPECT_NE(std::find(with_zhe.begin(), with_zhe.end(), "Velunda Sans Fill"), with_zhe.end());
    EXPECT_EQ(std::find(with_zhe.begin(), with_zhe.end(), "Velunda Sans Running"), with_zhe.end());

    // The language filter keeps the fonts that sew Russian.
    check(panel.glyph_filter(), false);
    // Changing the language filter in code sends no event, so one is processed by hand. Selection
    // 0 later undoes the filter.
    panel.language_filter()->SetStringSelection("Russian");
    wxCommandEvent language(wxEVT_COMBOBOX, panel.language_filter()->GetId());
    panel.language_filter()->GetEventHandler()->ProcessEvent(language);
    const std::vector<std::string> russian = chooser_items(panel);
    EXPECT_NE(std::find(russian.begin(), russian.end(), "Velunda Serif Running"), russian.end());
    EXPECT_EQ(std::find(russian.begin(), russian.end(), "Velunda Sans Running"), russian.end());
    panel.language_filter()->SetSelection(0);
    panel.language_filter()->GetEventHandler()->ProcessEvent(language);
    check(panel.glyph_filter(), true);

    // A size no font reaches empties the chooser and marks the filter box.
    panel.size_filter()->SetValue(99);
    // The same event object is reused for both size changes.
    wxSpinDoubleEvent spin(wxEVT_SPINCTRLDOUBLE, panel.size_filter()->GetId());
    panel.size_filter()->GetEventHandler()->ProcessEvent(spin);
    EXPECT_EQ(panel.font_chooser()->GetCount(), 0u);
    // With no font left, the filter box turns red.
    EXPECT_EQ(panel.filter_box()->GetForegroundColour(), wxColour(255, 0, 0));

    // 30 mm with the 20 mm fill font: 150 percent.
    panel.size_filter()->SetValue(30);
    panel.size_filter()->GetEventHandler()->ProcessEvent(spin);
    // Choosing the font while the size filter is set also moves the scale spinner and the model.
    pick(panel.font_chooser(), "Velunda Sans Fill", wxEVT_COMBOBOX);
    EXPECT_EQ(panel.scale_spinner()->GetValue(), 150);
    EXPECT_EQ(panel.model().settings()["scale"], 150);
    panel.cancel();
  });
}

// A copy of a shipped font is placed in the custom font folder as "vanishing" and deleted just
// before it is chosen. Applying must then fail with one error message, keep the window open and
// write nothing.
TEST_F(LetteringWindowTest, FontFolderThatDisappearsIsReportedAndNothingIsApplied) {
  const fs::path fonts = user_dir_ / "custom_fonts";
  fs::create_directories(fonts);
  fs::copy(fs::path(VELUNDA_SOURCE_DIR) / "fonts/velunda_sans_running", fonts / "vanishing");
  lettering::set_custom_font_dir(fonts.string());
  std::vector<std::string> messages;
  MessageBoxCapture capture(
      [&](const std::string& message, const std::string&) { messages.push_back(message); });
  bool applied = true;
  const std::string out = run_lettering({}, [&](LetteringPanel& panel) {
    std::string vanishing;
    // The copy is listed under a name that contains, but is not equal to, "Velunda Sans Running".
    for (const std::string& item : chooser_items(panel)) {
      if (item != "Velunda Sans Running" && item.find("Velunda Sans Running") != std::string::npos)
        vanishing = item;
    }
    ASSERT_FALSE(vanishing.empty());
    panel.text_editor()->SetValue("Gone");
    fs::remove_all(fonts / "vanishing");
    pick(panel.font_chooser(), vanishing, wxEVT_COMBOBOX);
    applied = panel.apply();
    // The window stays open for another font or Cancel.
    EXPECT_FALSE(panel.IsBeingDeleted());
    panel.cancel();
  });
  EXPECT_FALSE(applied);
  ASSERT_EQ(messages.size(), 1u);
  // rfind(…, 0) == 0 checks that the message starts with the error text.
  EXPECT_EQ(messages[0].rfind("Error: Text cannot be applied to the document.\n", 0), 0u) << messages[0];
  EXPECT_TRUE(out.empty());
}

// The font sample frame sets every glyph of the chosen font into a new "Font Sample" layer and
// remembers the line width and the font in the global settings.
TEST_F(LetteringWindowTest, FontSampleSetsEveryGlyphIntoANewLayer) {
  call_later(nullptr, 400, [&] {
    auto* frame = find_window<FontSampleFrame>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTitle(), "Font Sampling");
    ASSERT_TRUE(frame->font_chooser()->SetStringSelection("Velunda Sans Running"));
    // Setting the selection in code sends no event, so the handler is called directly.
    frame->on_font_changed();
    EXPECT_EQ(frame->direction()->GetValue(), wxString::FromUTF8("→"));
    frame->max_line_width()->SetValue(150);
    save_screenshot(frame, "font_sample_window");
    EXPECT_TRUE(frame->apply());
  });
  LetteringFontSample command;
  std::ostringstream out;
  command.run({FIXTURE}, out);
  ASSERT_FALSE(out.str().empty());
  auto document = host::Document::load_string(out.str());
  host::Element layer;
  for (host::Element child : document->root().children()) {
    if (child.label() == "Font Sample") layer = child;
  }
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer.get("inkscape:groupmode", ""), "layer");
  // The chosen font yields at least 90 glyphs, set on more than three lines at a width of 150.
  const std::size_t glyphs = lettering::marked_descendants(layer, "glyph").size();
  EXPECT_GE(glyphs, 90u);
  EXPECT_GT(lettering::marked_children(layer, "line").size(), 3u);
  EXPECT_EQ(global_settings().get<int>("font_sampling_max_line_width", 0), 150);
  EXPECT_EQ(global_settings().get<std::string>("last_font", ""), "Velunda Sans Running");
}

TEST_F(LetteringWindowTest, FontSampleCancelledAddsNoLayer) {
  call_later(nullptr, 400, [&] {
    auto* frame = find_window<FontSampleFrame>();
    ASSERT_NE(frame, nullptr);
    frame->Close();
  });
  LetteringFontSample command;
  std::ostringstream out;
  command.run({FIXTURE}, out);
  // Closing the frame adds no layer, so the output, whether empty or a document, has no "Font
  // Sample" text.
  EXPECT_EQ(out.str().find("Font Sample"), std::string::npos);
}

TEST_F(LetteringWindowTest, EditJsonTunesKerningAndWritesFontJson) {
  // A copy of the test font in the custom font folder: the installed fonts stay untouched.
  const fs::path fonts = user_dir_ / "custom_fonts";
  fs::create_directories(fonts / "test_font");
  const fs::path source = fs::path(VELUNDA_SOURCE_DIR) / "tests/lib/lettering/fixtures/test_font";
  // Only font.json and "→.svg" are copied. Editing the kerning rewrites the copy's font.json.
  for (const char* file : {"font.json", "→.svg"}) fs::copy_file(source / file, fonts / "test_font" / file);
  lettering::set_custom_font_dir(fonts.string());
  std::size_t rows_for_a = 0;
  call_later(nullptr, 400, [&] {
    auto* window = find_window<SplitSimulatorWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle(), "Velunda Edit JSON");
    auto* panel = dynamic_cast<LetteringEditJsonPanel*>(window->settings_panel());
    ASSERT_NE(panel, nullptr);
    wxBitmapComboBox* chooser = panel->font_chooser();
    for (unsigned i = 0; i < chooser->GetCount(); ++i) {
      if (chooser->GetString(i).utf8_string().find("Test Font") != std::string::npos)
        chooser->SetSelection(static_cast<int>(i));
    }
    panel->on_font_changed();
    ASSERT_NE(panel->model(), nullptr);
    EXPECT_EQ(panel->model()->font().name(), "Test Font");
    panel->pages()->SetSelection(4);
    // After the filter is set, the list is filled explicitly once the pending events have run.
    panel->kerning_filter()->SetValue("A");
    process_events(100);
    panel->fill_kerning_list();
    rows_for_a = static_cast<std::size_t>(panel->kerning_list()->GetItemCount());
    int row = wxNOT_FOUND;
    for (int i = 0; i < panel->kerning_list()->GetItemCount(); ++i) {
      // The row whose first column is "A V" is searched for. Its value starts at 3.
      if (panel->kerning_list()->GetTextValue(static_cast<unsigned>(i), 0) == "A V") row = i;
    }
    ASSERT_NE(row, wxNOT_FOUND);
    panel->kerning_list()->SelectRow(static_cast<unsigned>(row));
    EXPECT_EQ(panel->kerning_list()->GetTextValue(static_cast<unsigned>(row), 1), "3");
    // A word is no number: the edit is refused.
    EXPECT_FALSE(panel->kerning_list()->edit_last_column(static_cast<unsigned>(row), "wide"));
    EXPECT_TRUE(panel->kerning_list()->edit_last_column(static_cast<unsigned>(row), "7.5"));
    panel->text_before()->SetValue("VA");
    const std::uint64_t before = panel->renderer()->finished_renderings();
    // The test waits for a rendering finished after this call, so the preview uses the new kerning
    // value.
    panel->update_preview();
    EXPECT_TRUE(wait_for([&] { return panel->renderer()->finished_renderings() > before; }, 10000));
    EXPECT_TRUE(panel->warning()->IsShown() == false);
    save_screenshot(window, "edit_json_window");
    EXPECT_TRUE(panel->apply());
  });
  LetteringEditJson command;
  std::ostringstream out;
  command.run({FIXTURE}, out);
  EXPECT_GT(rows_for_a, 10u);
  const nlohmann::json written = nlohmann::json::parse(std::ifstream(fonts / "test_font" / "font.json"));
  // The edited value reaches font.json on disk, and the font's name is kept.
  EXPECT_EQ(written["kerning_pairs"]["A V"], 7.5);
  EXPECT_EQ(written["name"], "Test Font");
  // The document goes back without the preview layer.
  if (!out.str().empty()) {
    auto document = host::Document::load_string(out.str());
    // The document is compared with the fixture by the number of root children.
    EXPECT_EQ(document->root().child_list().size(),
              host::Document::load_file(FIXTURE)->root().child_list().size());
  }
}

}  // namespace
}  // namespace velunda::gui
