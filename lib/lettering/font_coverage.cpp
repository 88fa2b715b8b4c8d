// Languages a font covers, from its glyphs.
#include "lettering/font_coverage.hpp"

#include <functional>
#include <set>

#include "i18n.hpp"
#include "lettering/unicode.hpp"

namespace velunda::lettering {

namespace {

// The 26 unaccented Latin small letters; each Latin-script language below appends only its own
// extra letters to it.
const std::u32string BASIC = U"abcdefghijklmnopqrstuvwxyz";

}  // namespace

const std::vector<CoverageLanguage>& coverage_languages() {
  // Built once, on the first call, so the translated names keep the language that was active then;
  // later calls return the same vector.
  static const std::vector<CoverageLanguage> languages = {
      {"en", _("English"), BASIC},
      {"de", _("German"), BASIC + U"äöüß"},
      {"fr", _("French"), BASIC + U"àâæçéèêëîïôœùûüÿ"},
      {"es", _("Spanish"), BASIC + U"áéíñóúü¡¿"},
      {"pt", _("Portuguese"), BASIC + U"áàâãçéêíóôõú"},
      {"it", _("Italian"), BASIC + U"àèéìíòóù"},
      {"nl", _("Dutch"), BASIC + U"áéëïóöü"},
      {"da", _("Danish and Norwegian"), BASIC + U"æøå"},
      {"sv", _("Swedish"), BASIC + U"åäö"},
      {"fi", _("Finnish"), BASIC + U"äöå"},
      {"is", _("Icelandic"), BASIC + U"áðéíóúýþæö"},
      {"pl", _("Polish"), BASIC + U"ąćęłńóśźż"},
      {"cs", _("Czech"), BASIC + U"áčďéěíňóřšťúůýž"},
      {"sk", _("Slovak"), BASIC + U"áäčďéíĺľňóôŕšťúýž"},
      {"hu", _("Hungarian"), BASIC + U"áéíóöőúüű"},
      {"ro", _("Romanian"), BASIC + U"ăâîșț"},
      {"tr", _("Turkish"), BASIC + U"çğıöşü"},
      {"hr", _("Croatian"), BASIC + U"čćđšž"},
      {"sl", _("Slovenian"), BASIC + U"čšž"},
      {"lv", _("Latvian"), BASIC + U"āčēģīķļņšūž"},
      {"lt", _("Lithuanian"), BASIC + U"ąčęėįšųūž"},
      {"et", _("Estonian"), BASIC + U"äöõüšž"},
      {"mt", _("Maltese"), BASIC + U"ċġħż"},
      {"el", _("Greek"), U"αβγδεζηθικλμνξοπρσςτυφχψωάέήίόύώϊϋ"},
      {"ru", _("Russian"), U"абвгдеёжзийклмнопрстуфхцчшщъыьэюя"},
      {"uk", _("Ukrainian"), U"абвгґдеєжзиіїйклмнопрстуфхцчшщьюя"},
      {"bg", _("Bulgarian"), U"абвгдежзийклмнопрстуфхцчшщъьюя"},
      {"he", _("Hebrew"), U"אבגדהוזחטיכלמנסעפצקרשת"},
      {"ar", _("Arabic"), U"ابتثجحخدذرزسشصضطظعغفقكلمنهوي"},
      {"ja", _("Japanese"), U"あいうえおかきくけこアイウエオ日本語"},
      {"zh", _("Chinese"), U"的一是不了人我在有他这中大来上国个到说们"},
  };
  return languages;
}

std::vector<std::string> covered_languages(const Font& font) {
  // The branches below fill this per-font membership test, and it captures the locals by
  // reference, so it is only called inside this function.
  std::function<bool(char32_t)> has;
  std::shared_ptr<OutlineSource> source;
  std::set<std::string> glyphs;
  const std::string letter_case = font.letter_case();
  if (font.is_installed()) {
    try {
      // An installed font whose outline source cannot be made covers no language, so the error
      // becomes an empty list instead of propagating.
      source = font.outline_source();
    } catch (const std::exception&) {
      return {};
    }
    has = [&](char32_t c) { return source->has_character(c); };
  } else {
    const std::vector<std::string> listed = font.available_glyphs();
    glyphs.insert(listed.begin(), listed.end());
    // A font whose letter_case is "upper" or "lower" lists only that case, so the letter is mapped
    // first; in an "upper" font, "a" is looked up as "A".
    has = [&](char32_t c) {
      std::string text = to_utf8(c);
      if (letter_case == "upper") text = to_upper(text);
      else if (letter_case == "lower") text = to_lower(text);
      return glyphs.count(text) != 0;
    };
  }
  std::vector<std::string> ids;
  for (const CoverageLanguage& language : coverage_languages()) {
    bool all = true;
    for (char32_t c : language.letters) {
      // Capitals too, where the letter has one (ß and ς have none of their own).
      const std::u32string upper = to_u32(to_upper(to_utf8(c)));
      // A capital that comes out as several characters, or as the letter itself, is not checked;
      // otherwise both cases must be present, e.g. German needs "ä" and "Ä".
      all = all && has(c) && (upper.size() != 1 || upper[0] == c || has(upper[0]));
      if (!all) break;
    }
    if (all) ids.push_back(language.id);
  }
  return ids;
}

std::string language_names(const std::vector<std::string>& ids) {
  // Names follow the order of `ids`, not coverage_languages(); unknown ids add nothing and a
  // repeated id repeats its name.
  std::string text;
  for (const std::string& id : ids) {
    for (const CoverageLanguage& language : coverage_languages()) {
      if (language.id != id) continue;
      text += (text.empty() ? "" : ", ") + language.name;
    }
  }
  return text;
}

}  // namespace velunda::lettering
