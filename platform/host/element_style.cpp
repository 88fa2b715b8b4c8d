// The style cascade of an element: presentation attributes, style sheet
// rules, the style attribute, !important, and inheritance.
#include <libxml/tree.h>

#include <algorithm>
#include <sstream>

#include "host/document.hpp"
#include "host/element.hpp"
#include "host/numbers.hpp"
#include "host/xml_helpers.hpp"

namespace velunda::host {

namespace {

// Names are split on SVG white space. Duplicates are kept, and an absent or blank attribute gives
// no names.
std::vector<std::string> class_names(Element e) {
  std::vector<std::string> names;
  auto classes = e.get("class");
  if (!classes) return names;
  std::string_view text = *classes;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_svg_space(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_svg_space(text[i])) ++i;
    if (i > start) names.emplace_back(text.substr(start, i - start));
  }
  return names;
}

bool has_class(Element e, const std::string& name) {
  auto names = class_names(e);
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool matches_compound(const CompoundSelector& c, Element e) {
  // An empty type or "*" matches any tag.
  if (!c.type.empty() && c.type != "*" && e.local_name() != c.type) return false;
  for (const auto& id : c.ids)
    if (e.get("id") != std::optional<std::string>(id)) return false;
  for (const auto& cls : c.classes)
    if (!has_class(e, cls)) return false;
  // A selector attribute with no value only needs the attribute to exist. With a value, the text
  // must match exactly. A name that get() cannot resolve, such as one with an unknown prefix,
  // means no match.
  for (const auto& [name, value] : c.attributes) {
    std::optional<std::string> actual;
    try {
      actual = e.get(name);
    } catch (const ValueError&) {
      return false;
    }
    if (!actual || (value && *actual != *value)) return false;
  }
  return true;
}

// Matches parts[0..last] with parts[last] on `e`, right to left.
bool matches_from(const Selector& s, std::size_t last, Element e) {
  if (!matches_compound(s.parts[last], e)) return false;
  if (last == 0) return true;
  const char combinator = s.parts[last].combinator;
  // '>' checks only the direct parent. Any other combinator is treated as a descendant one, so
  // each ancestor is tried in turn until the rest of the selector matches.
  if (combinator == '>') {
    Element p = e.parent();
    return p && matches_from(s, last - 1, p);
  }
  for (Element p = e.parent(); p; p = p.parent())
    if (matches_from(s, last - 1, p)) return true;
  return false;
}

}  // namespace

Style Element::style() const {
  return Style::parse(get("style", ""));
}

void Element::set_style(const Style& style) const {
  if (style.empty())
    remove_attribute("style");
  else
    set("style", style.to_string());
}

// Later set() calls overwrite earlier ones. Precedence from low to high is therefore: presentation
// attributes, matching rules in order, then the style attribute.
Style Element::cascaded_style() const {
  Style result;
  for (xmlAttr* a = node_->properties; a; a = a->next) {
    // Namespaced attributes are never presentation attributes.
    if (a->ns) continue;
    const std::string_view name = detail::chars(a->name);
    if (is_presentation_attribute(name)) result.set(name, trim(detail::attribute_value(a)));
  }
  std::vector<const StyleRule*> matched;
  const StyleSheet& sheet = document().style_sheet();
  if (!sheet.empty()) {
    // candidates() only narrows the rules by id, class and tag. The whole selector, combinators
    // included, is still checked.
    for (const StyleRule* rule : sheet.candidates(id(), class_names(*this), local_name()))
      if (matches_from(rule->selector, rule->selector.parts.size() - 1, *this)) matched.push_back(rule);
  }
  // The sort runs by rising specificity, with ties broken by source order, so the later of two
  // equal rules wins.
  std::stable_sort(matched.begin(), matched.end(), [](const StyleRule* a, const StyleRule* b) {
    return a->selector.specificity != b->selector.specificity
               ? a->selector.specificity < b->selector.specificity
               : a->order < b->order;
  });
  const Style own = style();
  // A second pass applies !important declarations above every normal one. For example, a rule with
  // fill:red !important beats style="fill:blue".
  for (bool important : {false, true}) {
    for (const StyleRule* rule : matched)
      for (const auto& d : rule->style)
        if (d.important == important) result.set(d.name, d.value, important);
    for (const auto& d : own)
      if (d.important == important) result.set(d.name, d.value, important);
  }
  return result;
}

Style Element::specified_style() const {
  std::vector<Element> chain = ancestors();
  std::reverse(chain.begin(), chain.end());
  chain.push_back(*this);
  Style parent;
  // Runs from the root down. Each element starts with its parent's inheritable values and then
  // applies its own cascade.
  for (Element e : chain) {
    Style next;
    for (const auto& d : parent)
      if (is_inherited_property(d.name)) next.set(d.name, d.value);
    for (const auto& d : e.cascaded_style()) {
      // "inherit" copies the parent's value even for properties that do not inherit. If the parent
      // has no value, the property is dropped.
      if (d.value == "inherit") {
        if (auto value = parent.get(d.name))
          next.set(d.name, *value);
        else
          next.remove(d.name);
      } else {
        next.set(d.name, d.value);
      }
    }
    parent = std::move(next);
  }
  // Unset properties have no default in the result.
  return parent;
}

std::optional<std::string> Element::style_value(std::string_view property) const {
  return specified_style().get(property);
}

bool Element::is_displayed() const {
  for (Element e = *this; e; e = e.parent())
    if (e.cascaded_style().get("display") == std::optional<std::string>("none")) return false;
  return true;
}

bool Element::is_visible() const {
  if (!is_displayed()) return false;
  // visibility inherits, and an unset value counts as "visible".
  const std::string visibility = specified_style().get("visibility", "visible");
  return visibility != "hidden" && visibility != "collapse";
}

}  // namespace velunda::host
