// Small modal message boxes of the windows, and a way for tests to receive
// them instead of blocking on a modal dialog.
#pragma once

#include <functional>
#include <string>

class wxWindow;

namespace velunda::gui {

// Information box with an OK button.
void show_information(wxWindow* parent, const std::string& message, const std::string& caption);
// Error box with an OK button.
void show_error(wxWindow* parent, const std::string& message, const std::string& caption);

// While alive, boxes are handed to `receive(message, caption)` instead of
// being shown.
class MessageBoxCapture {
 public:
  explicit MessageBoxCapture(std::function<void(const std::string&, const std::string&)> receive);
  ~MessageBoxCapture();
  MessageBoxCapture(const MessageBoxCapture&) = delete;
  MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;

 private:
  std::function<void(const std::string&, const std::string&)> previous_;
};

}  // namespace velunda::gui
