// Tartan codes (see palette.hpp).
#include "tartan/palette.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>

#include "exceptions.hpp"
#include "i18n.hpp"
#include "threads/thread_color.hpp"

namespace velunda {

namespace {

// The cast to unsigned char keeps bytes above 127 from reaching the ctype functions as negative
// values.
bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool is_number_char(char c) { return is_digit(c) || c == '.'; }
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

void remove_all(std::string& text, std::string_view what) {
  // The search resumes at the position of the erasure, so text joined by a removal is checked
  // again; for example, "......" ends up empty.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
    text.erase(at, what.size());
  }
}

// A run of digits and points read as a number; 0 when it is not one ("." or
// "1.2.3").
double read_number(std::string_view text) {
  double value = 0.0;
  // from_chars rejects leading blanks and '+'. "1.2.3" parses as 1.2 but stops early, so the end
  // check returns 0.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return 0.0;
  return value;
}

// The decimals a number needs (at most 6): 0.2 needs 1, 24 none.
int decimals_of(double value) {
  // For 0.2, the loop finds no whole number at d = 0, but at d = 1 the scaled value is 2, so the
  // result is 1.
  for (int d = 0; d < 6; ++d) {
    const double scaled = value * std::pow(10.0, d);
    if (std::abs(scaled - std::round(scaled)) < 1e-9 * std::max(1.0, std::abs(scaled))) return d;
  }
  return 6;
}

// A thread count in millimetres, to the precision of the count and the
// thread unit together (24 threads of 0.2 mm are 4.8 mm, not the
// 4.800000000000001 of the floating-point product).
double thread_width(std::string_view count, double tt_unit) {
  const double threads = read_number(count);
  const std::size_t point = count.find('.');
  const int count_decimals = point == std::string_view::npos ? 0 : static_cast<int>(count.size() - point - 1);
  // For a count of "24" with a unit of 0.2, the decimals are 0 + 1 = 1, so the factor is 10. The
  // product 48.000… is rounded to 48 and divided back to 4.8. At least one decimal and at most six
  // are kept.
  const double factor = std::pow(10.0, std::min(6, std::max(1, count_decimals + decimals_of(tt_unit))));
  return std::round(threads * tt_unit * factor) / factor;
}

// Any other marker, including the 0 used when none was given, means a stitched stripe.
int render_of(char marker) {
  if (marker == '?') return STRIPE_HIDDEN;
  if (marker == '*') return STRIPE_STROKE_ONLY;
  return STRIPE_STITCHED;
}

void add_stripe(std::vector<Stripe>& stripes, Stripe stripe) {
  // The check runs before the push, so MAX_TARTAN_STRIPES is the largest allowed count. One limit
  // covers warp and weft separately, since each has its own vector.
  if (stripes.size() >= MAX_TARTAN_STRIPES) {
    throw VelundaException(format_text(_("This tartan code has more than %s stripes. Please use a shorter code."),
                                       {std::to_string(MAX_TARTAN_STRIPES)}));
  }
  stripes.push_back(std::move(stripe));
}

// "(colour)?width" items of one part of a bracket code.
void read_bracket_part(std::string_view part, std::vector<Stripe>& stripes, std::vector<std::string>& unknown) {
  // Malformed text is skipped rather than rejected. The scanner only acts at '(' and ignores
  // everything between items.
  std::size_t i = 0;
  while (i < part.size()) {
    if (part[i] != '(') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < part.size() && (std::isalnum(static_cast<unsigned char>(part[j])) || part[j] == '#' || part[j] == '_')) ++j;
    // When the colour text is not closed by ')', scanning resumes at the character that stopped
    // it, so a following '(' is still found.
    if (j >= part.size() || part[j] != ')') {
      i = j;
      continue;
    }
    std::string_view color_text = part.substr(i + 1, j - i - 1);
    std::size_t k = j + 1;
    char marker = 0;
    if (k < part.size() && (part[k] == '?' || part[k] == '*')) marker = part[k++];
    std::size_t number_start = k;
    while (k < part.size() && is_number_char(part[k])) ++k;
    // A colour without a width is dropped, and the scan resumes just after its ')'.
    if (k == number_start) {
      i = j + 1;
      continue;
    }
    Stripe stripe;
    // Widths in this form are taken as written, not multiplied by the thread unit.
    stripe.width = read_number(part.substr(number_start, k - number_start));
    // "()24" gives a hidden stripe with no colour, which update_code writes back as "()?24".
    if (color_text.empty()) {
      stripe.render = STRIPE_HIDDEN;
    } else {
      try {
        stripe.color = ThreadColor(std::string(color_text)).to_hex_str();
        stripe.render = render_of(marker);
      } catch (const VelundaException&) {
        // A colour that ThreadColor rejects is listed as unknown and its stripe is hidden,
        // whatever the marker was.
        unknown.emplace_back(color_text);
        stripe.render = STRIPE_HIDDEN;
      }
    }
    add_stripe(stripes, std::move(stripe));
    i = k;
  }
}

