// Loading a font variant's glyph files and choosing glyphs for the
// characters of a word.
#include "lettering/font_variant.hpp"

#include <algorithm>
#include <iostream>

#include "exceptions.hpp"
#include "i18n.hpp"
#include "lettering/glyph_file.hpp"
#include "lettering/unicode.hpp"
#include "svg/document.hpp"
#include "svg/tags.hpp"
#include "svg/units.hpp"
#include "update.hpp"

namespace velunda::lettering {

namespace fs = std::filesystem;

namespace {

// Glyph name suffixes that mark an Arabic contextual form; the whole suffix must match, so "init2"
// is not one.
constexpr std::array<std::string_view, 4> CONTEXTUAL_FORMS = {"isol", "init", "medi", "fina"};

bool is_contextual_form(std::u32string_view suffix) {
  const std::string text = to_utf8(suffix);
  return std::find(CONTEXTUAL_FORMS.begin(), CONTEXTUAL_FORMS.end(), text) != CONTEXTUAL_FORMS.end();
}

bool starts_with_at(const std::u32string& word, std::size_t position, const std::u32string& part) {
  return word.size() >= position + part.size() && word.compare(position, part.size(), part) == 0;
}

}  // namespace

std::optional<std::string> reversed_variant(std::string_view variant) {
  if (variant == LEFT_TO_RIGHT) return std::string(RIGHT_TO_LEFT);
  if (variant == RIGHT_TO_LEFT) return std::string(LEFT_TO_RIGHT);
  if (variant == TOP_TO_BOTTOM) return std::string(BOTTOM_TO_TOP);
  if (variant == BOTTOM_TO_TOP) return std::string(TOP_TO_BOTTOM);
  return std::nullopt;
}

bool is_non_binding(char32_t character) {
  // The NFKC forms of alef (and its hamza and madda forms, U+FE87 included
  // as U+0625), alef wasla, dal, thal, reh, zain, waw and waw with hamza.
  static constexpr std::array<char32_t, 11> NON_BINDING = {0x0627, 0x0623, 0x0625, 0x0622, 0x0671, 0x062F,
                                                           0x0630, 0x0631, 0x0632, 0x0648, 0x0624};
  return std::find(NON_BINDING.begin(), NON_BINDING.end(), character) != NON_BINDING.end();
}

// Example with the three joining letters "بيت": position 0 gives "init", position 1 after a
// binding glyph gives "medi", and position 2, the last letter, gives "fina". In "دار" every letter
// comes out "isol", since dal and alef do not join the next letter.
std::string contextual_form(const std::u32string& word, std::size_t starting, std::size_t ending,
                            bool previous_binding) {
  if (word.empty()) return "isol";
  // For a multi-character span the form depends on its last character; the clamp keeps an overlong
  // span inside the word.
  ending = std::min(ending, word.size() - 1);
  std::size_t first_letter = 0, last_letter = word.size() - 1;
  // Leading and trailing non-letters such as punctuation are ignored when finding the first and
  // last letter; a word without letters uses its ends.
  const auto first = std::find_if(word.begin(), word.end(), is_letter);
  if (first != word.end()) {
    first_letter = static_cast<std::size_t>(first - word.begin());
    const auto last = std::find_if(word.rbegin(), word.rend(), is_letter);
    last_letter = word.size() - 1 - static_cast<std::size_t>(last - word.rbegin());
  }
  if (starting == first_letter) {
    // At the word's first letter there is nothing to join backwards to, so only initial or
    // isolated remain.
    return (is_non_binding(word[ending]) || word.size() == 1) ? "isol" : "init";
  }
  if (ending == last_letter || is_non_binding(word[ending])) return previous_binding ? "fina" : "isol";
  return previous_binding ? "medi" : "init";
}

std::vector<fs::path> FontVariant::variant_files(const fs::path& font_path, std::string_view variant) {
  std::error_code error;
  const fs::path file = font_path / (std::string(variant) + ".svg");
  // A single variant file takes precedence over a folder; the error_code overloads turn missing or
  // unreadable paths into an empty list instead of an exception.
  if (fs::is_regular_file(file, error)) return {file};
  const fs::path folder = font_path / std::string(variant);
  std::vector<fs::path> files;
  if (!fs::is_directory(folder, error)) return files;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".svg") == 0) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

FontVariant::FontVariant(fs::path font_path, std::string variant, std::string default_glyph)
    : path_(std::move(font_path)), variant_(std::move(variant)), default_glyph_(std::move(default_glyph)) {
  std::error_code error;
  const fs::path file = path_ / (variant_ + ".svg");
  if (fs::is_regular_file(file, error)) {
    load_file(file);
  } else {
    for (const fs::path& glyph_file : variant_files(path_, variant_)) {
      try {
        load_file(glyph_file);
      } catch (const std::exception& e) {
        std::cerr << format_text(_("The glyph file %s cannot be read: %s"), {glyph_file.string(), e.what()})
                  << "\n";
      }
    }
  }
  // The index is built once after all files, so it covers every glyph; a name repeated in a later
  // file has already replaced the earlier one, so in a folder the file last in sorted order wins.
  index_glyphs();
}

