/*
 * Shows modal information and error boxes unless a MessageBoxCapture is alive, in which case the
 * message and caption go to its callback. Captures nest: each saves the receiver it replaced and
 * puts it back when destroyed.
 */
#include "gui/message_box.hpp"

#include <wx/msgdlg.h>

namespace velunda::gui {

namespace {

// Empty while no MessageBoxCapture exists.
std::function<void(const std::string&, const std::string&)> capture;

void show(wxWindow* parent, const std::string& message, const std::string& caption, long style) {
  if (capture) {
    capture(message, caption);
    return;
  }
  wxMessageDialog dialog(parent, wxString::FromUTF8(message), wxString::FromUTF8(caption), style);
  dialog.ShowModal();
}

}  // namespace

void show_information(wxWindow* parent, const std::string& message, const std::string& caption) {
  show(parent, message, caption, wxOK | wxICON_INFORMATION);
}

void show_error(wxWindow* parent, const std::string& message, const std::string& caption) {
  show(parent, message, caption, wxOK | wxICON_ERROR);
}

MessageBoxCapture::MessageBoxCapture(std::function<void(const std::string&, const std::string&)> receive)
    : previous_(std::move(capture)) {
  capture = std::move(receive);
}

MessageBoxCapture::~MessageBoxCapture() { capture = std::move(previous_); }

}  // namespace velunda::gui
