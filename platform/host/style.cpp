// Declaration lists and style sheet parsing.
#include "host/style.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "host/numbers.hpp"

namespace velunda::host {

namespace {

// Folds ASCII letters to lower case; each byte goes through unsigned char because std::tolower is
// undefined for negative char values, which bytes of UTF-8 text can be.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Splits at `separator` outside quotes, parentheses and brackets.
std::vector<std::string_view> split_top_level(std::string_view text, char separator) {
  // The returned views point into `text`, so `text` must outlive them. There is always at least
  // one part: empty text gives one empty view, and a trailing separator gives an empty last part.
  // For example "fill:url(a;b);x" split at ';' gives "fill:url(a;b)" and "x".
  std::vector<std::string_view> parts;
  int depth = 0;
  char quote = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      // A backslash inside quotes skips the next character, so an escaped quote does not end the
      // quoted run.
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    } else if (c == separator && depth == 0) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The text after the last separator, or the whole text when no separator was found.
  parts.push_back(text.substr(start));
  return parts;
}

std::string strip_comments(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  for (std::size_t i = 0; i < css.size(); ++i) {
    if (css[i] == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      const std::size_t end = css.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      i = end + 1;
      out += ' ';
    } else {
      out += css[i];
    }
  }
  return out;
}

// Bytes at or above 0x80 count as name characters, so multi-byte UTF-8 names are read whole.
bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Fills `compound` and adds to the caller's running counters, which are shared by every compound
// of one selector. Attribute tests are counted with the classes. A false return makes the caller
// drop the whole selector.
bool parse_compound(std::string_view text, CompoundSelector& compound, int& ids, int& classes, int& types) {
  std::size_t i = 0;
  // Also reads '|' and backslashes; the backslash is kept literally in the name.
  auto read_name = [&]() {
    const std::size_t start = i;
    while (i < text.size() && (is_name_char(text[i]) || text[i] == '|' || text[i] == '\\')) ++i;
    return std::string(text.substr(start, i - start));
  };
  // A type or '*' is read only at the very start of the compound; the loop below handles
  // everything after it.
  if (i < text.size() && text[i] == '*') {
    compound.type = "*";
    ++i;
  } else if (i < text.size() && is_name_char(text[i])) {
    compound.type = read_name();
    // "svg|rect": the namespace prefix of a type selector is not checked.
    if (auto bar = compound.type.find('|'); bar != std::string::npos) compound.type.erase(0, bar + 1);
    // Only named types add to the type count; '*' adds nothing.
    ++types;
  }
  while (i < text.size()) {
    const char c = text[i++];
    if (c == '#' || c == '.') {
      std::string name = read_name();
      // A bare '#' or '.', as in "rect.", rejects the compound.
      if (name.empty()) return false;
      (c == '#' ? compound.ids : compound.classes).push_back(std::move(name));
      ++(c == '#' ? ids : classes);
    } else if (c == '[') {
      // The attribute test ends at the first ']' after the '['.
      const std::size_t close = text.find(']', i);
      if (close == std::string_view::npos) return false;
      const std::string_view inside = text.substr(i, close - i);
      i = close + 1;
      const std::size_t eq = inside.find('=');
      if (eq == std::string_view::npos) {
        compound.attributes.emplace_back(std::string(trim(inside)), std::nullopt);
      } else {
        // A character from "~|^$*" just before '=' marks a matching operator, so "[class~=a]"
        // rejects the selector. Only presence and exact equality are kept.
        if (eq > 0 && std::string_view("~|^$*").find(inside[eq - 1]) != std::string_view::npos) return false;
        std::string_view value = trim(inside.substr(eq + 1));
        // When the value starts with a quote, its first and last characters are removed: "'red'"
        // becomes "red".
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
          value = value.substr(1, value.size() - 2);
        compound.attributes.emplace_back(std::string(trim(inside.substr(0, eq))), std::string(value));
      }
      // An attribute test weighs the same as a class in the specificity.
      ++classes;
    } else {
      return false;  // pseudo-classes, pseudo-elements, sibling combinators
    }
  }
  // A compound with nothing in it fails, e.g. the empty text between two combinators. "*" alone
  // passes because its type is set.
  return !(compound.type.empty() && compound.ids.empty() && compound.classes.empty() &&
           compound.attributes.empty());
}

}  // namespace

// ---------------------------------------------------------------- Style

