// The tartan editor's settings panel (see tartan_editor_panel.hpp).
#include "gui/tartan/tartan_editor_panel.hpp"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/hyperlink.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "exceptions.hpp"
#include "gui/simulator/simulator_panel.hpp"
#include "gui/warning_panel.hpp"
#include "i18n.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "utils/units.hpp"

namespace velunda::gui {

namespace {

// Converts UTF-8 text, such as the translated strings, to a wxString.
wxString text(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// "1 2", "1,2" or "[1, 2]": the whole numbers in it (none: 0).
std::vector<int> bean_repeats_list(const std::string& value) {
  // Example: "[1, -2, 3x4]" gives 1, then -2 raised to 0, then 3 and 4, so the result is 1, 0, 3,
  // 4.
  std::vector<int> repeats;
  std::string number;
  auto flush = [&] {
    // A lone "-" adds nothing. A number too large for int makes stoi throw and is left out.
    if (!number.empty() && number != "-") {
      try {
        repeats.push_back(std::max(0, std::stoi(number)));
      } catch (const std::exception&) {
        // Out of range: left out.
      }
    }
    number.clear();
  };
  for (char c : value) {
    // A minus counts only at the start of a number: "5-3" gives 5 and 3.
    if ((c >= '0' && c <= '9') || (c == '-' && number.empty())) {
      number += c;
    } else {
      flush();
    }
  }
  flush();
  // With no numbers found, the list is a single 0.
  if (repeats.empty()) repeats.push_back(0);
  return repeats;
}

}  // namespace

TartanEditorPanel::TartanEditorPanel(wxWindow* parent, SimulatorPanel* simulator, TartanEditorModel model,
                                     std::vector<geos::Geometry> shapes, TartanFillParams fill,
                                     std::function<void()> on_apply, std::function<void()> on_cancel,
                                     TartanElementChoices choices)
    : wxPanel(parent, wxID_ANY),
      model_(std::move(model)),
      shapes_(std::move(shapes)),
      fill_(std::move(fill)),
      on_apply_(std::move(on_apply)),
      on_cancel_(std::move(on_cancel)),
      choices_(std::move(choices)),
      simulator_(simulator),
      snapshot_(model_.settings()),
      renderer_([this] { return render(); },
                [this](StitchPlan plan) {
                  // Result callback: it hides any warning, counts the plan's stitches and block
                  // colours (an empty string for a block without a colour), restarts the simulator
                  // with the plan and counts the preview.
                  warning_->Hide();
                  last_preview_stitches = 0;
                  last_preview_colors.clear();
                  for (const auto& block : plan) {
                    last_preview_stitches += block.stitches.size();
                    last_preview_colors.push_back(block.color ? block.color->to_hex_str() : std::string());
                  }
                  simulator_->stop();
                  simulator_->load(plan);
                  simulator_->go();
                  ++previews_shown;
                },
                [this](const std::string& message) {
                  // Error callback: the warning panel shows the message, and Layout makes room for
                  // it.
                  warning_->set_warning_text(message);
                  warning_->Show();
                  Layout();
                }) {
  // The repeats text is parsed at once, so the first preview already uses it.
  fill_.bean_stitch_repeats = bean_repeats_list(choices_.bean_stitch_repeats);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  warning_ = new WarningPanel(this);
  sizer->Add(warning_, 0, wxALL | wxEXPAND, 5);

  auto* notebook = new wxNotebook(this, wxID_ANY);
  // Customize: the settings that shape the pattern and the stripe rows.
  auto* customize = new wxPanel(notebook);
  auto* customize_sizer = new wxBoxSizer(wxVERTICAL);
  symmetry_ = new wxCheckBox(customize, wxID_ANY, text(_("Symmetrical / reflective sett")));
  symmetry_->SetToolTip(text(_("Disabled: asymmetrical / repeating sett")));
  symmetry_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
    // The model rewrites the code, and changed() shows the code and updates the preview.
    model_.set_symmetry(e.IsChecked());
    changed();
  });
  equal_ = new wxCheckBox(customize, wxID_ANY, text(_("Equal threadcount for warp and weft")));
  equal_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
    // The rows are rebuilt because the weft column is shown or hidden and may have just received a
    // copy of the warp.
    model_.set_equal_warp_weft(e.IsChecked());
    build_rows();
    changed();
  });
  auto* link = new wxCheckBox(customize, wxID_ANY, text(_("Link colors")));
  link->SetToolTip(text(_("When enabled update all equal colors simultaneously.")));
  // Linking only changes how later colour edits apply, so there is no preview update.
  link->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { model_.set_link_colors(e.IsChecked()); });
  // The pattern's placement and the width under which stripes become running stitch.
  struct PatternField {
    const char* label;
    double min, max, increment;
    int digits;
    std::function<void(TartanEditorModel&, double)> set;
    bool rebuild_rows;  // the narrow-stripe highlighting depends on it
  };
  // Only scale and minimum width rebuild the rows, because is_narrow depends on both of them.
  const PatternField fields[] = {
      {N_("Rotate"), -180, 180, 0.1, 2, [](TartanEditorModel& m, double v) { m.set_rotate(v); }, false},
      {N_("Scale (%)"), 0, 1000, 1, 0, [](TartanEditorModel& m, double v) { m.set_scale(v); }, true},
      {N_("Offset X (mm)"), 0, 500, 0.1, 2, [](TartanEditorModel& m, double v) { m.set_offset_x(v); }, false},
      {N_("Offset Y (mm)"), 0, 500, 0.1, 2, [](TartanEditorModel& m, double v) { m.set_offset_y(v); }, false},
      {N_("Minimum stripe width for fills (mm)"), 0, 100, 0.1, 2,
       [](TartanEditorModel& m, double v) { m.set_min_stripe_width(v); }, true},
  };
  auto* grid = new wxFlexGridSizer(2, 3, 6);
  // pattern_fields_[i] pairs with fields[i], and refresh sets values in the same order. Index 4 is
  // the minimum stripe width. Each spin starts at its minimum until refresh sets the model's
  // value.
  for (std::size_t i = 0; i < pattern_fields_.size(); ++i) {
    const PatternField& field = fields[i];
    grid->Add(new wxStaticText(customize, wxID_ANY, text(_(field.label))), 0, wxALIGN_CENTER_VERTICAL);
    auto* spin = new wxSpinCtrlDouble(customize, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(150, -1),
                                      wxSP_ARROW_KEYS, field.min, field.max, field.min, field.increment);
    spin->SetDigits(field.digits);
    if (i == 4) spin->SetToolTip(text(_("Stripes smaller than this will be stitched as a running stitch")));
    // The setter is copied into the lambda because the fields array is local to the constructor.
    spin->Bind(wxEVT_SPINCTRLDOUBLE, [this, set = field.set, rebuild = field.rebuild_rows](wxSpinDoubleEvent& e) {
      set(model_, e.GetValue());
      if (rebuild) build_rows();
      changed();
    });
    pattern_fields_[i] = spin;
    grid->Add(spin);
  }
  customize_sizer->Add(grid, 0, wxALL, 3);
  customize_sizer->Add(symmetry_, 0, wxALL, 3);
  customize_sizer->Add(equal_, 0, wxALL, 3);
  customize_sizer->Add(link, 0, wxALL, 3);

  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  // Each column gets a title, a scrolled list whose sizer build_rows refills, and an Add button.
  // The weft's title and button are kept so they can be hidden when warp and weft are equal.
  for (TartanColumn column : {WARP, WEFT}) {
    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(customize, wxID_ANY, text(column == WARP ? _("Warp") : _("Weft")));
    box->Add(title, 0, wxALL, 3);
    if (column == WEFT) weft_title_ = title;
    auto* list = new wxScrolledWindow(customize, wxID_ANY, wxDefaultPosition, wxSize(360, 160));
    list->SetScrollRate(0, 10);
    list->SetSizer(new wxBoxSizer(wxVERTICAL));
    (column == WARP ? warp_list_ : weft_list_) = list;
    box->Add(list, 1, wxEXPAND);
    auto* add = new wxButton(customize, wxID_ANY, text(_("Add")));
    add->Bind(wxEVT_BUTTON, [this, column](wxCommandEvent&) {
      model_.add_stripe(column);
      build_rows();
      changed();
    });
    box->Add(add, 0, wxALL, 3);
    if (column == WEFT) weft_add_ = add;
    columns->Add(box, 1, wxEXPAND);
  }
  customize_sizer->Add(columns, 1, wxEXPAND);
  customize->SetSizer(customize_sizer);
  notebook->AddPage(customize, text(_("Customize")));

  // Palette Code: the code text and Apply Code.
  auto* code_page = new wxPanel(notebook);
  auto* code_sizer = new wxBoxSizer(wxVERTICAL);
  code_ = new wxTextCtrl(code_page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, 120), wxTE_MULTILINE);
  code_sizer->Add(code_, 1, wxALL | wxEXPAND, 5);
  auto* unit_row = new wxBoxSizer(wxHORIZONTAL);
  unit_row->Add(new wxStaticText(code_page, wxID_ANY, text(_("1 Tartan thread equals (mm)"))), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  thread_unit_ = new wxSpinCtrlDouble(code_page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(150, -1),
                                      wxSP_ARROW_KEYS, 0.01, 50, 0.2, 0.1);
  thread_unit_->SetDigits(2);
  thread_unit_->SetToolTip(text(_("Used only for Threadcount code (The Scottish Register of Tartans)")));
  unit_row->Add(thread_unit_, 0);
  code_sizer->Add(unit_row, 0, wxALL, 5);
  code_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    // Typed text enables the unit field as it changes. changed() fills the text with ChangeValue,
    // which sends no text event, so it sets the field's state itself.
    thread_unit_->Enable(TartanEditorModel::thread_unit_enabled(code_->GetValue().ToStdString(wxConvUTF8)));
  });
  auto* apply_code = new wxButton(code_page, wxID_ANY, text(_("Apply Code")));
  apply_code->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // refresh then rewrites every control and the rows from the model, and replaces the text with
    // the normalised code.
    model_.apply_code(code_->GetValue().ToStdString(wxConvUTF8), thread_unit());
    refresh();
  });
  code_sizer->Add(apply_code, 0, wxALL, 5);
  code_page->SetSizer(code_sizer);
  notebook->AddPage(code_page, text(_("Palette Code")));

  // Embroidery Settings: one tartan fill per shape, or separate fill and stroke elements.
  auto* embroidery_page = new wxPanel(notebook);
  auto* embroidery_sizer = new wxBoxSizer(wxVERTICAL);
  wxString outputs[] = {text(_("Embroidery Element")), text(_("SVG Elements"))};
  output_ = new wxRadioBox(embroidery_page, wxID_ANY, text(_("Output")), wxDefaultPosition, wxDefaultSize, 2,
                           outputs, 1);
  output_->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent& e) {
    // Selection 1 is "SVG Elements", which matches refresh's mapping.
    model_.set_output(e.GetSelection() == 1 ? "svg" : "embroidery");
    show_output_settings();
    changed();
  });
  embroidery_sizer->Add(output_, 0, wxALL, 5);

  // The separate elements' settings (shown with the "SVG Elements" output).
  auto* svg_settings = new wxPanel(embroidery_page);
  svg_settings_ = svg_settings;
  auto* svg_grid = new wxFlexGridSizer(2, 3, 6);
  svg_grid->Add(new wxStaticText(svg_settings, wxID_ANY, text(_("Stitch type"))), 0, wxALIGN_CENTER_VERTICAL);
  stitch_type_ = new wxChoice(svg_settings, wxID_ANY);
  stitch_type_->Append(text(_("AutoFill")));
  stitch_type_->Append(text(_("Legacy Fill")));
  stitch_type_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
    // Choice 0 is AutoFill and 1 is Legacy Fill, the same order refresh uses.
    model_.set_stitch_type(e.GetSelection() == 0 ? "auto_fill" : "legacy_fill");
    changed();
  });
  svg_grid->Add(stitch_type_);
  struct SvgField {
    const char* label;
    double min, max, increment;
    std::function<void(TartanEditorModel&, double)> set;
  };
  const SvgField svg_fields[] = {
      {N_("Row spacing"), 0.01, 500, 0.01, [](TartanEditorModel& m, double v) { m.set_row_spacing(v); }},
      {N_("Stitch angle (warp)"), -90, 90, 1, [](TartanEditorModel& m, double v) { m.set_angle_warp(v); }},
      {N_("Stitch angle (weft)"), -90, 90, 1, [](TartanEditorModel& m, double v) { m.set_angle_weft(v); }},
  };
  // svg_fields_ is in the order row spacing, warp angle, weft angle, which refresh also uses.
  for (std::size_t i = 0; i < svg_fields_.size(); ++i) {
    const SvgField& field = svg_fields[i];
    svg_grid->Add(new wxStaticText(svg_settings, wxID_ANY, text(_(field.label))), 0, wxALIGN_CENTER_VERTICAL);
    auto* spin = new wxSpinCtrlDouble(svg_settings, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(150, -1),
                                      wxSP_ARROW_KEYS, field.min, field.max, field.min, field.increment);
    spin->SetDigits(2);
    spin->Bind(wxEVT_SPINCTRLDOUBLE, [this, set = field.set](wxSpinDoubleEvent& e) {
      set(model_, e.GetValue());
      changed();
    });
    svg_fields_[i] = spin;
    svg_grid->Add(spin);
  }
  svg_grid->Add(new wxStaticText(svg_settings, wxID_ANY, text(_("Bean stitch repeats"))), 0, wxALIGN_CENTER_VERTICAL);
  svg_bean_repeats_ = new wxSpinCtrl(svg_settings, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(150, -1),
                                     wxSP_ARROW_KEYS, 0, 10, 0);
  svg_bean_repeats_->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent& e) {
    model_.set_bean_stitch_repeats(e.GetValue());
    changed();
  });
  svg_grid->Add(svg_bean_repeats_);
  svg_settings->SetSizer(svg_grid);

  // The tartan fill element's settings (shown with the "Embroidery Element" output).
  auto* element_settings = new wxPanel(embroidery_page);
  element_settings_ = element_settings;
  // The tartan fill's own settings (written to the shapes with the "Embroidery Element" output).
  struct FillField {
    const char* label;
    const char* tooltip;
    double min, max, increment, value;
    int digits;
    std::function<void(TartanFillParams&, double)> set;
  };
  // These fields edit fill_, not the model, and start from its values. Row spacing and herringbone
  // width are held in pixels and shown in mm through PIXELS_PER_MM.
  const FillField fill_fields[] = {
      {N_("Angle of lines of stitches"), N_("Relative to the tartan stripe direction."), -90, 90, 0.1,
       fill_.tartan_angle, 2, [](TartanFillParams& p, double v) { p.tartan_angle = v; }},
      {N_("Rows per tartan thread"), N_("Consecutive rows of the same color"), 1, 50, 1,
       static_cast<double>(fill_.rows_per_thread), 0,
       [](TartanFillParams& p, double v) { p.rows_per_thread = static_cast<long long>(std::lround(v)); }},
      {N_("Row spacing (mm)"), "", 0.01, 500, 0.01, fill_.row_spacing / PIXELS_PER_MM, 2,
       [](TartanFillParams& p, double v) { p.row_spacing = v * PIXELS_PER_MM; }},
      {N_("Herringbone width (mm)"), "", 0, 500, 0.1, fill_.herringbone_width / PIXELS_PER_MM, 2,
       [](TartanFillParams& p, double v) { p.herringbone_width = v * PIXELS_PER_MM; }},
  };
  auto* fill_grid = new wxFlexGridSizer(2, 3, 6);
  for (const FillField& field : fill_fields) {
    fill_grid->Add(new wxStaticText(element_settings, wxID_ANY, text(_(field.label))), 0, wxALIGN_CENTER_VERTICAL);
    auto* spin = new wxSpinCtrlDouble(element_settings, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(150, -1),
                                      wxSP_ARROW_KEYS, field.min, field.max, field.value, field.increment);
    spin->SetDigits(field.digits);
    if (*field.tooltip != '\0') spin->SetToolTip(text(_(field.tooltip)));
    spin->Bind(wxEVT_SPINCTRLDOUBLE, [this, set = field.set](wxSpinDoubleEvent& e) {
      {
        // render() copies fill_ under the same mutex, so it never reads a half-written value.
        std::lock_guard<std::mutex> lock(snapshot_mutex_);
        set(fill_, e.GetValue());
      }
      changed();
    });
    fill_grid->Add(spin);
  }
  fill_grid->Add(new wxStaticText(element_settings, wxID_ANY, text(_("Underlay"))), 0, wxALIGN_CENTER_VERTICAL);
  auto* underlay = new wxCheckBox(element_settings, wxID_ANY, wxEmptyString);
  underlay->SetValue(choices_.fill_underlay);
  // The underlay choice does not change the preview, so there is no changed().
  underlay->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { choices_.fill_underlay = e.IsChecked(); });
  fill_grid->Add(underlay, 0, wxALIGN_CENTER_VERTICAL);
  fill_grid->Add(new wxStaticText(element_settings, wxID_ANY, text(_("Bean stitch repeats"))), 0,
                 wxALIGN_CENTER_VERTICAL);
  auto* bean = new wxTextCtrl(element_settings, wxID_ANY, text(choices_.bean_stitch_repeats), wxDefaultPosition,
                              wxSize(150, -1));
  bean->Bind(wxEVT_TEXT, [this, bean](wxCommandEvent&) {
    // The raw text is kept for the element, and its parsed form goes to the preview. Text with no
    // digits gives 0 repeats.
    choices_.bean_stitch_repeats = bean->GetValue().ToStdString(wxConvUTF8);
    {
      std::lock_guard<std::mutex> lock(snapshot_mutex_);
      fill_.bean_stitch_repeats = bean_repeats_list(choices_.bean_stitch_repeats);
    }
    changed();
  });
  fill_grid->Add(bean);
  element_settings->SetSizer(fill_grid);
  embroidery_sizer->Add(element_settings, 0, wxALL, 5);
  // Both settings panels are added, and show_output_settings keeps only one visible.
  embroidery_sizer->Add(svg_settings, 0, wxALL, 5);
  embroidery_sizer->Add(
      new wxStaticText(embroidery_page, wxID_ANY, text(_("Embroidery settings can be refined in the params dialog."))),
      0, wxALL, 5);
  embroidery_page->SetSizer(embroidery_sizer);
  notebook->AddPage(embroidery_page, text(_("Embroidery Settings")));

  auto* help = new wxPanel(notebook);
  auto* help_sizer = new wxBoxSizer(wxVERTICAL);
  help_sizer->Add(new wxStaticText(help, wxID_ANY,
                                   text(_("This extension fills shapes with a tartan (or tartan like) pattern."))),
                  0, wxALL, 5);
  help_sizer->Add(new wxStaticText(help, wxID_ANY, text(_("More information on our website:"))), 0, wxALL, 5);
  help_sizer->Add(new wxHyperlinkCtrl(help, wxID_ANY, TARTAN_HELP_URL, TARTAN_HELP_URL), 0, wxALL, 5);
  help->SetSizer(help_sizer);
  notebook->AddPage(help, text(_("Help")));
  sizer->Add(notebook, 1, wxALL | wxEXPAND, 5);
  // The presets panel reads and applies presets through this panel's get_preset_data and
  // apply_preset_data.
  presets_ = new PresetsPanel(this, *this);
  sizer->Add(presets_, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* cancel = new wxButton(this, wxID_CANCEL, text(_("Cancel")));
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The buttons only call the callbacks given at construction, when they are set.
    if (on_cancel_) on_cancel_();
  });
  auto* apply = new wxButton(this, wxID_APPLY, text(_("Apply")));
  apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (on_apply_) on_apply_();
  });
  buttons->Add(cancel, 0, wxALL, 5);
  buttons->Add(apply, 0, wxALL, 5);
  sizer->Add(buttons, 0, wxALIGN_RIGHT);
  SetSizer(sizer);
  // The warning starts hidden. refresh fills every control from the model, and its changed()
  // starts the first preview.
  warning_->Hide();
  refresh();
}