// Letters, "?" or "*", thread count: "B24 W4 K?24".
void read_simple(std::string_view code, double tt_unit, std::vector<Stripe>& stripes,
                 std::vector<std::string>& unknown) {
  // "K?24" gives letters "K", marker '?' and a count of 24, which is converted with the thread
  // unit into a hidden stripe.
  std::size_t i = 0;
  while (i < code.size()) {
    if (!is_letter(code[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < code.size() && is_letter(code[j])) ++j;
    std::string_view letters = code.substr(i, j - i);
    char marker = 0;
    if (j < code.size() && (code[j] == '?' || code[j] == '*')) marker = code[j++];
    std::size_t number_start = j;
    while (j < code.size() && is_number_char(code[j])) ++j;
    // The position advances before the width check, so a letter group without a count is skipped
    // rather than scanned again.
    i = j;
    if (j == number_start) continue;
    Stripe stripe;
    stripe.width = thread_width(code.substr(number_start, j - number_start), tt_unit);
    std::string color = string_to_color(letters);
    if (color.empty()) {
      unknown.emplace_back(letters);
      stripe.render = STRIPE_HIDDEN;
    } else {
      stripe.color = color;
      stripe.render = render_of(marker);
    }
    add_stripe(stripes, std::move(stripe));
  }
}

// The register's text answer: the line after "Threadcount:" holds the
// counts, the line after "Pallet:" the colours ("B=0000FFBLUE;").
void read_threadcount(std::string_view text, double tt_unit, std::vector<Stripe>& stripes,
                      std::vector<std::string>& unknown) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // Using <= makes a trailing newline, or an empty text, produce a final empty line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  std::string_view threads, pallet;
  // A label needs a following line. When a label appears more than once, the later one wins.
  for (std::size_t n = 0; n + 1 < lines.size(); ++n) {
    if (lines[n].find("Threadcount:") != std::string_view::npos) threads = lines[n + 1];
    if (lines[n].find("Pallet:") != std::string_view::npos) pallet = lines[n + 1];
  }
  std::map<std::string, std::string> colors;
  for (std::size_t i = 0; i < pallet.size();) {
    if (!is_letter(pallet[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < pallet.size() && is_letter(pallet[j])) ++j;
    std::string letters(pallet.substr(i, j - i));
    std::size_t k = j;
    if (k < pallet.size() && pallet[k] == '=') {
      ++k;
      if (k < pallet.size() && pallet[k] == '#') ++k;
      std::size_t hex_start = k;
      while (k < pallet.size() && k - hex_start < 6 && is_hex(pallet[k])) ++k;
      if (k - hex_start == 6) {
        // emplace keeps the first definition of a letter code. The stored value is upper-cased and
        // prefixed with '#'.
        colors.emplace(letters, "#" + upper(pallet.substr(hex_start, 6)));
        i = k;
        continue;
      }
    }
    // An entry without a valid '=' and six hex digits is skipped, and the scan resumes after its
    // letters.
    i = j;
  }
  for (std::size_t i = 0; i < threads.size();) {
    if (!is_letter(threads[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < threads.size() && is_letter(threads[j])) ++j;
    std::string letters(threads.substr(i, j - i));
    std::size_t number_start = j;
    while (j < threads.size() && is_number_char(threads[j])) ++j;
    i = j;
    if (j == number_start) continue;
    Stripe stripe;
    stripe.width = thread_width(threads.substr(number_start, j - number_start), tt_unit);
    // This lookup uses the letters exactly as written, while string_to_color upper-cases them. No
    // '?' or '*' marker is read here, so a found colour keeps Stripe's default render.
    auto found = colors.find(letters);
    if (found == colors.end()) {
      unknown.push_back(letters);
      stripe.render = STRIPE_HIDDEN;
    } else {
      stripe.color = found->second;
    }
    add_stripe(stripes, std::move(stripe));
  }
}

}  // namespace

std::string string_to_color(std::string_view letters) {
  static const std::map<std::string, std::string> colors = {
      {"LR", "#E87878"}, {"R", "#FF0000"},  {"DR", "#880000"}, {"O", "#FF5000"},  {"DO", "#BE7832"},
      {"LY", "#F9F5C8"}, {"Y", "#FFFF00"},  {"DY", "#C88C00"}, {"LG", "#ACD74A"}, {"G", "#289C18"},
      {"DG", "#004028"}, {"LB", "#82CFFD"}, {"B", "#0000FF"},  {"DB", "#00008C"}, {"LP", "#A8ACE8"},
      {"P", "#780078"},  {"DP", "#1E0948"}, {"W", "#FFFFFF"},  {"LN", "#E0E0E0"}, {"N", "#A0A0A0"},
      {"DN", "#555a64"}, {"K", "#000000"},  {"LT", "#A07C58"}, {"T", "#603800"},  {"DT", "#441800"}};
  // An unknown code gives an empty string, which read_simple treats as an unknown colour.
  auto found = colors.find(upper(letters));
  return found == colors.end() ? std::string() : found->second;
}

std::string format_stripe_width(double width) {
  // Widths come from sums and products of decimal inputs; a micrometre is
  // far below what can be stitched, and rounding there drops the
  // floating-point tails from the code.
  if (std::isfinite(width) && std::abs(width) < 1e9) width = std::round(width * 1e6) / 1e6;
  char buffer[64];
  // to_chars without a precision writes the shortest text that reads back as the same value.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), width);
  std::string text = error == std::errc() ? std::string(buffer, end) : std::string("0");
  // A whole number such as "5" becomes "5.0". The letters e, E and n leave exponents, "inf" and
  // "nan" untouched.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

void Palette::update_from_code(std::string_view code_view) {
  std::string code(code_view);
  const bool threadcount = code.find("Threadcount") != std::string::npos;
  // Both flags are read from the raw code before "/" and "..." are stripped. Because they are set
  // before parsing, a throw from add_stripe changes them while the stripes, unknown colours and
  // code keep their old values.
  symmetry = code.find("...") == std::string::npos;
  equal_warp_weft = code.find('|') == std::string::npos;
  remove_all(code, "/");
  remove_all(code, "...");

  std::array<std::vector<Stripe>, 2> stripes;
  std::vector<std::string> unknown;
  if (threadcount) {
    // For register text, "full sett" alone decides symmetry, overriding the "..." test above.
    symmetry = code.find("full sett") == std::string::npos;
    read_threadcount(code, tt_unit, stripes[0], unknown);
  } else if (code.find('(') != std::string::npos) {
    // Only the bracket form splits at the first '|' into warp and weft. The other forms fill the
    // warp only.
    const std::size_t bar = code.find('|');
    read_bracket_part(std::string_view(code).substr(0, bar), stripes[0], unknown);
    if (bar != std::string::npos) read_bracket_part(std::string_view(code).substr(bar + 1), stripes[1], unknown);
  } else {
    read_simple(code, tt_unit, stripes[0], unknown);
  }
  // With no '|', the weft becomes a copy of the warp.
  if (equal_warp_weft) stripes[1] = stripes[0];
  palette_stripes = std::move(stripes);
  unknown_colors_ = std::move(unknown);
  // The stored code is regenerated in bracket form rather than kept as typed. For example, "B24
  // W4" with a unit of 0.2 becomes "(<colour>)/4.8 (<colour>)/0.8".
  update_code();
}

void Palette::update_code() {
  std::vector<std::string> items;
  auto add = [&](const std::vector<Stripe>& stripes) {
    for (const Stripe& stripe : stripes) {
      std::string item = "(" + stripe.color + ")";
      if (stripe.render == STRIPE_HIDDEN) item += "?";
      if (stripe.render == STRIPE_STROKE_ONLY) item += "*";
      items.push_back(item + format_stripe_width(stripe.width));
    }
  };
  add(palette_stripes[0]);
  if (!equal_warp_weft) {
    items.emplace_back("|");
    add(palette_stripes[1]);
  }
  // The reflection's pivots: the code's first and last stripe.
  if (symmetry && !items.empty()) {
    // With a single item, front and back are the same string; the second pass sees the '/' already
    // there and leaves it alone.
    for (std::string* item : {&items.front(), &items.back()}) {
      std::size_t close = item->find(')');
      // compare at the end of the string is allowed and reports a difference, so an item ending in
      // ')' still gets its '/'.
      if (close != std::string::npos && item->compare(close + 1, 1, "/") != 0) item->insert(close + 1, "/");
    }
  }
  std::string joined;
  for (const std::string& item : items) {
    if (!joined.empty()) joined += ' ';
    joined += item;
  }
  // A non-symmetric sett is marked by surrounding the whole code with "...", which
  // update_from_code reads back as non-symmetric.
  palette_code = symmetry ? joined : "..." + joined + "...";
}

void Palette::update_symmetry(bool symmetric) {
  symmetry = symmetric;
  update_code();
}

void Palette::update_from_stripes(const std::vector<Stripe>& warp, const std::vector<Stripe>& weft, bool symmetric,
                                  bool equal) {
  symmetry = symmetric;
  equal_warp_weft = equal;
  palette_stripes[0] = warp;
  palette_stripes[1] = equal ? warp : weft;
  unknown_colors_.clear();
  update_code();
}

double Palette::get_palette_width(double scale_percent, double min_stripe_width, int direction) const {
  // Direction 1 selects the weft; any other value selects the warp.
  const auto& stripes = palette_stripes[direction == 1 ? 1 : 0];
  double fill = 0.0, stroke = 0.0;
  for (const Stripe& stripe : stripes) {
    const double w = stripe.width * scale_percent / 100.0;
    if (w >= min_stripe_width && stripe.render != STRIPE_STROKE_ONLY) fill += w;
    if (w < min_stripe_width && stripe.render != STRIPE_HIDDEN) stroke += w;
  }
  // Stripes at least as wide as the minimum count unless they are stroke-only, and narrower
  // stripes count unless they are hidden. The narrow total is used only when there is no wide one.
  // For example, stitched widths of 4 and 0.5 at 100% with a minimum of 1 give 4.
  return fill > 0.0 ? fill : stroke;
}

}  // namespace velunda
