// The tartan editor panel in a split window under Xvfb: the preview shows
// the pattern's colours and follows a change of a stripe; the tartan
// command opens it, writes the edited tartan on Apply and nothing on Cancel.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/hyperlink.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>

#include "extensions/tartan.hpp"
#include "gui/presets_panel.hpp"
#include "gui/split_simulator_window.hpp"
#include "gui/tartan/tartan_editor_panel.hpp"
#include "gui/warning_panel.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"
#include "tartan/tartan_settings.hpp"
#include "utils/units.hpp"
#include "window_test_support.hpp"

namespace velunda::gui {
namespace {

using testing::save_screenshot;

// The fixture holds a shape with id square, whose tartan and stitch settings the command tests
// read back, and an element with id line that carries no tartan.
const std::string tartan_design = std::string(VELUNDA_TEST_DIR) + "/fixtures/tartan_square.svg";

// The first warp stripe's width (the stripe rows sit in scrolled lists).
wxSpinCtrlDouble* first_width_field(wxWindow* root) {
  // The search is depth-first over the tree and returns the first wxSpinCtrlDouble that is a
  // direct child of any wxScrolledWindow. A child of another type casts to null, so the search
  // continues until a width field turns up.
  wxSpinCtrlDouble* width = nullptr;
  std::function<void(wxWindow*)> find = [&](wxWindow* w) {
    for (wxWindow* child : w->GetChildren()) {
      if (!width && dynamic_cast<wxScrolledWindow*>(w)) width = dynamic_cast<wxSpinCtrlDouble*>(child);
      find(child);
    }
  };
  find(root);
  return width;
}

// Types `value` into a stripe's width field as the user does.
void type_width(wxSpinCtrlDouble* width, double value) {
  // SetValue alone sends no event, so the spin event is built by hand and processed by the
  // control's own handler, as a user's typing would be.
  width->SetValue(value);
  wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, width->GetId(), value);
  event.SetEventObject(width);
  width->GetEventHandler()->ProcessEvent(event);
}

void click(wxWindow* parent, int id) {
  // On failure ASSERT_NE only leaves this helper; the failure is still recorded against the
  // running test.
  auto* button = dynamic_cast<wxButton*>(parent->FindWindow(id));
  ASSERT_NE(button, nullptr);
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

// Every window of type T under root, in creation order.
template <class T>
std::vector<T*> find_all(wxWindow* root) {
  // Parents come before their children and siblings keep creation order, so the tests can pick
  // fields by index.
  std::vector<T*> found;
  std::function<void(wxWindow*)> find = [&](wxWindow* w) {
    for (wxWindow* child : w->GetChildren()) {
      if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
      find(child);
    }
  };
  find(root);
  return found;
}

template <class Event, class Control>
void send(Control* control, wxEventType type, Event event) {
  // Type, id and object are filled in so that handlers bound by id or reading the event object
  // accept the event.
  event.SetEventType(type);
  event.SetId(control->GetId());
  event.SetEventObject(control);
  control->GetEventHandler()->ProcessEvent(event);
}

void select_output(wxWindow* panel, int choice) {
  // The first radio box in the panel is the output choice; the tests use index 1 for the "SVG
  // Elements" output.
  wxRadioBox* output = find_all<wxRadioBox>(panel).front();
  output->SetSelection(choice);
  wxCommandEvent event;
  // SetSelection emits nothing, so the selection is also sent as the event's int.
  event.SetInt(choice);
  send(output, wxEVT_RADIOBOX, event);
}

SplitSimulatorWindow* open_split_window() {
  for (wxWindow* window : wxTopLevelWindows) {
    // Windows whose Close has already queued their destruction are skipped, so after Close this
    // returns nullptr.
    if (auto* found = dynamic_cast<SplitSimulatorWindow*>(window); found && !found->IsBeingDeleted()) return found;
  }
  return nullptr;
}

class TartanEditorTest : public testing::WindowTest {
 protected:
  SplitSimulatorWindow* open(const std::string& tartan_json) {
    // A 30 mm square, converted to pixels, is the one shape the editor fills.
    const double side = 30 * PIXELS_PER_MM;
    std::vector<geos::Geometry> shapes;
    shapes.push_back(geos::Geometry::box(0, 0, side, side));
    // The factory captures tartan_json and shapes by reference and moves shapes, so the window
    // must call it once, before open() returns.
    auto* window = new SplitSimulatorWindow(
        nullptr, "Velunda Tartan",
        [&](wxWindow* parent, SimulatorPanel* simulator) {
          panel_ = new TartanEditorPanel(parent, simulator, TartanEditorModel(tartan_json), std::move(shapes),
                                         TartanFillParams{});
          return panel_;
        },
        1.0);
    window->SetSize(1300, 800);
    process_events(150);
    return window;
  }
  TartanEditorPanel* panel_ = nullptr;
};

TEST_F(TartanEditorTest, PreviewFollowsAStripeChange) {
  // Two stripes of width 4, red then blue.
  SplitSimulatorWindow* window = open(R"({"palette":"(#FF0000)4 (#0000FF)4"})");
  ASSERT_TRUE(wait_for([&] { return panel_->previews_shown >= 1; }, 10000));
  auto colors = panel_->last_preview_colors;
  EXPECT_NE(std::find(colors.begin(), colors.end(), "#FF0000"), colors.end());
  EXPECT_NE(std::find(colors.begin(), colors.end(), "#0000FF"), colors.end());
  save_screenshot(window, "tartan_editor");

  // The first warp stripe turns green, as the colour picker sets it.
  const int shown = panel_->previews_shown;
  const auto start = std::chrono::steady_clock::now();
  panel_->model().set_color(WARP, 0, "#00FF00");
  // The model edit is followed by refresh(), and the wait measures how long the panel takes to
  // show the resulting preview.
  panel_->refresh();
  ASSERT_TRUE(wait_for([&] { return panel_->previews_shown > shown; }, 10000));
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // The delay is stored as a test property in the result report and printed for the log.
  RecordProperty("preview_update_ms", static_cast<int>(elapsed));
  std::printf("tartan preview updated %lld ms after the edit\n", static_cast<long long>(elapsed));
  colors = panel_->last_preview_colors;
  EXPECT_NE(std::find(colors.begin(), colors.end(), "#00FF00"), colors.end());
  // Red must be gone: the preview reflects the edited model, not the old colours.
  EXPECT_EQ(std::find(colors.begin(), colors.end(), "#FF0000"), colors.end());
  // The code comes back in normalised form: "(#FF0000)4" with the new colour reads
  // "(#00FF00)/4.0", with a slash and one decimal.
  EXPECT_EQ(panel_->model().code(), "(#00FF00)/4.0 (#0000FF)/4.0");
  save_screenshot(window, "tartan_editor_changed");

  // A width typed into the stripe's field reaches the model and the preview.
  wxSpinCtrlDouble* width = first_width_field(panel_);
  ASSERT_NE(width, nullptr);
  const int before = panel_->previews_shown;
  type_width(width, 2.5);
  // The model follows the typed width at once, 4 becoming "/2.5"; the preview follows later.
  EXPECT_EQ(panel_->model().code(), "(#00FF00)/2.5 (#0000FF)/4.0");
  ASSERT_TRUE(wait_for([&] { return panel_->previews_shown > before; }, 10000));
}

// The pattern fields above the stripes, in their order: Rotate, Scale,
// Offset X, Offset Y, minimum stripe width.
TEST_F(TartanEditorTest, PatternFieldsReachTheSettingsAndThePreview) {
  open(R"({"palette":"(#FF0000)4 (#0000FF)4","rotate":15.0,"scale":50.0})");
  ASSERT_TRUE(wait_for([&] { return panel_->previews_shown >= 1; }, 10000));
  std::vector<wxSpinCtrlDouble*> fields;
  // The fields are collected depth-first, so the first five are the pattern fields in the order
  // listed above.
  std::function<void(wxWindow*)> find = [&](wxWindow* w) {
    for (wxWindow* child : w->GetChildren()) {
      if (auto* spin = dynamic_cast<wxSpinCtrlDouble*>(child)) fields.push_back(spin);
      find(child);
    }
  };
  find(panel_);
  ASSERT_GE(fields.size(), 5u);
  // The starting values come from the JSON passed to open(): rotate 15 and scale 50.
  EXPECT_DOUBLE_EQ(fields[0]->GetValue(), 15.0);
  EXPECT_DOUBLE_EQ(fields[1]->GetValue(), 50.0);

  const int shown = panel_->previews_shown;
  type_width(fields[0], 30);
  type_width(fields[1], 200);
  type_width(fields[2], 3);
  type_width(fields[3], 4);
  type_width(fields[4], 2);
  // Each typed value lands in its matching TartanSettings field before any new preview arrives.
  const TartanSettings& settings = panel_->model().settings();
  EXPECT_DOUBLE_EQ(settings.rotate, 30);
  EXPECT_DOUBLE_EQ(settings.scale, 200);
  EXPECT_DOUBLE_EQ(settings.offset_x, 3);
  EXPECT_DOUBLE_EQ(settings.offset_y, 4);
  EXPECT_DOUBLE_EQ(settings.min_stripe_width, 2);
  ASSERT_TRUE(wait_for([&] { return panel_->previews_shown > shown; }, 10000));
}

TEST_F(TartanEditorTest, CodeThreadUnitSvgSettingsPresetsAndHelp) {
  SplitSimulatorWindow* window = open(R"({"palette":"(#FF0000)4 (#0000FF)4"})");
  // Pages are used by index: 1 is the palette code, 2 the embroidery settings, 3 the help.
  auto* notebook = find_all<wxNotebook>(panel_).front();

  // Palette Code: the thread unit applies to register thread counts only.
  notebook->SetSelection(1);
  wxTextCtrl* code = nullptr;
  // The code field is taken as the last multi-line text control found.
  for (auto* text : find_all<wxTextCtrl>(panel_)) {
    if (text->IsMultiLine()) code = text;
  }
  ASSERT_NE(code, nullptr);
  // After the pattern fields and the stripe widths: the thread unit, the
  // separate elements' three fields and the fill element's four.
  std::vector<wxSpinCtrlDouble*> spins = find_all<wxSpinCtrlDouble>(panel_);
  ASSERT_GE(spins.size(), 13u);
  // Counting from the end finds the thread unit whatever the number of stripe width rows before
  // it. spins[first] is the unit, and first+1 to first+3 are the row spacing and the two angles.
  const std::size_t first = spins.size() - 8;
  wxSpinCtrlDouble* unit = spins[first];
  EXPECT_DOUBLE_EQ(unit->GetValue(), 0.2);
  // The unit starts at 0.2 and is disabled while the code holds plain widths.
  EXPECT_FALSE(unit->IsEnabled());
  // wxTextCtrl::SetValue emits a text event, so the panel sees the thread count format at once and
  // enables the unit field.
  code->SetValue("Threadcount:\nB24 W7\nPallet:\nB=0000FFBLUE;W=FFFFFFWHITE;\n");
  EXPECT_TRUE(unit->IsEnabled());
  type_width(unit, 0.3);
  wxButton* apply_code = nullptr;
  for (auto* button : find_all<wxButton>(panel_)) {
    if (button->GetLabel() == "Apply Code") apply_code = button;
  }
  ASSERT_NE(apply_code, nullptr);
  send(apply_code, wxEVT_BUTTON, wxCommandEvent());
  // With the unit at 0.3, B24 becomes 24 × 0.3 = 7.2 and W7 becomes 7 × 0.3 = 2.1, using the
  // pallet's colours.
  EXPECT_EQ(panel_->model().code(), "(#0000FF)/7.2 (#FFFFFF)/2.1");
  // After Apply Code, the code field is rewritten with the normalised code.
  EXPECT_EQ(code->GetValue(), "(#0000FF)/7.2 (#FFFFFF)/2.1");
  save_screenshot(window, "tartan_editor_code");

  // Embroidery Settings: underlay and bean stitch of the element; the
  // separate elements' settings replace them with the "SVG Elements" output.
  notebook->SetSelection(2);
  process_events(50);
  wxTextCtrl* bean = nullptr;
  // The bean stitch field is the last single-line text control; the underlay box is the check box
  // under the same parent.
  for (auto* text : find_all<wxTextCtrl>(panel_)) {
    if (!text->IsMultiLine()) bean = text;
  }
  ASSERT_NE(bean, nullptr);
  wxCheckBox* underlay = nullptr;
  for (auto* box : find_all<wxCheckBox>(panel_)) {
    if (box->GetParent() == bean->GetParent()) underlay = box;
  }
  ASSERT_NE(underlay, nullptr);
  EXPECT_TRUE(underlay->IsShownOnScreen());
  underlay->SetValue(false);
  send(underlay, wxEVT_CHECKBOX, wxCommandEvent());
  EXPECT_FALSE(panel_->element_choices().fill_underlay);
  // The text "2 1" is kept as typed in the element choices and parsed into repeats {2, 1} for the
  // fill parameters.
  bean->SetValue("2 1");
  EXPECT_EQ(panel_->element_choices().bean_stitch_repeats, "2 1");
  EXPECT_EQ(panel_->fill_params().bean_stitch_repeats, (std::vector<int>{2, 1}));

  // The stitch type choice only shows with the "SVG Elements" output, while the element's underlay
  // box hides.
  wxChoice* stitch_type = find_all<wxChoice>(panel_).front();
  EXPECT_FALSE(stitch_type->IsShownOnScreen());
  select_output(panel_, 1);
  process_events(50);
  EXPECT_TRUE(stitch_type->IsShownOnScreen());
  EXPECT_FALSE(underlay->IsShownOnScreen());
  // Choice 0 gives the stitch type "auto_fill" that is checked below.
  stitch_type->SetSelection(0);
  wxCommandEvent chosen;
  chosen.SetInt(0);
  send(stitch_type, wxEVT_CHOICE, chosen);
  // Row spacing, warp angle, weft angle of the separate elements follow the unit field.
  type_width(spins[first + 1], 0.8);
  type_width(spins[first + 2], 10);
  type_width(spins[first + 3], -80);
  // The first wxSpinCtrl is the repeats field of the separate elements; its value 3 reaches
  // bean_stitch_repeats.
  auto* repeats = find_all<wxSpinCtrl>(panel_).front();
  repeats->SetValue(3);
  wxSpinEvent spun;
  spun.SetPosition(3);
  send(repeats, wxEVT_SPINCTRL, spun);
  const TartanSettings& settings = panel_->model().settings();
  EXPECT_EQ(settings.output, "svg");
  EXPECT_EQ(settings.stitch_type, "auto_fill");
  EXPECT_DOUBLE_EQ(settings.row_spacing, 0.8);
  EXPECT_DOUBLE_EQ(settings.angle_warp, 10);
  EXPECT_DOUBLE_EQ(settings.angle_weft, -80);
  EXPECT_EQ(settings.bean_stitch_repeats, 3);
  save_screenshot(window, "tartan_editor_svg_settings");

  // Presets hold the settings and give them back.
  auto presets = find_all<PresetsPanel>(panel_);
  ASSERT_EQ(presets.size(), 1u);
  EXPECT_TRUE(presets.front()->IsShownOnScreen());
  // The preset is taken before the code and warp angle change, so applying it must bring back the
  // Apply Code result and the angle 10.
  const nlohmann::json preset = panel_->get_preset_data();
  panel_->model().apply_code("(#00FF00)3");
  panel_->model().set_angle_warp(0);
  panel_->apply_preset_data(preset);
  EXPECT_EQ(panel_->model().code(), "(#0000FF)/7.2 (#FFFFFF)/2.1");
  EXPECT_DOUBLE_EQ(panel_->model().settings().angle_warp, 10);
  spins = find_all<wxSpinCtrlDouble>(panel_);
  // size - 6 equals first + 2 from above, the warp angle field, which must show the restored 10.
  // spins is collected again so the check reads the controls as they are after the preset.
  EXPECT_DOUBLE_EQ(spins[spins.size() - 6]->GetValue(), 10);

  // Help links to the documentation.
  notebook->SetSelection(3);
  process_events(50);
  auto links = find_all<wxHyperlinkCtrl>(panel_);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links.front()->GetURL(), TARTAN_HELP_URL);
  save_screenshot(window, "tartan_editor_help");

  // The settings side fits a small screen beside a share of simulator,
  // under the title and status bars.
  const wxSize side = panel_->GetBestSize();
  std::printf("tartan editor settings side %d x %d, whole window at least %d x %d\n", side.x, side.y,
              window->GetMinSize().x, window->GetMinSize().y);
  EXPECT_LE(side.x, 700);
  EXPECT_LE(side.y, 650);
}

TEST_F(TartanEditorTest, PatternWithoutStripesShowsNothingAndDoesNotFail) {
  // For this palette the test expects no preview and no warning after half a second of events, and
  // a normal close afterwards.
  SplitSimulatorWindow* window = open(R"({"palette":"(#FF0000)?4"})");
  process_events(500);
  EXPECT_EQ(panel_->previews_shown, 0);
  EXPECT_FALSE(panel_->warning_panel()->IsShown());
  window->Close();
  process_events(100);
}

// The command on a small document: the editor starts from the shape's
// tartan, follows an edit, and Apply writes the edited tartan.
class TartanCommandTest : public testing::WindowTest {
 protected:
  // Runs the command; `drive` runs once its window is up. A failed check
  // leaves the window open: it is closed so that the command returns.
  std::string run(std::vector<std::string> args, std::function<void()> drive) {
    // drive is queued for 300 ms later, so it runs once the command's window is up; whatever drive
    // did, the window is closed afterwards.
    call_later(nullptr, 300, [drive = std::move(drive)] {
      drive();
      if (auto* window = open_split_window()) window->Close();
    });
    // The design file goes last, after the test's options.
    args.push_back(tartan_design);
    Tartan command;
    std::ostringstream out;
    // The command writes the resulting document to out; an empty string means nothing was written.
    command.run(args, out);
    return out.str();
  }
};

TEST_F(TartanCommandTest, ApplyWritesTheEditedTartan) {
  std::string title;
  std::size_t stitches_before = 0;
  const std::string out = run({"--id=square"}, [&] {
    SplitSimulatorWindow* window = open_split_window();
    ASSERT_NE(window, nullptr);
    window->SetSize(1300, 800);
    title = window->GetTitle().utf8_string();
    auto* panel = dynamic_cast<TartanEditorPanel*>(window->settings_panel());
    ASSERT_NE(panel, nullptr);
    // The editor starts from the shape's stored tartan, in normalised form.
    EXPECT_EQ(panel->model().code(), "(#FF0000)/4.0 (#0000FF)/4.0");
    ASSERT_TRUE(wait_for([&] { return panel->previews_shown >= 1; }, 10000));
    // The stitch count is kept so the test can check later that the preview of the stored tartan
    // held more than 100 stitches.
    stitches_before = panel->last_preview_stitches;

    const int shown = panel->previews_shown;
    type_width(first_width_field(panel), 10);
    EXPECT_EQ(panel->model().code(), "(#FF0000)/10.0 (#0000FF)/4.0");
    ASSERT_TRUE(wait_for([&] { return panel->previews_shown > shown; }, 10000));
    save_screenshot(window, "tartan_command");
    // The Embroidery Settings page's fields come last: the stitch angle first.
    std::vector<wxSpinCtrlDouble*> fields;
    std::function<void(wxWindow*)> find = [&](wxWindow* w) {
      for (wxWindow* child : w->GetChildren()) {
        if (auto* spin = dynamic_cast<wxSpinCtrlDouble*>(child)) fields.push_back(spin);
        find(child);
      }
    };
    find(panel);
    ASSERT_GE(fields.size(), 4u);
    // fields.size() - 4 is the stitch angle, which starts at the shape's -45 and is set to 30;
    // Apply writes it as velunda:tartan_angle.
    EXPECT_DOUBLE_EQ(fields[fields.size() - 4]->GetValue(), -45);
    type_width(fields[fields.size() - 4], 30);
    click(panel, wxID_APPLY);
  });
  EXPECT_EQ(title, "Velunda Tartan");
  EXPECT_GT(stitches_before, 100u);
  ASSERT_FALSE(out.empty());
  auto written = host::Document::load_string(out);
  host::Element square = written->get_element_by_id("square");
  // The tartan attribute is read back through read_tartan_settings; its palette is the edited code
  // with the 10.0 width.
  const TartanSettings settings = read_tartan_settings(square.get(VELUNDA_TARTAN, ""));
  EXPECT_EQ(settings.palette, "(#FF0000)/10.0 (#0000FF)/4.0");
  EXPECT_EQ(square.get("velunda:fill_method", ""), "tartan_fill");
  // The shape's own stitch settings stay.
  EXPECT_EQ(square.get("velunda:rows_per_thread", ""), "3");
  EXPECT_EQ(square.get("velunda:row_spacing_mm", ""), "0.25");
  EXPECT_EQ(square.get("velunda:tartan_angle", ""), "30");
  // The get default "none" comes back because the line element receives no tartan attribute.
  EXPECT_EQ(written->get_element_by_id("line").get(VELUNDA_TARTAN, "none"), "none");
}

TEST_F(TartanCommandTest, ApplyWritesUnderlayAndBeanStitchOfTheElement) {
  const std::string out = run({"--id=square"}, [&] {
    SplitSimulatorWindow* window = open_split_window();
    ASSERT_NE(window, nullptr);
    auto* panel = dynamic_cast<TartanEditorPanel*>(window->settings_panel());
    ASSERT_NE(panel, nullptr);
    // Underlay starts on, as read from the element.
    EXPECT_TRUE(panel->element_choices().fill_underlay);
    wxTextCtrl* bean = nullptr;
    wxCheckBox* underlay = nullptr;
    for (auto* text : find_all<wxTextCtrl>(panel)) {
      if (!text->IsMultiLine()) bean = text;
    }
    ASSERT_NE(bean, nullptr);
    for (auto* box : find_all<wxCheckBox>(panel)) {
      if (box->GetParent() == bean->GetParent()) underlay = box;
    }
    ASSERT_NE(underlay, nullptr);
    underlay->SetValue(false);
    send(underlay, wxEVT_CHECKBOX, wxCommandEvent());
    bean->SetValue("2");
    click(panel, wxID_APPLY);
  });
  ASSERT_FALSE(out.empty());
  auto written = host::Document::load_string(out);
  host::Element square = written->get_element_by_id("square");
  // Turning underlay off is written as the string "False".
  EXPECT_EQ(square.get("velunda:fill_underlay", ""), "False");
  EXPECT_EQ(square.get("velunda:bean_stitch_repeats", ""), "2");
}

TEST_F(TartanCommandTest, CancelWritesNothing) {
  bool opened = false;
  const std::string out = run({"--id=square"}, [&] {
    SplitSimulatorWindow* window = open_split_window();
    ASSERT_NE(window, nullptr);
    auto* panel = dynamic_cast<TartanEditorPanel*>(window->settings_panel());
    ASSERT_NE(panel, nullptr);
    opened = true;
    type_width(first_width_field(panel), 10);
    click(panel, wxID_CANCEL);
  });
  // opened shows that drive ran, so the empty output comes from Cancel and not from a window that
  // never opened.
  EXPECT_TRUE(opened);
  EXPECT_TRUE(out.empty());
}

TEST_F(TartanCommandTest, ApplyRefusesAPatternWithoutStripes) {
  bool warned = false;
  const std::string out = run({"--id=square"}, [&] {
    SplitSimulatorWindow* window = open_split_window();
    ASSERT_NE(window, nullptr);
    auto* panel = dynamic_cast<TartanEditorPanel*>(window->settings_panel());
    ASSERT_NE(panel, nullptr);
    // Both stripes get width 0, which Apply refuses.
    panel->model().apply_code("(#FF0000)0 (#0000FF)0");
    panel->refresh();
    click(panel, wxID_APPLY);
    process_events(50);
    // The window stays open and says why.
    ASSERT_EQ(open_split_window(), window);
    warned = panel->warning_panel()->IsShown();
    // Cancel closes the refused window so that the command returns with nothing written.
    click(panel, wxID_CANCEL);
  });
  EXPECT_TRUE(warned);
  EXPECT_TRUE(out.empty());
}

// "SVG Elements" on the Embroidery Settings page: Apply replaces the shape
// by a generated group of separate elements.
TEST_F(TartanCommandTest, ApplyWithSvgOutputGeneratesSeparateElements) {
  const std::string out = run({"--id=square"}, [&] {
    SplitSimulatorWindow* window = open_split_window();
    ASSERT_NE(window, nullptr);
    auto* panel = dynamic_cast<TartanEditorPanel*>(window->settings_panel());
    ASSERT_NE(panel, nullptr);
    wxRadioBox* output = nullptr;
    // The first radio box found depth-first is kept; later ones cast to null but never replace it.
    std::function<void(wxWindow*)> find = [&](wxWindow* w) {
      for (wxWindow* child : w->GetChildren()) {
        if (!output) output = dynamic_cast<wxRadioBox*>(child);
        find(child);
      }
    };
    find(panel);
    ASSERT_NE(output, nullptr);
    output->SetSelection(1);
    // The event is built by hand because SetSelection sends no event; its int carries index 1, the
    // "SVG Elements" output.
    wxCommandEvent event(wxEVT_RADIOBOX, output->GetId());
    event.SetInt(1);
    event.SetEventObject(output);
    output->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(panel->model().settings().output, "svg");
    click(panel, wxID_APPLY);
  });
  ASSERT_FALSE(out.empty());
  auto written = host::Document::load_string(out);
  host::Element square = written->get_element_by_id("square");
  EXPECT_EQ(read_tartan_settings(square.get(VELUNDA_TARTAN, "")).output, "svg");
  // With the SVG output the shape gets no fill method, so the get default "none" is returned.
  EXPECT_EQ(square.get("velunda:fill_method", "none"), "none");
  // rfind with position 0 can only match at the start, so this checks that the parent's id begins
  // with "velunda-tartan".
  EXPECT_EQ(square.parent().get("id", "").rfind("velunda-tartan", 0), 0u);
  EXPECT_GT(square.parent().child_list().size(), 2u);
}

// Pattern options on the command line are used without a window.
TEST_F(TartanCommandTest, GivenOptionsOpenNoWindow) {
  Tartan command;
  std::ostringstream out;
  // With a palette on the command line the command writes at once and leaves no window open. The
  // palette is normalised, "3" becoming "/3.0".
  command.run({"--id=square", "--palette=(#00FF00)3 (#0000FF)3", tartan_design}, out);
  EXPECT_EQ(open_split_window(), nullptr);
  ASSERT_FALSE(out.str().empty());
  auto written = host::Document::load_string(out.str());
  EXPECT_EQ(read_tartan_settings(written->get_element_by_id("square").get(VELUNDA_TARTAN, "")).palette,
            "(#00FF00)/3.0 (#0000FF)/3.0");
}

}  // namespace
}  // namespace velunda::gui