void FontVariant::load_file(const fs::path& file) {
  std::unique_ptr<host::Document> document = load_glyph_file(file);
  if (!document->root().is(host::Tag::Svg)) {
    throw FontError(format_text(_("%s is not an SVG document"), {file.string()}));
  }
  // The document is updated and its transforms flattened before guides and layers are read, so
  // build_glyph sees absolute coordinates.
  update_velunda_document(*document, std::nullopt, false);
  flatten_transforms(*document);

  // The first guide labelled "baseline" sets it; without one the baseline is y = 0.
  double baseline = 0;
  for (const InkscapeGuide& guide : get_guides(document->root())) {
    if (guide.label == "baseline") {
      baseline = guide.position.y;
      break;
    }
  }
  const host::Transform to_user_units = get_viewbox_transform(document->root());

  for (host::Element group : document->root().descendants()) {
    if (!group.is(host::Tag::Group) || group.label().rfind(GLYPH_LAYER_PREFIX, 0) != 0) continue;
    group.remove_attribute(INKSCAPE_GROUPMODE);
    host::Style style = group.style();
    if (style.remove("display")) group.set_style(style);
    group.remove_attribute("display");
    try {
      std::optional<Glyph> glyph = build_glyph(group, baseline, to_user_units);
      if (!glyph) continue;
      std::string name = glyph->name;
      glyphs_.insert_or_assign(std::move(name), std::move(*glyph));
    } catch (const std::exception&) {
      // A layer with malformed values is left out like one without paths.
      continue;
    }
  }
  // Kept alive because each glyph's clips point at elements of this document.
  documents_.push_back(std::move(document));
}

void FontVariant::index_glyphs() {
  by_first_character_.clear();
  for (const auto& [name, glyph] : glyphs_) {
    std::u32string u = to_u32(name);
    if (u.empty()) continue;
    const std::size_t dot = u.find(U'.');
    // A dot at index 0 (as in the glyph "." itself) does not start a suffix, so the whole name
    // counts as base.
    const std::size_t base_length = dot == std::u32string::npos || dot == 0 ? u.size() : dot;
    by_first_character_[u[0]].push_back({u, base_length, &glyph});
  }
  for (auto& [first, list] : by_first_character_) {
    // Longest base first, then longest full name, so "la.init", "la" and "l" are tried in that
    // order; the stable sort keeps map order for ties.
    std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
      if (a.base_length != b.base_length) return a.base_length > b.base_length;
      return a.name.size() > b.name.size();
    });
  }
}

const std::vector<FontVariant::Candidate>* FontVariant::candidates(char32_t first) const {
  const auto it = by_first_character_.find(first);
  return it == by_first_character_.end() ? nullptr : &it->second;
}

const Glyph* FontVariant::operator[](std::string_view name) const {
  if (const auto it = glyphs_.find(std::string(name)); it != glyphs_.end()) return &it->second;
  if (const auto it = glyphs_.find(default_glyph_); it != glyphs_.end()) return &it->second;
  return nullptr;
}

bool FontVariant::contains(std::string_view name) const { return glyphs_.count(std::string(name)) > 0; }

NextGlyph FontVariant::get_next_glyph(const std::u32string& word, std::size_t position, bool previous_binding) const {
  if (position >= word.size()) return {nullptr, 1, true};
  if (const auto* list = candidates(word[position])) {
    for (const Candidate& candidate : *list) {
      const std::size_t dot = candidate.name.find(U'.');
      const bool one_dot = dot != std::u32string::npos && candidate.name.find(U'.', dot + 1) == std::u32string::npos;
      // Only a name with exactly one dot and a contextual suffix is matched by form; any other
      // name, such as "a.alt", is matched literally in the branch below.
      if (one_dot && is_contextual_form(std::u32string_view(candidate.name).substr(dot + 1))) {
        const std::u32string base = candidate.name.substr(0, dot);
        const std::size_t n = base.size();
        if (n == 0 || word.size() - position < n) continue;
        // The form is computed for the span the base would cover and must equal the candidate's
        // suffix.
        const std::string form = contextual_form(word, position, position + n - 1, previous_binding);
        if (to_utf8(std::u32string_view(candidate.name).substr(dot + 1)) == form &&
            starts_with_at(word, position, base)) {
          // The next glyph may join to this one unless the base ends in a non-binding letter.
          return {candidate.glyph, n, !is_non_binding(base.back())};
        }
      } else if (starts_with_at(word, position, candidate.name)) {
        // A combining mark passes the previous flag on, so a mark between two letters does not
        // break their joining.
        const bool binding = is_mark(word[position]) ? previous_binding : true;
        return {candidate.glyph, candidate.name.size(), binding};
      }
    }
  }
  const auto it = glyphs_.find(default_glyph_);
  // Nothing matched: the default glyph, or null when the variant has none, consuming one
  // character.
  return {it == glyphs_.end() ? nullptr : &it->second, 1, true};
}

std::pair<const Glyph*, std::size_t> FontVariant::get_glyph(char32_t character, const std::u32string& rest) const {
  if (const auto* list = candidates(character)) {
    for (const Candidate& candidate : *list) {
      // Names, suffixes included, are compared literally; only the candidates of `character` are
      // tried, so `rest` is expected to begin with it.
      if (starts_with_at(rest, 0, candidate.name)) return {candidate.glyph, candidate.name.size()};
    }
  }
  const auto it = glyphs_.find(default_glyph_);
  return {it == glyphs_.end() ? nullptr : &it->second, 1};
}

}  // namespace velunda::lettering
