// Small services of the host interface: messages, the editor's user
// extension directory and temporary document files.
#pragma once

#include <filesystem>
#include <string_view>

namespace velunda::host {

class Document;

// Writes `message` and a line break to the error stream.
void error_message(std::string_view message);

// $INKSCAPE_PROFILE_DIR/extensions when that variable is set, else the
// editor's per-user directory (on Linux $XDG_CONFIG_HOME/inkscape/extensions,
// by default ~/.config/inkscape/extensions; %APPDATA%\inkscape\extensions on
// Windows).
std::filesystem::path user_extension_dir();

// A file in the temporary directory that is deleted with this object.
class TemporaryFile {
 public:
  // Creates an empty file named with `suffix` (e.g. ".svg").
  explicit TemporaryFile(std::string_view suffix = "");
  TemporaryFile(TemporaryFile&& o) noexcept : path_(std::move(o.path_)) { o.path_.clear(); }
  TemporaryFile& operator=(TemporaryFile&& o) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The document written to a new temporary ".svg" file.
TemporaryFile write_temporary_file(const Document& document);

}  // namespace velunda::host
