// The Adobe Glyph List: PostScript glyph names ("Aacute", "uni0627") to
// the Unicode text they stand for. The table is Debian's aglfn package
// (/usr/share/aglfn/glyphlist.txt), read once per process.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velunda::lettering {

// The Unicode text (UTF-8) of a glyph name: the list's entry, else the
// "uniXXXX[XXXX...]" and "uXXXX[XX]" forms; absent for other names.
std::optional<std::string> glyph_name_to_unicode(std::string_view name);

// The same, with the name itself when it has no Unicode text.
std::string glyph_name_to_text(std::string_view name);

// The list file used by glyph_name_to_unicode (for tests and messages).
std::filesystem::path glyph_list_path();

}  // namespace velunda::lettering
