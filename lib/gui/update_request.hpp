// The question asked before an unversioned document that holds embroidery
// settings is updated: "Update" or Cancel (closing the window is Cancel).
#pragma once

#include <wx/dialog.h>

namespace velunda::gui {

class UpdateRequestDialog : public wxDialog {
 public:
  explicit UpdateRequestDialog(wxWindow* parent = nullptr);
};

// Shows the dialog and waits for the answer; true means update. Without a
// display the user cannot be asked: the document is not updated and the
// error stream says why.
bool ask_for_document_update();

// Installs ask_for_document_update as the document update's question.
void install_update_request();

}  // namespace velunda::gui
