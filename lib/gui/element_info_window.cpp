/*
 * Builds a frame that floats on its parent, holding a notebook with two pages: a report list
 * filled from the given rows, and a help page with a link. Rows are inserted with a running row
 * counter kept apart from the items, because a headline takes two rows. Column widths are fitted
 * first, and the window size is then taken from them. Closing destroys the frame rather than
 * hiding it.
 */
#include "gui/element_info_window.hpp"

#include <wx/hyperlink.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "i18n.hpp"

namespace velunda::gui {

namespace {
wxString text(const std::string& s) { return wxString::FromUTF8(s); }
}  // namespace

ElementInfoWindow::ElementInfoWindow(wxWindow* parent, const std::vector<ListItem>& items)
    : wxFrame(parent, wxID_ANY, text(_("Element Info")), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT) {
  auto* background = new wxPanel(this);
  auto* notebook = new wxNotebook(background, wxID_ANY);

  auto* info = new wxPanel(notebook);
  list_ = new wxListCtrl(info, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxLC_SINGLE_SEL);
  list_->AppendColumn(text(_("Name")));
  list_->AppendColumn(text(_("Value")));
  long row = 0;
  for (const ListItem& item : items) {
    // Empty names stay empty instead of being passed through translation.
    const long index = list_->InsertItem(row++, item.name.empty() ? wxString() : text(_(item.name)));
    // A headline is shown white on black, and its value is not shown. It is followed by an extra
    // unlabelled row whose background shows the headline's colour, if it has one.
    if (item.headline) {
      list_->SetItemTextColour(index, *wxWHITE);
      list_->SetItemBackgroundColour(index, *wxBLACK);
      const long swatch = list_->InsertItem(row++, wxEmptyString);
      if (item.color) {
        const auto& rgb = *item.color;
        // Each component is cast straight to an 8-bit channel, truncating, so 127.9 becomes 127.
        list_->SetItemBackgroundColour(swatch, wxColour(static_cast<unsigned char>(rgb[0]),
                                                        static_cast<unsigned char>(rgb[1]),
                                                        static_cast<unsigned char>(rgb[2])));
      }
      continue;
    }
    list_->SetItem(index, 1, text(item.value));
    // Warning rows are tinted light red.
    if (item.warning) list_->SetItemBackgroundColour(index, wxColour("#ffdddd"));
  }
  // Each column takes the wider of its content and its header, plus 10 pixels: content of 80 and a
  // header of 50 give 90.
  for (int column = 0; column < 2; ++column) {
    list_->SetColumnWidth(column, wxLIST_AUTOSIZE);
    const int fitted = list_->GetColumnWidth(column);
    list_->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
    list_->SetColumnWidth(column, std::max(fitted, list_->GetColumnWidth(column)) + 10);
  }
  auto* info_sizer = new wxBoxSizer(wxVERTICAL);
  info_sizer->Add(list_, 1, wxALL | wxEXPAND, 5);
  info->SetSizer(info_sizer);
  notebook->AddPage(info, text(_("Info")));

  auto* help = new wxPanel(notebook);
  auto* help_sizer = new wxBoxSizer(wxVERTICAL);
  auto* description =
      new wxStaticText(help, wxID_ANY, text(_("This extension informs about various parameters of selected stitch elements.")));
  description->Wrap(500);
  help_sizer->Add(description, 0, wxALL, 15);
  help_sizer->Add(new wxStaticText(help, wxID_ANY, text(_("More information on our website:"))), 0,
                  wxLEFT | wxRIGHT, 15);
  help_sizer->Add(new wxHyperlinkCtrl(help, wxID_ANY, ELEMENT_INFO_URL, ELEMENT_INFO_URL), 0, wxALL, 15);
  help->SetSizer(help_sizer);
  notebook->AddPage(help, text(_("Help")));

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(notebook, 1, wxALL | wxEXPAND, 10);
  background->SetSizer(sizer);
  // The client area is as wide as both columns plus 60 (at least 450) and 600 high.
  int width = list_->GetColumnWidth(0) + list_->GetColumnWidth(1) + 60;
  SetClientSize(wxSize(std::max(width, 450), 600));
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
  Centre();
}

}  // namespace velunda::gui
