// CSS declarations of the `style` attribute and rules of <style> sheets.
// Colour values stay text here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velunda::host {

struct StyleDeclaration {
  std::string name;  // lower case
  std::string value;
  bool important = false;
  bool operator==(const StyleDeclaration&) const = default;
};

// An ordered list of declarations; setting a known property keeps its
// place, unknown properties are kept as they are.
class Style {
 public:
  Style() = default;
  // "fill:red;stroke:none" (semicolons inside quotes or parentheses do not
  // split; declarations without a colon are dropped; "!important" is
  // recognised and remembered).
  static Style parse(std::string_view text);

  std::optional<std::string> get(std::string_view name) const;
  std::string get(std::string_view name, std::string_view fallback) const;
  bool has(std::string_view name) const;
  bool important(std::string_view name) const;
  void set(std::string_view name, std::string_view value, bool important = false);
  bool remove(std::string_view name);
  // Declarations of `other` override or extend this style.
  void update(const Style& other);

  const std::vector<StyleDeclaration>& declarations() const { return declarations_; }
  bool empty() const { return declarations_.empty(); }
  std::size_t size() const { return declarations_.size(); }
  auto begin() const { return declarations_.begin(); }
  auto end() const { return declarations_.end(); }
  bool operator==(const Style&) const = default;

  // "fill:red;stroke:none" in order.
  std::string to_string() const;

 private:
  const StyleDeclaration* find(std::string_view name) const;
  std::vector<StyleDeclaration> declarations_;
};

// One compound selector: type (empty or "*" for any), ids, classes and
// attribute presence/equality tests, plus the combinator to the compound on
// its left (' ' descendant, '>' child, 0 for the leftmost).
struct CompoundSelector {
  std::string type;
  std::vector<std::string> ids;
  std::vector<std::string> classes;
  std::vector<std::pair<std::string, std::optional<std::string>>> attributes;
  char combinator = 0;
};

struct Selector {
  std::vector<CompoundSelector> parts;  // left to right
  int specificity = 0;                  // ids * 10000 + classes * 100 + types
};

struct StyleRule {
  Selector selector;
  Style style;
  std::size_t order = 0;  // position in the sheet(s)
};

// Rules of one or more <style> elements. Selectors that are not understood
// (pseudo-classes, sibling combinators ...) make their rule be skipped; at-rules
// such as @media and @font-face are skipped whole.
class StyleSheet {
 public:
  void add(std::string_view css);
  const std::vector<StyleRule>& rules() const { return rules_; }
  bool empty() const { return rules_.empty(); }

  // The rules that can match an element with this id, these classes and
  // this type (local name), by the key (rightmost) compound of their
  // selector: those keyed by the id, by one of the classes or by the type,
  // and those with none of these; each once, in sheet order. Matching then
  // looks at these few rules instead of the whole sheet.
  std::vector<const StyleRule*> candidates(const std::optional<std::string>& id,
                                           const std::vector<std::string>& classes, std::string_view type) const;

  static std::optional<Selector> parse_selector(std::string_view text);

 private:
  void index_last_rule();

  std::vector<StyleRule> rules_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_id_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_class_;
  std::unordered_map<std::string, std::vector<std::size_t>> by_type_;
  std::vector<std::size_t> unkeyed_;
};

// Properties that an element takes from its parent when it has none.
bool is_inherited_property(std::string_view name);
// Attribute names that SVG accepts as presentation attributes.
bool is_presentation_attribute(std::string_view name);

}  // namespace velunda::host