void TartanEditorPanel::refresh() {
  const TartanSettings& settings = model_.settings();
  // The order matches the pattern fields made in the constructor.
  const double values[] = {settings.rotate, settings.scale, settings.offset_x, settings.offset_y,
                           settings.min_stripe_width};
  for (std::size_t i = 0; i < pattern_fields_.size(); ++i) pattern_fields_[i]->SetValue(values[i]);
  output_->SetSelection(settings.output == "svg" ? 1 : 0);
  stitch_type_->SetSelection(settings.stitch_type == "auto_fill" ? 0 : 1);
  const double svg_values[] = {settings.row_spacing, settings.angle_warp, settings.angle_weft};
  for (std::size_t i = 0; i < svg_fields_.size(); ++i) svg_fields_[i]->SetValue(svg_values[i]);
  svg_bean_repeats_->SetValue(settings.bean_stitch_repeats);
  show_output_settings();
  symmetry_->SetValue(model_.settings().symmetry);
  equal_->SetValue(model_.settings().equal_warp_weft);
  build_rows();
  changed();
}

void TartanEditorPanel::show_output_settings() {
  const bool svg = model_.settings().output == "svg";
  // Exactly one of the two settings panels is visible, and the page is laid out again to close the
  // gap.
  element_settings_->Show(!svg);
  svg_settings_->Show(svg);
  element_settings_->GetParent()->Layout();
}

