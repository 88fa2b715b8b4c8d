// The tartan editor's settings panel (see tartan_editor_panel.hpp).
#include "gui/tartan/tartan_editor_panel.hpp"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <functional>

#include "exceptions.hpp"
#include "gui/simulator/simulator_panel.hpp"
#include "gui/warning_panel.hpp"
#include "i18n.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "utils/units.hpp"

namespace velunda::gui {

namespace {

wxString text(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

}  // namespace

TartanEditorPanel::TartanEditorPanel(wxWindow* parent, SimulatorPanel* simulator, TartanEditorModel model,
                                     std::vector<geos::Geometry> shapes, TartanFillParams fill,
                                     std::function<void()> on_apply, std::function<void()> on_cancel)
    : wxPanel(parent, wxID_ANY),
      model_(std::move(model)),
      shapes_(std::move(shapes)),
      fill_(std::move(fill)),
      on_apply_(std::move(on_apply)),
      on_cancel_(std::move(on_cancel)),
      simulator_(simulator),
      snapshot_(model_.settings()),
      renderer_([this] { return render(); },
                [this](StitchPlan plan) {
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
                  warning_->set_warning_text(message);
                  warning_->Show();
                  Layout();
                }) {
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
    model_.set_symmetry(e.IsChecked());
    changed();
  });
  equal_ = new wxCheckBox(customize, wxID_ANY, text(_("Equal threadcount for warp and weft")));
  equal_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
    model_.set_equal_warp_weft(e.IsChecked());
    build_rows();
    changed();
  });
  auto* link = new wxCheckBox(customize, wxID_ANY, text(_("Link colors")));
  link->SetToolTip(text(_("When enabled update all equal colors simultaneously.")));
  link->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { model_.set_link_colors(e.IsChecked()); });
  // The pattern's placement and the width under which stripes become running stitch.
  struct PatternField {
    const char* label;
    double min, max, increment;
    int digits;
    std::function<void(TartanEditorModel&, double)> set;
    bool rebuild_rows;  // the narrow-stripe highlighting depends on it
  };
  const PatternField fields[] = {
      {N_("Rotate"), -180, 180, 0.1, 2, [](TartanEditorModel& m, double v) { m.set_rotate(v); }, false},
      {N_("Scale (%)"), 0, 1000, 1, 0, [](TartanEditorModel& m, double v) { m.set_scale(v); }, true},
      {N_("Offset X (mm)"), 0, 500, 0.1, 2, [](TartanEditorModel& m, double v) { m.set_offset_x(v); }, false},
      {N_("Offset Y (mm)"), 0, 500, 0.1, 2, [](TartanEditorModel& m, double v) { m.set_offset_y(v); }, false},
      {N_("Minimum stripe width for fills (mm)"), 0, 100, 0.1, 2,
       [](TartanEditorModel& m, double v) { m.set_min_stripe_width(v); }, true},
  };
  auto* grid = new wxFlexGridSizer(2, 3, 6);
  for (std::size_t i = 0; i < pattern_fields_.size(); ++i) {
    const PatternField& field = fields[i];
    grid->Add(new wxStaticText(customize, wxID_ANY, text(_(field.label))), 0, wxALIGN_CENTER_VERTICAL);
    auto* spin = new wxSpinCtrlDouble(customize, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(150, -1),
                                      wxSP_ARROW_KEYS, field.min, field.max, field.min, field.increment);
    spin->SetDigits(field.digits);
    if (i == 4) spin->SetToolTip(text(_("Stripes smaller than this will be stitched as a running stitch")));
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
  for (TartanColumn column : {WARP, WEFT}) {
    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(customize, wxID_ANY, text(column == WARP ? _("Warp") : _("Weft")));
    box->Add(title, 0, wxALL, 3);
    if (column == WEFT) weft_title_ = title;
    auto* list = new wxScrolledWindow(customize, wxID_ANY, wxDefaultPosition, wxSize(360, 260));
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
  auto* apply_code = new wxButton(code_page, wxID_ANY, text(_("Apply Code")));
  apply_code->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    model_.apply_code(code_->GetValue().ToStdString(wxConvUTF8));
    build_rows();
    changed();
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
    model_.set_output(e.GetSelection() == 1 ? "svg" : "embroidery");
    changed();
  });
  embroidery_sizer->Add(output_, 0, wxALL, 5);
  // The tartan fill's own settings (written to the shapes with the "Embroidery Element" output).
  struct FillField {
    const char* label;
    const char* tooltip;
    double min, max, increment, value;
    int digits;
    std::function<void(TartanFillParams&, double)> set;
  };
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
    fill_grid->Add(new wxStaticText(embroidery_page, wxID_ANY, text(_(field.label))), 0, wxALIGN_CENTER_VERTICAL);
    auto* spin = new wxSpinCtrlDouble(embroidery_page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(150, -1),
                                      wxSP_ARROW_KEYS, field.min, field.max, field.value, field.increment);
    spin->SetDigits(field.digits);
    if (*field.tooltip != '\0') spin->SetToolTip(text(_(field.tooltip)));
    spin->Bind(wxEVT_SPINCTRLDOUBLE, [this, set = field.set](wxSpinDoubleEvent& e) {
      {
        std::lock_guard<std::mutex> lock(snapshot_mutex_);
        set(fill_, e.GetValue());
      }
      changed();
    });
    fill_grid->Add(spin);
  }
  embroidery_sizer->Add(fill_grid, 0, wxALL, 5);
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
  help->SetSizer(help_sizer);
  notebook->AddPage(help, text(_("Help")));
  sizer->Add(notebook, 1, wxALL | wxEXPAND, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* cancel = new wxButton(this, wxID_CANCEL, text(_("Cancel")));
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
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
  warning_->Hide();
  refresh();
}

