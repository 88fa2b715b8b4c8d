/*
 * Reads an SVG font file with FontFileInfo and writes font.json beside it, replacing the file
 * atomically. The output holds the names and options, the ticked keyword categories, the spacing
 * values, the glyph advances, the kerning pairs and the glyph list. Spacing values come from the
 * font file unless forced or missing, in which case the options are used. A file whose kerning
 * pair bound exceeds MAX_KERNING_PAIRS is refused and nothing is written.
 */
#include "extensions/lettering_generate_json.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "i18n.hpp"
#include "lettering/font.hpp"
#include "lettering/font_file_info.hpp"
#include "utils/atomic_file.hpp"

namespace velunda {

namespace {

// Whole numbers stay integers in the file.
nlohmann::ordered_json number_value(double value) {
  // Finite whole values below 1e15 in magnitude become integers, so 12.0 is written as 12 and 12.5
  // stays a double. The bound keeps the cast within the range of long long.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
    return static_cast<long long>(value);
  }
  return value;
}

// An ordered object of the map's entries in the map's order. The keys are
// unique already: appending each skips the search that the object's own
// insertion makes, which grows with the object (quadratic for a table of
// kerning pairs).
nlohmann::ordered_json ordered_object(const std::map<std::string, double>& values) {
  // std::map iterates in key order, so the entries are written sorted by key.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  auto& entries = object.get_ref<nlohmann::ordered_json::object_t&>();
  entries.reserve(values.size());
  for (const auto& [key, value] : values) entries.emplace_back(key, number_value(value));
  return object;
}

}  // namespace

// Splits on commas, trims spaces and tabs, and keeps parts that parse completely as ints, without
// duplicates, in order of first appearance. "3, 1,x,3, 2.5,,4" gives 3, 1, 4: x throws, the second
// 3 is a duplicate, 2.5 stops after one character, and the empty part is skipped.
std::vector<int> parse_sort_indices(const std::string& text) {
  std::vector<int> out;
  std::size_t start = 0;
  // The <= lets an empty last part after a trailing comma be read. Setting start to size()+1 ends
  // the loop once no comma remains.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? text.size() + 1 : comma + 1;
    const auto b = part.find_first_not_of(" \t");
    if (b == std::string::npos) continue;
    part = part.substr(b, part.find_last_not_of(" \t") - b + 1);
    try {
      std::size_t used = 0;
      const int value = std::stoi(part, &used);
      // Parts with trailing characters, such as "4a", are dropped instead of read as 4.
      if (used != part.size()) continue;
      if (std::find(out.begin(), out.end(), value) == out.end()) out.push_back(value);
    } catch (const std::exception&) {
    }
  }
  return out;
}

LetteringGenerateJson::LetteringGenerateJson() {
  arg_parser.add_string("font-file", "").short_name('p').file("svg")
      .label("SVG font file")
      .description("The font file to read; font.json is written beside it.")
      .page("Font");
  arg_parser.add_string("font-name", "Font").short_name('n').label("Name").page("Font");
  arg_parser.add_string("font-description", "Description").short_name('d').label("Description").page("Font");
  arg_parser.add_decimal("size", 15).short_name('z')
      .label("Size")
      .unit("mm")
      .range(0, 1000)
      .precision(1)
      .description("Height of the text at 100% scale.")
      .page("Font");
  arg_parser.add_decimal("min-scale", 1.0).short_name('i').label("Minimum scale").range(0.1, 10).precision(1).page("Font");
  arg_parser.add_decimal("max-scale", 1.0).short_name('a').label("Maximum scale").range(0.1, 10).precision(1).page("Font");
  // Other numbers are written as the first direction.
  arg_parser.add_integer("default_variant", 0).short_name('v')
      .label("Default variant")
      .description("Preferred direction variant of the font's glyph files.")
      .range(0, 3)
      .choices({{"0", "→ left to right"}, {"1", "← right to left"}, {"2", "↓ top to bottom"}, {"3", "↑ bottom to top"}})
      .page("Options");
  arg_parser.add_string("text_direction", "ltr").short_name('x')
      .label("Text direction")
      .choices({{"ltr", "Left to right"}, {"rtl", "Right to left"}})
      .open_choices()
      .page("Options");
  arg_parser.add_string("letter-case", "").short_name('u')
      .label("Force letter case")
      .choices({{"", "No"}, {"upper", "Upper"}, {"lower", "Lower"}})
      .open_choices()
      .page("Options");
  arg_parser.add_string("default-glyph", "").short_name('g')
      .label("Default glyph")
      .description("Glyph used for characters the font lacks; a single space leaves a gap.")
      .page("Options");
  arg_parser.add_boolean("auto-satin", true).short_name('s')
      .label("Automatically route satin")
      .description("Route the satin columns of rendered text automatically.")
      .page("Options");
  arg_parser.add_boolean("reversible", true).short_name('r')
      .label("Reversible")
      .description("The font can be stitched back and forth.")
      .page("Options");
  arg_parser.add_boolean("sortable", false).short_name('t')
      .label("Sortable")
      .description("The font's colors can be sorted.")
      .page("Options");
  arg_parser.add_string("combine-at-sort-indices", "").short_name('o')
      .label("Combine at sort indices")
      .description("Color sort indices, separated by commas, whose elements are combined.")
      .page("Options");
  arg_parser.add_boolean("use-custom-leading", false)
      .label("Force custom value for leading")
      .page("Spacing");
  arg_parser.add_integer("leading", 100).short_name('l')
      .label("Leading")
      .unit("px")
      .range(0, 10000)
      .description("Distance between text lines; used when forced or when the font file has none.")
      .page("Spacing");
  arg_parser.add_boolean("use-custom-spacing", false)
      .label("Force custom value for word spacing")
      .page("Spacing");
  arg_parser.add_integer("word-spacing", 20).short_name('w')
      .label("Word spacing")
      .unit("px")
      .range(0, 10000)
      .description("Width of a space; used when forced or when the font file has none.")
      .page("Spacing");
  arg_parser.add_boolean("use-custom-letter-spacing", false)
      .label("Force custom value for letter spacing")
      .page("Spacing");
  arg_parser.add_integer("letter-spacing", 100).short_name('b')
      .label("Letter spacing")
      .unit("px")
      .range(0, 10000)
      .description("Default advance of a glyph; used when forced or when the font file has none.")
      .page("Spacing");
  // One boolean option per font category, named by its id; effect writes the ticked ids as
  // keywords.
  for (const lettering::FontCategory& category : lettering::font_categories())
    arg_parser.add_boolean(category.id, false).label(category.name).page("Keywords");
}

