/*
 * Sets up gettext once per process and wraps its lookup, builds the user's language list from
 * environment variables, and fills placeholders in translated texts. init_translation binds the
 * domain before _ can return translations, and get_languages caches its list in a function-local
 * static.
 */
#include "i18n.hpp"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <mutex>

#include "utils/paths.hpp"

namespace velunda {

void init_translation() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::setlocale(LC_ALL, "");
    // Numbers are always read and written with a dot, whatever the user's
    // locale says; only message catalogues follow the locale.
    std::setlocale(LC_NUMERIC, "C");
    std::string locales = get_resource_dir("locales").string();
    bindtextdomain(TEXT_DOMAIN, locales.c_str());
    bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
    textdomain(TEXT_DOMAIN);
  });
}

// A null or empty text returns an empty string without a gettext lookup.
std::string _(const char* text) {
  if (text == nullptr || *text == '\0') return std::string();
  return dgettext(TEXT_DOMAIN, text);
}

std::vector<std::string> languages_from(const char* language, const char* lc_all, const char* lc_messages,
                                        const char* lang) {
  std::string chosen;
  for (const char* value : {language, lc_all, lc_messages, lang}) {
    if (value != nullptr && *value != '\0') {
      chosen = value;
      break;
    }
  }
  std::vector<std::string> result;
  std::size_t start = 0;
  // Splits at colons and skips empty parts: "de_DE::fr:" gives de_DE and fr, then "C" is added;
  // when no variable is set, the list is just "C".
  while (!chosen.empty() && start <= chosen.size()) {
    std::size_t colon = chosen.find(':', start);
    std::string part = chosen.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!part.empty()) result.push_back(part);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  bool has_c = false;
  for (const auto& l : result) has_c = has_c || l == "C";
  if (!has_c) result.emplace_back("C");
  return result;
}

const std::vector<std::string>& get_languages() {
  static const std::vector<std::string> languages =
      languages_from(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                     std::getenv("LANG"));
  return languages;
}

// Both %s and %d take the next argument in order, and %% gives one percent: "%d%% of %s" with
// {"5"} gives "5% of ", since a missing argument adds nothing. A lone trailing % is copied.
std::string format_text(std::string_view text, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(text.size() + 32);
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      char c = text[i + 1];
      if (c == 's' || c == 'd') {
        if (next < args.size()) out += args[next];
        ++next;
        ++i;
        continue;
      }
      if (c == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace velunda