void TartanEditorPanel::refresh() {
  const TartanSettings& settings = model_.settings();
  const double values[] = {settings.rotate, settings.scale, settings.offset_x, settings.offset_y,
                           settings.min_stripe_width};
  for (std::size_t i = 0; i < pattern_fields_.size(); ++i) pattern_fields_[i]->SetValue(values[i]);
  output_->SetSelection(settings.output == "svg" ? 1 : 0);
  symmetry_->SetValue(model_.settings().symmetry);
  equal_->SetValue(model_.settings().equal_warp_weft);
  build_rows();
  changed();
}

void TartanEditorPanel::build_rows() {
  for (TartanColumn column : {WARP, WEFT}) {
    wxScrolledWindow* list = column == WARP ? warp_list_ : weft_list_;
    list->GetSizer()->Clear(true);
    for (std::size_t i = 0; i < model_.rows(column).size(); ++i) add_row(list, column, i);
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
  up->Bind(wxEVT_BUTTON, [this, column, index](wxCommandEvent&) {
    model_.move_up(column, index);
    CallAfter([this] {
      build_rows();
      changed();
    });
  });
  auto* render = new wxCheckBox(list, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
  render->SetToolTip(text(_("Checked: stitch this stripe | Minus: spacer for strokes only | Disabled: spacer for "
                            "fill and stroke")));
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
  if (code_ != nullptr) code_->ChangeValue(text(model_.code()));
  {
    std::lock_guard<std::mutex> lock(snapshot_mutex_);
    snapshot_ = model_.settings();
  }
  update_preview();
}

void TartanEditorPanel::update_preview() { renderer_.update(); }

std::optional<StitchPlan> TartanEditorPanel::render() {
  TartanFillParams params;
  {
    std::lock_guard<std::mutex> lock(snapshot_mutex_);
    params = fill_;
    params.settings = snapshot_;
  }
  std::vector<StitchGroup> groups;
  for (const auto& shape : shapes_) {
    check_stop_flag();
    for (auto& section : tartan_fill(shape, params)) {
      StitchGroup group;
      group.color = ThreadColor(section.color);
      group.stitches = std::move(section.stitches);
      groups.push_back(std::move(group));
    }
  }
  if (groups.empty()) return std::nullopt;
  return stitch_groups_to_stitch_plan(groups);
}

}  // namespace velunda::gui