void LetteringGenerateJson::effect() {
  const std::filesystem::path font_file = options.string("font-file");
  std::error_code error;
  // The error_code overload makes an unreadable path count as missing instead of throwing.
  if (font_file.empty() || !std::filesystem::is_regular_file(font_file, error)) {
    std::cerr << _("Please specify a font file.") << "\n";
    return;
  }
  std::unique_ptr<lettering::FontFileInfo> info;
  try {
    // Reading or parsing failures from FontFileInfo end the command with the file name and the
    // reason.
    info = std::make_unique<lettering::FontFileInfo>(font_file);
  } catch (const std::exception& e) {
    std::cerr << format_text(_("The font file %s cannot be read: %s"), {font_file.string(), e.what()}) << "\n";
    return;
  }
  // Every pair would be written and read again on every lettering run.
  if (const std::size_t pairs = info->kerning_pair_bound(); pairs > lettering::MAX_KERNING_PAIRS) {
    std::cerr << format_text(_("The font file %s has %s kerning pairs; Velunda reads at most %s. Reduce the kerning "
                               "classes of the font. font.json was not written."),
                             {font_file.string(), std::to_string(pairs), std::to_string(lettering::MAX_KERNING_PAIRS)})
              << "\n";
    return;
  }
  // The option is used when forced or when the file has no value. A file with 30 and no forcing
  // gives 30.
  const double word_spacing = (options.boolean("use-custom-spacing") || !info->word_spacing())
                                  ? static_cast<double>(options.integer("word-spacing"))
                                  : *info->word_spacing();
  const double letter_spacing = (options.boolean("use-custom-letter-spacing") || !info->letter_spacing())
                                    ? static_cast<double>(options.integer("letter-spacing"))
                                    : *info->letter_spacing();
  // units_per_em falls back to the leading option. Leading equals units_per_em unless forced, so a
  // file with 1000 and unforced leading 100 gives leading 1000.
  const double units_per_em = info->units_per_em().value_or(static_cast<double>(options.integer("leading")));
  const double leading =
      options.boolean("use-custom-leading") ? static_cast<double>(options.integer("leading")) : units_per_em;

  static constexpr const char* VARIANTS[] = {"→", "←", "↓", "↑"};
  const long long variant = options.integer("default_variant");
  nlohmann::ordered_json keywords = nlohmann::ordered_json::array();
  for (const std::string& category : lettering::font_category_ids()) {
    if (options.boolean(category)) keywords.push_back(category);
  }
  // Rounds to one decimal: 1.26 becomes 1.3.
  auto round1 = [](double v) { return std::round(v * 10) / 10; };

  nlohmann::ordered_json data;
  data["name"] = options.string("font-name");
  data["description"] = options.string("font-description");
  // Values outside 0 to 3 fall back to the first arrow.
  data["default_variant"] = (variant >= 0 && variant <= 3) ? VARIANTS[variant] : VARIANTS[0];
  data["text_direction"] = options.string("text_direction");
  data["keywords"] = keywords;
  data["leading"] = number_value(leading);
  data["auto_satin"] = options.boolean("auto-satin");
  data["reversible"] = options.boolean("reversible");
  data["sortable"] = options.boolean("sortable");
  data["combine_at_sort_indices"] = parse_sort_indices(options.string("combine-at-sort-indices"));
  data["letter_case"] = options.string("letter-case");
  data["default_glyph"] = options.string("default-glyph");
  data["size"] = number_value(options.decimal("size"));
  data["min_scale"] = number_value(round1(options.decimal("min-scale")));
  data["max_scale"] = number_value(round1(options.decimal("max-scale")));
  data["horiz_adv_x_default"] = number_value(letter_spacing);
  data["horiz_adv_x_space"] = number_value(word_spacing);
  data["units_per_em"] = number_value(units_per_em);
  data["horiz_adv_x"] = ordered_object(info->horiz_adv_x());
  data["kerning_pairs"] = ordered_object(info->hkern());
  data["glyphs"] = info->glyph_list();
  // Written with four-space indentation in the font file's folder, atomically, with access for
  // everyone.
  write_file_atomically(font_file.parent_path() / "font.json", data.dump(4), NewFileAccess::everyone);
}

}  // namespace velunda
