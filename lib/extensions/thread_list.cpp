/*
 * Writes and reads plain-text thread lists. get_threadlist() formats a stitch plan as design
 * details, one numbered line per colour block made by threadlist_line(), then each distinct line
 * once under the Thread Used heading. ThreadList::effect() writes that text to the stream run()
 * keeps in out_, so run() has to come first. read_threadlist_colors() turns numbered lines back
 * into "(#rrggbb)" colours and stops at the Thread Used heading, while read_threadlist_numbers()
 * matches words against a palette's catalogue numbers.
 */
#include "extensions/thread_list.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>

#include "exceptions.hpp"
#include "extensions/output.hpp"
#include "i18n.hpp"

namespace velunda {

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

// Only lines starting with a digit count as colour lines; headings, detail lines and blank lines
// are skipped by both readers.
bool starts_with_digit(std::string_view line) {
  return !line.empty() && std::isdigit(static_cast<unsigned char>(line.front()));
}

// getline splits on LF; a trailing CR is dropped so CRLF files read the same.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in{std::string(text)};
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// N_ marks the heading for translation without translating it; the raw text and _(THREAD_USED) are
// both used.
const char* THREAD_USED = N_("Thread Used");

bool non_empty(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

// Rounds to two decimals, then trims zeros: 12.5 prints "12.50" and becomes "12.5". A value like
// -0.004 prints "-0.00" and is turned into "0.00" before trimming.
std::string threadlist_size_text(double millimetres) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", std::round(millimetres * 100.0) / 100.0);
  std::string result = text;
  if (result == "-0.00") result = "0.00";
  while (result.back() == '0' && result[result.size() - 2] != '.') result.pop_back();
  return result;
}

std::string threadlist_line(const ThreadColor& color) {
  std::string line = non_empty(color.name) ? *color.name : _("Unknown");
  if (non_empty(color.number)) line += " #" + *color.number;
  if (non_empty(color.manufacturer)) line += " - " + *color.manufacturer;
  return line + " (#" + lower(color.hex_digits()) + ")";
}

std::string get_threadlist(const StitchPlan& stitch_plan, const std::string& design_name) {
  const auto [width, height] = stitch_plan.dimensions_mm();
  std::string text;
  text += _("Design Details") + "\n" + std::string(30, '=') + "\n\n";
  text += _("Title") + ": " + design_name + "\n";
  text += _("Size (mm)") + ": " + threadlist_size_text(width) + " x " + threadlist_size_text(height) + "\n";
  text += _("Stitches") + ": " + std::to_string(stitch_plan.num_stitches()) + "\n";
  text += _("Colors") + ": " + std::to_string(stitch_plan.num_colors()) + "\n\n";
  text += _("Thread Order") + "\n" + std::string(27, '=') + "\n\n";

  // used keeps first-seen order and seen filters repeats: two blocks with one thread give two
  // numbered lines but one Thread Used line.
  std::vector<std::string> used;
  std::set<std::string> seen;
  std::size_t index = 0;
  for (const ColorBlock& block : stitch_plan) {
    // A block without a colour is formatted from a default ThreadColor.
    const std::string line = threadlist_line(block.color.value_or(ThreadColor()));
    text += std::to_string(++index) + " " + line + "\n";
    if (seen.insert(line).second) used.push_back(line);
  }
  text += "\n" + _(THREAD_USED) + "\n" + std::string(27, '=') + "\n\n";
  for (const std::string& line : used) text += line + "\n";
  return text;
}

std::vector<ThreadListEntry> read_threadlist_colors(std::string_view text) {
  static const std::regex color_pattern(R"(\(#[0-9A-Fa-f]{6}\))");
  // Both the raw heading and its translation end reading, so lists written untranslated or in the
  // current language stop at the right place.
  const std::set<std::string> end_headings = {THREAD_USED, _(THREAD_USED)};
  std::vector<ThreadListEntry> entries;
  for (const std::string& line : lines_of(text)) {
    if (end_headings.contains(trimmed(line))) break;
    if (!starts_with_digit(line)) continue;
    ThreadListEntry entry;
    std::smatch match;
    // substr(1, 7) drops "(" and keeps "#" plus six hex digits, lower-cased. A numbered line
    // without a colour still adds an entry, with no colour.
    if (std::regex_search(line, match, color_pattern)) entry.color = lower(match.str().substr(1, 7));
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Pairs each numbered palette thread's number with its "#rrggbb"; threads without a number cannot
// be matched.
std::vector<ThreadListEntry> read_threadlist_numbers(std::string_view text, const ThreadPalette& palette) {
  std::vector<std::pair<std::string, std::string>> numbers;
  for (const ThreadPalette::Thread& thread : palette) {
    if (non_empty(thread.color.number)) {
      numbers.emplace_back(*thread.color.number, "#" + lower(thread.color.hex_digits()));
    }
  }
  std::vector<ThreadListEntry> entries;
  for (const std::string& line : lines_of(text)) {
    if (!starts_with_digit(line)) continue;
    // Removing '#' lets "#1801" and "1801" both match the number "1801".
    std::string cleaned;
    for (char c : line)
      if (c != '#') cleaned += c;
    std::istringstream words(cleaned);
    std::string word;
    words >> word;  // the position in the list
    ThreadListEntry entry;
    // Words are tried in order; the first word equal to any palette number wins, and within the
    // palette the first thread with that number wins.
    while (!entry.color && words >> word) {
      for (const auto& [number, color] : numbers) {
        if (number == word) {
          entry.color = color;
          break;
        }
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

void ThreadList::run(const std::vector<std::string>& args, std::ostream& out) {
  // Kept so that effect() can write the list to this stream.
  out_ = &out;
  VelundaExtension::run(args, out);
}

void ThreadList::effect() {
  // The list replaces the document on standard output: the editor saves it
  // as the text file.
  skip_output();
  // SystemExit(1) ends the command when there are no elements to list.
  if (!get_elements()) throw SystemExit(1);
  const StitchPlan plan = export_stitch_plan(*this);
  *out_ << get_threadlist(plan, get_base_file_name());
}

}  // namespace velunda