Style Style::parse(std::string_view text) {
  // Only the first colon splits name from value, so "fill:url(a:b)" keeps "url(a:b)". Names are
  // lower-cased; values keep their case. A repeated name replaces the earlier value through set
  // and keeps the earlier position.
  Style style;
  for (std::string_view part : split_top_level(text, ';')) {
    const std::size_t colon = part.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = trim(part.substr(0, colon));
    std::string_view value = trim(part.substr(colon + 1));
    if (name.empty()) continue;
    bool important = false;
    // The last '!' is used. In "red ! IMPORTANT" the tail folds to "important", so the value
    // becomes "red" and is flagged. In "a!b" nothing changes.
    if (const std::size_t bang = value.rfind('!'); bang != std::string_view::npos) {
      if (lower(trim(value.substr(bang + 1))) == "important") {
        important = true;
        value = trim(value.substr(0, bang));
      }
    }
    style.set(lower(name), value, important);
  }
  return style;
}

// A linear scan with exact comparison. parse stores lower-case names but set does not fold case,
// so lookups must use the same case the name was stored with.
const StyleDeclaration* Style::find(std::string_view name) const {
  for (const auto& d : declarations_)
    if (d.name == name) return &d;
  return nullptr;
}

std::optional<std::string> Style::get(std::string_view name) const {
  // Returns a copy of the stored value.
  if (const auto* d = find(name)) return d->value;
  return std::nullopt;
}

std::string Style::get(std::string_view name, std::string_view fallback) const {
  // The fallback is used only when the property is absent. A present but empty value is still
  // returned.
  if (const auto* d = find(name)) return d->value;
  return std::string(fallback);
}

bool Style::has(std::string_view name) const {
  return find(name) != nullptr;
}

bool Style::important(std::string_view name) const {
  const auto* d = find(name);
  return d && d->important;
}

// Names stay unique: an existing entry is overwritten in place, including its importance flag,
// which is replaced rather than compared.
void Style::set(std::string_view name, std::string_view value, bool important) {
  for (auto& d : declarations_) {
    if (d.name == name) {
      d.value = value;
      d.important = important;
      return;
    }
  }
  declarations_.push_back({std::string(name), std::string(value), important});
}

// Because set keeps names unique, erasing the first match removes the only one.
bool Style::remove(std::string_view name) {
  const auto it = std::find_if(declarations_.begin(), declarations_.end(),
                               [&](const StyleDeclaration& d) { return d.name == name; });
  if (it == declarations_.end()) return false;
  declarations_.erase(it);
  return true;
}

void Style::update(const Style& other) {
  // Goes through set, so names already present keep their position and new ones are appended in
  // the order of `other`.
  for (const auto& d : other.declarations_) set(d.name, d.value, d.important);
}

// Writes no spaces around ':' and no trailing ';'. {fill=red, stroke=none important} gives
// "fill:red;stroke:none !important", and parse reads that back to the same declarations.
std::string Style::to_string() const {
  std::string out;
  for (const auto& d : declarations_) {
    if (!out.empty()) out += ';';
    out += d.name;
    out += ':';
    out += d.value;
    if (d.important) out += " !important";
  }
  return out;
}

// ---------------------------------------------------------------- StyleSheet

std::optional<Selector> StyleSheet::parse_selector(std::string_view text) {
  // Splits the trimmed text into compounds at whitespace, '>', '+' and '~' outside brackets. The
  // id, class and type counts run across all compounds to give one specificity.
  Selector selector;
  int ids = 0, classes = 0, types = 0;
  text = trim(text);
  std::size_t i = 0;
  char combinator = 0;
  while (i < text.size()) {
    std::size_t start = i;
    // Tracks bracket depth so spaces or '>' inside an attribute test, as in "[title='a > b']", do
    // not end the compound.
    int bracket = 0;
    while (i < text.size() &&
           (bracket > 0 || (!is_svg_space(text[i]) && text[i] != '>' && text[i] != '+' && text[i] != '~'))) {
      if (text[i] == '[')
        ++bracket;
      else if (text[i] == ']')
        --bracket;
      ++i;
    }
    CompoundSelector compound;
    // Text that starts with a combinator, such as "> a", produces an empty compound here and so
    // fails.
    if (!parse_compound(text.substr(start, i - start), compound, ids, classes, types)) return std::nullopt;
    // The leftmost compound always gets combinator 0.
    compound.combinator = selector.parts.empty() ? 0 : combinator;
    selector.parts.push_back(std::move(compound));
    // Defaults to descendant. Any '>' in the run of separators turns it into child, so "a > b" and
    // "a>b" both give '>'.
    combinator = ' ';
    while (i < text.size() && (is_svg_space(text[i]) || text[i] == '>' || text[i] == '+' || text[i] == '~')) {
      // Sibling combinators reject the whole selector.
      if (text[i] == '+' || text[i] == '~') return std::nullopt;
      if (text[i] == '>') combinator = '>';
      ++i;
    }
  }
  if (selector.parts.empty()) return std::nullopt;
  // For "#a .b c" the counts are 1, 1 and 1, giving 10000 + 100 + 1 = 10101.
  selector.specificity = ids * 10000 + classes * 100 + types;
  return selector;
}

