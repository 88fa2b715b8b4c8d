// Checked building of the editor's --actions text.
#include "extensions/utils/inkscape_actions.hpp"

#include <cmath>
#include <stdexcept>

#include "exceptions.hpp"
#include "host/color.hpp"
#include "i18n.hpp"
#include "utils/string_utils.hpp"

namespace velunda {

namespace fs = std::filesystem;

namespace {

// Characters allowed in action names and keywords: lower-case ASCII letters, digits and hyphen, so
// no ":", ";" or blank can pass.
bool is_lower_word_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// Throws std::logic_error unless the word is non-empty and every character is a lower word
// character, or also A to Z or "_" when upper_allowed is set; "RGBA_16" passes only with
// upper_allowed.
void check_program_word(std::string_view word, bool upper_allowed) {
  bool ok = !word.empty();
  for (char c : word) {
    const bool upper = upper_allowed && ((c >= 'A' && c <= 'Z') || c == '_');
    if (!is_lower_word_char(c) && !upper) ok = false;
  }
  if (!ok) throw std::logic_error("not an editor action word: '" + std::string(word) + "'");
}

// Whether `text` is well-formed UTF-8 (the editor reads the list as such).
bool valid_utf8(std::string_view text) {
  // One sequence at a time: the lead byte gives the length and its payload bits, and each
  // continuation byte must match 10xxxxxx and adds six bits.
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      length = 2;
      code = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      length = 3;
      code = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    // Overlong forms, surrogates and code points beyond Unicode.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Example: C0 80 decodes to 0, below the 0x80 minimum for two bytes, so it is refused; ED A0
    // 80 decodes to 0xD800, a surrogate, and is refused too.
    if (code < smallest[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return false;
    i += length;
  }
  return true;
}

// Always throws UsageError, naming the path, rather than a logic error, since a temporary folder's
// name is not the program's choice.
[[noreturn]] void refuse_path(const fs::path& path) {
  throw UsageError(format_text(
      _("Inkscape cannot be given the file path \"%s\" safely: it contains \";\", a line break or another "
        "character that its actions list cannot hold. If it lies in the temporary folder, set TMPDIR to a "
        "folder with a plain name."),
      {path.string()}));
}

// True only when every part of the normalised folder matches the path and the path has at least
// one part more. Folder "/tmp/x/" ends in an empty part that stops the loop, so "/tmp/x/a.png" is
// inside and "/tmp/xy/a.png" is not. The path itself is not normalised.
bool is_inside(const fs::path& path, const fs::path& folder) {
  const fs::path normal_folder = folder.lexically_normal();
  auto p = path.begin();
  for (auto f = normal_folder.begin(); f != normal_folder.end(); ++f, ++p) {
    // A trailing separator gives an empty last part.
    if (f->empty() && std::next(f) == normal_folder.end()) break;
    if (p == path.end() || *p != *f) return false;
  }
  return p != path.end();
}

}  // namespace

// An RGB colour is rewritten by to_hex; anything else uses fallback, which must parse as RGB
// itself or the call throws std::logic_error.
std::string action_color(std::string_view css_color, std::string_view fallback) {
  const std::optional<host::Color> color = host::Color::try_parse(css_color);
  if (color && color->is_rgb()) return color->to_hex();
  const std::optional<host::Color> backup = host::Color::try_parse(fallback);
  if (!backup || !backup->is_rgb()) throw std::logic_error("fallback is not a colour: " + std::string(fallback));
  return backup->to_hex();
}

std::string safe_action_path(const fs::path& path) {
  const std::string text = path.string();
  if (text.empty() || !path.is_absolute() || !valid_utf8(text)) refuse_path(path);
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes below 0x20 include line breaks and tabs, and 0x7f is DEL; bytes from 0x80 up pass,
    // having been checked as UTF-8 above.
    if (c == ';' || u < 0x20 || u == 0x7f) refuse_path(path);
  }
  // The editor trims blanks at the ends of an argument, so an edge blank would be lost.
  if (text.front() == ' ' || text.back() == ' ') refuse_path(path);
  for (const fs::path& part : path) {
    if (part == "." || part == "..") refuse_path(path);
    // The editor trims blanks around the separators it splits at; a part
    // that ends or starts with one still reaches it whole, but a name that
    // is nothing but blanks is not worth the doubt.
    const std::string name = part.string();
    if (!name.empty() && name.find_first_not_of(' ') == std::string::npos) refuse_path(path);
  }
  return text;
}

InkscapeActions& InkscapeActions::add(std::string_view action) {
  check_program_word(action, false);
  actions_.emplace_back(action);
  return *this;
}

InkscapeActions& InkscapeActions::add_id(std::string_view action, std::string_view id) {
  check_program_word(action, false);
  // Ids come from the document, so a bad one is a UsageError; the allowed set holds no ":", ";",
  // blank or control character.
  bool ok = !id.empty();
  for (char c : id) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-' || c == '.';
    if (!plain) ok = false;
  }
  if (!ok) {
    throw UsageError(format_text(_("The object id \"%s\" cannot be passed to Inkscape safely."), {std::string(id)}));
  }
  actions_.push_back(std::string(action) + ":" + std::string(id));
  return *this;
}

InkscapeActions& InkscapeActions::add_word(std::string_view action, std::string_view word) {
  check_program_word(action, false);
  check_program_word(word, true);
  actions_.push_back(std::string(action) + ":" + std::string(word));
  return *this;
}

InkscapeActions& InkscapeActions::add_number(std::string_view action, double value) {
  check_program_word(action, false);
  // NaN and infinities are refused before any text is made.
  if (!std::isfinite(value)) throw std::logic_error("non-finite argument for " + std::string(action));
  actions_.push_back(std::string(action) + ":" + shortest_number_text(value));
  return *this;
}

InkscapeActions& InkscapeActions::add_color(std::string_view action, std::string_view css_color,
                                            std::string_view fallback) {
  check_program_word(action, false);
  actions_.push_back(std::string(action) + ":" + action_color(css_color, fallback));
  return *this;
}

InkscapeActions& InkscapeActions::add_path(std::string_view action, const fs::path& path, const fs::path& folder) {
  check_program_word(action, false);
  // Both path and folder must pass safe_action_path, each throwing UsageError otherwise; a path
  // outside the folder gives std::logic_error.
  const std::string text = safe_action_path(path);
  safe_action_path(folder);
  if (!is_inside(path, folder)) {
    throw std::logic_error("editor file " + text + " lies outside the command's folder " + folder.string());
  }
  actions_.push_back(std::string(action) + ":" + text);
  return *this;
}

std::string InkscapeActions::text() const {
  std::string joined;
  // Every stored action starts with a checked, non-empty name, so "; " goes only between actions:
  // "export-type:png" then "export-do" gives "export-type:png; export-do".
  for (const std::string& action : actions_) joined += (joined.empty() ? "" : "; ") + action;
  return joined;
}

}  // namespace velunda