double TartanEditorPanel::thread_unit() const { return thread_unit_->GetValue(); }

// A preset is the model's settings JSON.
nlohmann::json TartanEditorPanel::get_preset_data() { return nlohmann::json::parse(model_.settings_json()); }

void TartanEditorPanel::apply_preset_data(const nlohmann::json& data) {
  // The preset's JSON goes through the model constructor, so text it cannot read gives the editor
  // defaults.
  model_ = TartanEditorModel(data.dump());
  refresh();
}

void TartanEditorPanel::build_rows() {
  for (TartanColumn column : {WARP, WEFT}) {
    wxScrolledWindow* list = column == WARP ? warp_list_ : weft_list_;
    // Clear(true) deletes the row controls as well as the sizer items.
    list->GetSizer()->Clear(true);
    for (std::size_t i = 0; i < model_.rows(column).size(); ++i) add_row(list, column, i);
    // With equal warp and weft the weft list, its Add button and its title are hidden.
    list->Show(column == WARP || !model_.settings().equal_warp_weft);
    if (column == WEFT && weft_add_ != nullptr) weft_add_->Show(!model_.settings().equal_warp_weft);
    if (column == WEFT && weft_title_ != nullptr) weft_title_->Show(!model_.settings().equal_warp_weft);
    list->FitInside();
    list->Layout();
  }
  Layout();
}