void StyleSheet::add(std::string_view raw) {
  // Rules are read block by block from the comment-free text. Each rule's order is its index in
  // rules_, so orders keep rising across several calls.
  const std::string css = strip_comments(raw);
  std::size_t i = 0;
  while (i < css.size()) {
    while (i < css.size() && is_svg_space(css[i])) ++i;
    if (i >= css.size()) break;
    // Found before the at-rule test because the at-rule test below may fall through to the block
    // skip.
    const std::size_t open = css.find('{', i);
    if (css[i] == '@') {  // @import, @charset end at a semicolon before any block
      // Searched only up to the block: a sheet of many rules without
      // semicolons would otherwise be scanned to its end once per rule.
      const std::size_t end = css.find_first_of(";{", i);
      // An at-rule whose ';' comes before any '{' is consumed as a statement. Otherwise it falls
      // through, and its block is skipped whole below.
      if (end != std::string::npos && css[end] == ';') {
        i = end + 1;
        continue;
      }
    }
    // Text after the last block that has no '{' is ignored.
    if (open == std::string::npos) break;
    // The matching brace, so that nested at-rule blocks are skipped whole.
    std::size_t close = open + 1;
    // Brace depth finds the matching '}' so a nested block such as @media { a { } } is skipped as
    // one. If the braces never balance, close ends at css.size().
    for (int depth = 1; close < css.size(); ++close) {
      if (css[close] == '{')
        ++depth;
      else if (css[close] == '}' && --depth == 0)
        break;
    }
    const std::string_view prelude = trim(std::string_view(css).substr(i, open - i));
    const std::string_view body =
        std::string_view(css).substr(open + 1, std::min(close, css.size()) - open - 1);
    i = close + 1;
    // Empty preludes and at-rule blocks produce no rules.
    if (prelude.empty() || prelude.front() == '@') continue;
    // The body is parsed once and shared by every selector of a comma list.
    const Style style = Style::parse(body);
    for (std::string_view part : split_top_level(prelude, ',')) {
      if (auto selector = parse_selector(part)) {
        // "a, b{fill:red}" gives two rules with consecutive orders and equal styles. A selector
        // that fails to parse drops only its own comma part.
        rules_.push_back({std::move(*selector), style, rules_.size()});
        index_last_rule();
      }
    }
  }
}

// Puts the newest rule into exactly one bucket, chosen from its rightmost compound: first id, else
// first class, else a named type. Rules keyed only by '*' or by attribute tests go to unkeyed_. "g
// > rect.a#b" is filed under id "b".
void StyleSheet::index_last_rule() {
  const std::size_t index = rules_.size() - 1;
  const CompoundSelector& key = rules_.back().selector.parts.back();
  if (!key.ids.empty()) {
    by_id_[key.ids.front()].push_back(index);
  } else if (!key.classes.empty()) {
    by_class_[key.classes.front()].push_back(index);
  } else if (!key.type.empty() && key.type != "*") {
    by_type_[key.type].push_back(index);
  } else {
    unkeyed_.push_back(index);
  }
}

// Each rule sits in one bucket, and a repeated class is gathered once, so no index appears twice.
// Sorting the indices restores sheet order.
std::vector<const StyleRule*> StyleSheet::candidates(const std::optional<std::string>& id,
                                                     const std::vector<std::string>& classes,
                                                     std::string_view type) const {
  std::vector<std::size_t> found(unkeyed_);
  auto gather = [&found](const auto& map, const std::string& key) {
    auto it = map.find(key);
    if (it != map.end()) found.insert(found.end(), it->second.begin(), it->second.end());
  };
  if (id) gather(by_id_, *id);
  for (std::size_t i = 0; i < classes.size(); ++i) {
    // A class named twice on the element adds its rules once.
    if (std::find(classes.begin(), classes.begin() + static_cast<std::ptrdiff_t>(i), classes[i]) ==
        classes.begin() + static_cast<std::ptrdiff_t>(i))
      gather(by_class_, classes[i]);
  }
  // The type lookup is exact, so case must match the stored type name.
  gather(by_type_, std::string(type));
  std::sort(found.begin(), found.end());
  std::vector<const StyleRule*> out;
  out.reserve(found.size());
  // The pointers refer into rules_ and are invalidated if a later add makes the vector grow.
  for (std::size_t index : found) out.push_back(&rules_[index]);
  return out;
}

