// Names that come from a document or an option (a document's name, a
// custom file name, a palette or font name) turned into one plain file-name
// component before they are joined to a folder: a name must never lead out
// of the folder it is meant for, on this system or on Windows, where
// archives and files written here are opened too.
#pragma once

#include <string>
#include <string_view>

namespace velunda {

// Longest name kept, in bytes: room is left for an extension and a suffix
// within the 255 bytes most file systems allow.
inline constexpr std::size_t MAX_PLAIN_FILE_NAME = 200;

// `name` as one plain file-name component: what follows its last slash or
// backslash, without a drive prefix ("C:"), control characters or the
// characters Windows refuses (<>:"|?*, each becomes '_'), without trailing
// dots and blanks (Windows drops them, so ".." and "a." name other files),
// cut to MAX_PLAIN_FILE_NAME bytes on a character boundary. When nothing
// is left, `fallback` reduced the same way, and "embroidery" when that is
// empty too. The result never contains a separator and is never "." or "..".
std::string plain_file_name(std::string_view name, std::string_view fallback = "embroidery");

}  // namespace velunda