void TartanEditorPanel::add_row(wxScrolledWindow* list, TartanColumn column, std::size_t index) {
  const Stripe& stripe = model_.rows(column)[index];
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* up = new wxButton(list, wxID_ANY, wxString::FromUTF8("\u2191"), wxDefaultPosition, wxDefaultSize,
                          wxBU_EXACTFIT);
  up->SetToolTip(text(_("Click to move color up.")));
  up->Show(index > 0);
  // The handlers capture the row index. This holds because every change to the row order is
  // followed by a rebuild.
  up->Bind(wxEVT_BUTTON, [this, column, index](wxCommandEvent&) {
    model_.move_up(column, index);
    // The rebuild is posted with CallAfter because it deletes this button while its own handler is
    // still running.
    CallAfter([this] {
      build_rows();
      changed();
    });
  });
  auto* render = new wxCheckBox(list, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
  render->SetToolTip(text(_("Checked: stitch this stripe | Minus: spacer for strokes only | Disabled: spacer for "
                            "fill and stroke")));
  // Stitched shows as checked, stroke-only as the third state, and hidden as unchecked.
  render->Set3StateValue(stripe.render == STRIPE_STITCHED      ? wxCHK_CHECKED
                         : stripe.render == STRIPE_STROKE_ONLY ? wxCHK_UNDETERMINED
                                                               : wxCHK_UNCHECKED);
  render->Bind(wxEVT_CHECKBOX, [this, column, index, render](wxCommandEvent&) {
    const wxCheckBoxState state = render->Get3StateValue();
    model_.set_render(column, index,
                      state == wxCHK_CHECKED         ? STRIPE_STITCHED
                      : state == wxCHK_UNDETERMINED ? STRIPE_STROKE_ONLY
                                                     : STRIPE_HIDDEN);
    changed();
  });
  auto* color = new wxColourPickerCtrl(list, wxID_ANY, wxColour(text(stripe.color)));
  color->SetToolTip(text(_("Select stripe color")));
  color->Bind(wxEVT_COLOURPICKER_CHANGED, [this, column, index](wxColourPickerEvent& e) {
    // The colour is sent as HTML "#rrggbb" text. The rebuild is needed because linked colours may
    // have changed other rows too.
    model_.set_color(column, index, e.GetColour().GetAsString(wxC2S_HTML_SYNTAX).ToStdString());
    CallAfter([this] {
      build_rows();
      changed();
    });
  });
  auto* width = new wxSpinCtrlDouble(list, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(130, -1),
                                     wxSP_ARROW_KEYS, 0.0, 500.0, stripe.width, 0.1);
  width->SetDigits(2);
  width->SetToolTip(text(_("Set stripe width (mm)")));
  // Stripes that will be sewn as running stitch get a grey field.
  if (model_.is_narrow(column, index)) {
    width->SetBackgroundColour(wxColour("#efefef"));
    width->SetForegroundColour(*wxBLACK);
  }
  width->Bind(wxEVT_SPINCTRLDOUBLE, [this, column, index](wxSpinDoubleEvent& e) {
    model_.set_width(column, index, e.GetValue());
    changed();
  });
  auto* remove = new wxButton(list, wxID_ANY, "X", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  remove->SetToolTip(text(_("Remove stripe")));
  remove->Bind(wxEVT_BUTTON, [this, column, index](wxCommandEvent&) {
    model_.remove_stripe(column, index);
    CallAfter([this] {
      build_rows();
      changed();
    });
  });
  row->Add(up, 0, wxALL, 2);
  row->Add(render, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
  row->Add(color, 0, wxALL, 2);
  row->Add(width, 0, wxALL, 2);
  row->Add(remove, 0, wxALL, 2);
  list->GetSizer()->Add(row);
}

void TartanEditorPanel::changed() {
  // code_ is still null for calls made before the code page exists. ChangeValue sends no text
  // event.
  if (code_ != nullptr) {
    code_->ChangeValue(text(model_.code()));
    thread_unit_->Enable(TartanEditorModel::thread_unit_enabled(model_.code()));
  }
  {
    std::lock_guard<std::mutex> lock(snapshot_mutex_);
    // The settings are copied under the lock, so render() reads one whole set of settings.
    snapshot_ = model_.settings();
  }
  update_preview();
}

void TartanEditorPanel::update_preview() { renderer_.update(); }

std::optional<StitchPlan> TartanEditorPanel::render() {
  // Parameters and settings are copied under the lock, and the slow fill runs without holding it.
  TartanFillParams params;
  {
    std::lock_guard<std::mutex> lock(snapshot_mutex_);
    params = fill_;
    params.settings = snapshot_;
  }
  std::vector<StitchGroup> groups;
  for (const auto& shape : shapes_) {
    // The stop flag is checked before each shape.
    check_stop_flag();
    for (auto& section : tartan_fill(shape, params)) {
      StitchGroup group;
      // Each fill section becomes one stitch group with that section's colour.
      group.color = ThreadColor(section.color);
      group.stitches = std::move(section.stitches);
      groups.push_back(std::move(group));
    }
  }
  // No shapes, or no sections, give no plan.
  if (groups.empty()) return std::nullopt;
  return stitch_groups_to_stitch_plan(groups);
}

}  // namespace velunda::gui
