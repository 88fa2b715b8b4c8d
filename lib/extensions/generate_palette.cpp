/*
 * Writes a GIMP palette file from the selected text objects. effect checks the palette name and
 * folder, then walks the selection in rendering order through collect_threads. collect_threads
 * descends into groups and turns each filled text into a ThreadColor via thread_from_text. The
 * threads are formatted by palette_file_text and written atomically. Each failure prints its
 * message and throws SystemExit(1); texts whose fill is not a colour are only listed as a warning.
 */
#include "extensions/generate_palette.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "exceptions.hpp"
#include "extensions/utils/inkscape.hpp"
#include "host/document.hpp"
#include "i18n.hpp"
#include "utils/atomic_file.hpp"

namespace velunda {

namespace fs = std::filesystem;

namespace {

// The message goes to cerr, and the command then ends by throwing SystemExit with status 1, so
// this function never returns.
[[noreturn]] void fail(const std::string& message) {
  std::cerr << message << "\n";
  throw SystemExit(1);
}

// The name becomes part of a file name and a line of the file: it may not
// lead elsewhere (separators, "..") or break the line.
bool is_safe_palette_name(const std::string& name) {
  // Besides "." and "..", any name holding a slash, a backslash, a control character below 0x20
  // (line breaks included) or 0x7f is refused.
  if (name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

// An empty word is not counted as digits.
bool all_digits(const std::string& word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Groups give their children in order; a text with a fill of its own gives
// one thread.
void collect_threads(host::Element node, std::vector<ThreadColor>& threads, std::vector<std::string>& refused) {
  // Children are visited recursively in document order, so nested groups add their threads in that
  // order.
  if (node.is(host::Tag::Group)) {
    for (host::Element child : node.children()) collect_threads(child, threads, refused);
    return;
  }
  // Elements that are neither groups nor texts add nothing.
  if (!node.is(host::Tag::Text)) return;
  std::optional<std::string> fill = node.style().get("fill");
  // A text without a fill, or with fill "none", is skipped silently.
  if (!fill || *fill == "none") return;
  try {
    threads.push_back(thread_from_text(node.text_content(), ThreadColor(*fill)));
  } catch (const InvalidColorError&) {
    // A fill that does not parse as a colour records the text's id instead of a thread.
    refused.push_back(node.get_id());
  }
}

// Text is padded on the left up to width, and longer text is returned whole rather than cut; for
// example, "Red" at width 6 gives "   Red".
std::string right_aligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

ThreadColor thread_from_text(const std::string& text, const ThreadColor& color) {
  std::vector<std::string> words;
  std::istringstream in(text);
  // Splitting on whitespace drops line breaks and runs of blanks, so the name is rejoined with
  // single spaces.
  for (std::string word; in >> word;) words.push_back(word);
  ThreadColor thread(color.rgb);
  // "Sugar Pink 1624" gives number "1624" and name "Sugar Pink". "1624" alone is a single word, so
  // it gives number "0" and name "1624".
  if (words.size() > 1 && all_digits(words.back())) {
    thread.number = words.back();
    words.pop_back();
    std::string name;
    for (const std::string& word : words) name += (name.empty() ? "" : " ") + word;
    thread.name = name;
  } else {
    // Line breaks and runs of blanks of a multi-line text would break the
    // palette file's line.
    thread.number = "0";
    std::string name;
    for (const std::string& word : words) name += (name.empty() ? "" : " ") + word;
    thread.name = name;
  }
  return thread;
}

std::string palette_file_text(const std::string& palette_name, const std::vector<ThreadColor>& threads) {
  std::string text = "GIMP Palette\nName: Velunda: " + palette_name + "\nColumns: 4\n# RGB Value\t" +
                     std::string(20, ' ') + "Color Name   Number";
  for (const ThreadColor& thread : threads) {
    char components[32];
    // Each component is right-aligned in 3 characters with a tab after it; for example,
    // (5,120,255) gives "  5\t120\t255\t".
    std::snprintf(components, sizeof components, "%3d\t%3d\t%3d\t", static_cast<int>(thread.rgb[0]),
                  static_cast<int>(thread.rgb[1]), static_cast<int>(thread.rgb[2]));
    // A missing name gives 30 blanks, and a missing number gives "0". Each line is preceded by
    // "\n", so the text has no final line break.
    text += "\n" + std::string(components) + right_aligned(thread.name.value_or(""), 30) + "    " +
            thread.number.value_or("0");
  }
  return text;
}

GeneratePalette::GeneratePalette() {
  arg_parser.add_string("palette_name", "")
      .label("Palette name")
      .description("The thread maker's name: the palette is saved as \"Velunda <name>.gpl\".");
  arg_parser.add_string("palette_folder", "")
      .label("Folder")
      .description("Where to save the palette; empty: the editor's palette folder.");
  arg_parser.ignore("info");
}

void GeneratePalette::effect() {
  const std::string name = options.string("palette_name");
  // The name is checked before any file-system access.
  if (name.empty()) fail(_("Please specify a name for your color palette."));
  if (!is_safe_palette_name(name)) {
    fail(_("The palette name is part of a file name: it cannot hold slashes, backslashes or line breaks."));
  }
  std::error_code ec;
  fs::path folder = options.string("palette_folder");
  if (!folder.empty()) {
    // The error_code overload means a failed check counts as "not a directory" instead of
    // throwing.
    if (!fs::is_directory(folder, ec)) fail(_("Unkown directory path."));
  } else {
    // With an empty folder option, the "palettes" folder under the guessed editor configuration
    // path is used, and it must already exist.
    folder = guess_inkscape_config_path() / "palettes";
    if (!fs::is_directory(folder, ec)) {
      fail(_("Velunda cannot find your palette folder automatically. Please enter the path manually."));
    }
  }

  const std::vector<host::Element> selected = document->selection().rendering_order();
  if (selected.empty()) {
    fail(_("No element selected.") + "\n\n" + _("Please select at least one text element with a fill color."));
  }
  std::vector<ThreadColor> threads;
  std::vector<std::string> refused;
  for (host::Element node : selected) collect_threads(node, threads, refused);
  // Refused texts are reported but do not stop the palette from being written.
  if (!refused.empty()) {
    std::string ids;
    for (const std::string& id : refused) ids += (ids.empty() ? "" : ", ") + id;
    std::cerr << format_text(_("These texts have a fill that is not a colour and were left out: %s"), {ids}) << "\n";
  }
  if (threads.empty()) {
    fail(_("We couldn't find any fill colors on your text elements. Please read the instructions on our website."));
  }

  // For example, the name "Brand" gives the file "Velunda Brand.gpl" in the chosen folder.
  const fs::path file = folder / ("Velunda " + name + ".gpl");
  // Opening a FIFO or device of that name would block or write elsewhere.
  if (fs::exists(file, ec) && !fs::is_regular_file(file, ec)) {
    fail(format_text(_("Velunda cannot write the palette file %s."), {file.string()}));
  }
  // All or nothing: a full disk leaves an existing palette whole, and a
  // link of that name is replaced rather than written through.
  try {
    // A system_error from the write is turned into fail, carrying the error code's message.
    write_file_atomically(file, palette_file_text(name, threads), NewFileAccess::everyone);
  } catch (const std::system_error& error) {
    fail(format_text(_("Velunda cannot write the palette file %s: %s"), {file.string(), error.code().message()}));
  }
}

}  // namespace velunda