// ---------------------------------------------------------------- property tables

namespace {

// binary_search requires `sorted` to be in ascending order. The static_asserts below check this at
// compile time.
template <std::size_t N>
bool contains(const std::array<std::string_view, N>& sorted, std::string_view name) {
  return std::binary_search(sorted.begin(), sorted.end(), name);
}

// Both lists are sorted for binary search.
constexpr std::array<std::string_view, 44> kInherited = {"clip-rule",
                                                         "color",
                                                         "color-interpolation",
                                                         "color-interpolation-filters",
                                                         "color-rendering",
                                                         "cursor",
                                                         "direction",
                                                         "dominant-baseline",
                                                         "fill",
                                                         "fill-opacity",
                                                         "fill-rule",
                                                         "font",
                                                         "font-family",
                                                         "font-feature-settings",
                                                         "font-kerning",
                                                         "font-size",
                                                         "font-size-adjust",
                                                         "font-stretch",
                                                         "font-style",
                                                         "font-variant",
                                                         "font-variation-settings",
                                                         "font-weight",
                                                         "image-rendering",
                                                         "letter-spacing",
                                                         "line-height",
                                                         "marker",
                                                         "marker-end",
                                                         "marker-mid",
                                                         "marker-start",
                                                         "paint-order",
                                                         "pointer-events",
                                                         "shape-rendering",
                                                         "stroke",
                                                         "stroke-dasharray",
                                                         "stroke-dashoffset",
                                                         "stroke-linecap",
                                                         "stroke-linejoin",
                                                         "stroke-miterlimit",
                                                         "stroke-opacity",
                                                         "stroke-width",
                                                         "text-anchor",
                                                         "text-rendering",
                                                         "visibility",
                                                         "word-spacing"};

constexpr std::array<std::string_view, 61> kPresentation = {"alignment-baseline",
                                                            "baseline-shift",
                                                            "clip",
                                                            "clip-path",
                                                            "clip-rule",
                                                            "color",
                                                            "color-interpolation",
                                                            "color-interpolation-filters",
                                                            "color-rendering",
                                                            "cursor",
                                                            "direction",
                                                            "display",
                                                            "dominant-baseline",
                                                            "fill",
                                                            "fill-opacity",
                                                            "fill-rule",
                                                            "filter",
                                                            "flood-color",
                                                            "flood-opacity",
                                                            "font",
                                                            "font-family",
                                                            "font-size",
                                                            "font-size-adjust",
                                                            "font-stretch",
                                                            "font-style",
                                                            "font-variant",
                                                            "font-weight",
                                                            "image-rendering",
                                                            "letter-spacing",
                                                            "lighting-color",
                                                            "line-height",
                                                            "marker",
                                                            "marker-end",
                                                            "marker-mid",
                                                            "marker-start",
                                                            "mask",
                                                            "mix-blend-mode",
                                                            "opacity",
                                                            "overflow",
                                                            "paint-order",
                                                            "pointer-events",
                                                            "shape-rendering",
                                                            "solid-color",
                                                            "solid-opacity",
                                                            "stop-color",
                                                            "stop-opacity",
                                                            "stroke",
                                                            "stroke-dasharray",
                                                            "stroke-dashoffset",
                                                            "stroke-linecap",
                                                            "stroke-linejoin",
                                                            "stroke-miterlimit",
                                                            "stroke-opacity",
                                                            "stroke-width",
                                                            "text-anchor",
                                                            "text-decoration",
                                                            "text-rendering",
                                                            "unicode-bidi",
                                                            "visibility",
                                                            "word-spacing",
                                                            "writing-mode"};

// Adding a name out of order to either table stops the build here rather than making lookups
// silently miss.
static_assert(std::is_sorted(kInherited.begin(), kInherited.end()));
static_assert(std::is_sorted(kPresentation.begin(), kPresentation.end()));

}  // namespace

// An exact, case-sensitive lookup, so names must be lower case to match the table.
bool is_inherited_property(std::string_view name) {
  return contains(kInherited, name);
}
// Same lookup as above over the presentation table, e.g. "stop-color" is found there but not in
// the inherited table.
bool is_presentation_attribute(std::string_view name) {
  return contains(kPresentation, name);
}

}  // namespace velunda::host
