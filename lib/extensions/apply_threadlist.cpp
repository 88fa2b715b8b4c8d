/*
 * Re-colours the document's elements from a thread list or a machine colour file. effect() clears
 * the selection so that every element of the document is considered, checks the chosen path, and
 * hands it to read_entries(). read_entries() picks the reader by the file's ending and the method
 * option. The resulting entries go to apply_threadlist_entries(), which walks the elements in
 * order and maps each change of colour to the next entry. Every failure prints its message and
 * ends the command through SystemExit(1).
 */
#include "extensions/apply_threadlist.hpp"

#include <iostream>
#include <system_error>

#include "elements/fill_stitch.hpp"
#include "elements/satin_column.hpp"
#include "elements/stroke.hpp"
#include "embroidery/embroidery.hpp"
#include "exceptions.hpp"
#include "i18n.hpp"
#include "threads/catalog.hpp"
#include "utils/regular_file.hpp"

namespace velunda {

namespace fs = std::filesystem;

namespace {

bool ends_with_any(const std::string& path, std::initializer_list<const char*> endings) {
  for (const char* ending : endings)
    if (path.ends_with(ending)) return true;
  return false;
}

// The style property that holds the element's thread colour; empty for
// elements without a colour of their own.
std::string color_property(const EmbroideryElement& element) {
  // Only fills, strokes and satin columns carry a colour here; every other element type gets an
  // empty property and is passed over without advancing the entry index.
  if (dynamic_cast<const FillStitch*>(&element)) return "fill";
  if (dynamic_cast<const Stroke*>(&element) || dynamic_cast<const SatinColumn*>(&element)) return "stroke";
  return {};
}

[[noreturn]] void fail(const std::string& message) {
  std::cerr << message << "\n";
  throw SystemExit(1);
}

}  // namespace

ApplyThreadlist::ApplyThreadlist() {
  arg_parser.add_string("filepath", "")
      .label("Choose file")
      .file()
      .description("A thread list written by Velunda, another thread list, or a machine colour file (col, inf, edr).");
  arg_parser.add_integer("method", 1)
      .label("Import as")
      .range(1, 2)
      .choices({{"1", "A thread list written by Velunda"}, {"2", "Another thread list (by catalogue numbers)"}})
      .description("Another thread list is read by the catalogue numbers of the palette below.");
  arg_parser.add_string("palette", "")
      .label("Color palette")
      .description("The palette whose catalogue numbers another thread list names.");
  arg_parser.ignore("info");
}

std::vector<ThreadListEntry> ApplyThreadlist::read_entries(const std::string& path) {
  std::vector<ThreadListEntry> entries;
  // Paths ending in col, inf or edr go through the embroidery reader and keep its thread order;
  // every other path is read as text.
  if (ends_with_any(path, {"col", "inf", "edr"})) {
    // A FIFO or device would block the reader or feed it without end.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
      fail(format_text(_("Velunda cannot read the color file %s: %s"), {path, _("it is not a regular file")}));
    }
    embroidery::Pattern pattern;
    try {
      pattern = embroidery::read(path);
    } catch (const embroidery::EmbroideryError& failure) {
      fail(format_text(_("Velunda cannot read the color file %s: %s"), {path, failure.what()}));
    }
    for (const embroidery::Thread& thread : pattern.threads) {
      ThreadListEntry entry;
      entry.color = thread.hex_color();
      // A description starting with "Cut" marks a cutwork thread, and its last character is kept
      // as the needle, so "Cut 2" gives "2".
      if (thread.description.starts_with("Cut")) entry.cutwork_needle = thread.description.substr(thread.description.size() - 1);
      entries.push_back(std::move(entry));
    }
    return entries;
  }
  std::string error;
  std::optional<std::string> text = read_regular_file(path, &error);
  if (!text) fail(format_text(_("Velunda cannot read the thread list %s: %s"), {path, error}));
  // Method 1 reads the colours directly; method 2 looks up catalogue numbers in the named palette.
  if (options.integer("method") == 1) return read_threadlist_colors(*text);
  const std::shared_ptr<const ThreadCatalog> catalog = thread_catalog();
  const ThreadPalette* palette = catalog->get_palette_by_name(options.string("palette"));
  // An unknown palette yields no entries, which effect() then reports as finding no matching
  // colours.
  if (!palette) return {};
  return read_threadlist_numbers(*text, *palette);
}

void ApplyThreadlist::effect() {
  // Clearing the selection makes get_elements() collect every element of the document, not only
  // the selected ones.
  document->selection().clear();
  if (!get_elements()) return;

  const std::string path = options.string("filepath");
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) fail(_("File not found."));
  if (fs::is_directory(path, ec)) {
    fail(_("The filepath specified is not a file but a dictionary.\nPlease choose a threadlist file to import."));
  }

  const std::vector<ThreadListEntry> entries = read_entries(path);
  const bool any_color =
      std::any_of(entries.begin(), entries.end(), [](const ThreadListEntry& e) { return e.color.has_value(); });
  // Entries without any colour would change nothing, so the command stops, with advice that
  // depends on the method used.
  if (!any_color) {
    std::cerr << _("Couldn't find any matching colors in the file.") << "\n";
    if (options.integer("method") == 1) {
      fail(_("Please try to import as \"other threadlist\" and specify a color palette below."));
    }
    fail(_("Please chose an other color palette for your design."));
  }
  apply_threadlist_entries(elements, entries);
}

void apply_threadlist_entries(const ElementList& elements, const std::vector<ThreadListEntry>& entries) {
  std::optional<std::string> previous;
  std::ptrdiff_t index = -1;
  for (const ElementPtr& element : elements) {
    const std::string property = color_property(*element);
    if (property.empty()) continue;
    const std::optional<std::string> color = element->get_style(property);
    // The index moves on at the first element and at each change of colour, so runs of red, red,
    // blue, red map to entries 0, 0, 1, 2. Elements with no colour set count as one more colour.
    if (index < 0 || color != previous) ++index;
    previous = color;
    // Once the runs outnumber the entries, the remaining elements keep their colours.
    if (static_cast<std::size_t>(index) >= entries.size()) break;
    const ThreadListEntry& entry = entries[static_cast<std::size_t>(index)];
    if (!entry.color) continue;
    // The colour is set on the element itself, so that one inherited from a
    // group changes here too and another element's colour never does.
    host::Style style = element->node.style();
    style.set(property, *entry.color);
    element->node.set_style(style);
    // The needle is written only when the entry has one; otherwise an existing attribute is left
    // untouched.
    if (entry.cutwork_needle) element->node.set("velunda:cutwork_needle", *entry.cutwork_needle);
  }
}

}  // namespace velunda
