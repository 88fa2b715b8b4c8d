/*
 * Builds the modal question asked before an unversioned document is updated.
 * ask_for_document_update starts the toolkit, shows UpdateRequestDialog and answers yes only for
 * the Update button. install_update_request registers that function through set_update_request.
 */
#include "gui/update_request.hpp"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <iostream>

#include "exceptions.hpp"
#include "gui/app.hpp"
#include "i18n.hpp"
#include "update.hpp"

namespace velunda::gui {

namespace {
// Translated texts are UTF-8, so they are converted as UTF-8.
wxString text(const std::string& s) { return wxString::FromUTF8(s); }
}  // namespace

UpdateRequestDialog::UpdateRequestDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Velunda") {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* message = new wxStaticText(
      this, wxID_ANY,
      text(_("Unversioned Velunda SVG file detected.") + "\n\n" +
           _("* If you opened an old design file, please update.") + "\n" +
           _("* If you copy pasted objects into an empty file, please cancel.")));
  message->Wrap(500);
  sizer->Add(message, 0, wxALL, 15);
  auto* buttons = new wxStdDialogButtonSizer();
  buttons->AddButton(new wxButton(this, wxID_CANCEL, text(_("Cancel"))));
  auto* update = new wxButton(this, wxID_OK, text(_("Update")));
  // Enter presses Update.
  update->SetDefault();
  buttons->AddButton(update);
  buttons->Realize();
  sizer->Add(buttons, 0, wxALL | wxEXPAND, 10);
  SetSizerAndFit(sizer);
  // Escape and closing the window both return wxID_CANCEL, so they answer no.
  SetEscapeId(wxID_CANCEL);
  Centre();
}

bool ask_for_document_update() {
  // If ensure_gui throws a VelundaException, the question cannot be shown and the answer is no.
  try {
    ensure_gui();
  } catch (const VelundaException&) {
    std::cerr << _("Unversioned Velunda SVG file detected.") << " "
              << _("No window can be shown to ask whether to update it, so it was not updated.") << "\n";
    return false;
  }
  UpdateRequestDialog dialog;
  return dialog.ShowModal() == wxID_OK;
}

void install_update_request() { set_update_request(ask_for_document_update); }

}  // namespace velunda::gui
