// Translation of user-visible texts through GNU gettext (text domain
// "velunda", catalogues in <resource dir>/locales/<lang>/LC_MESSAGES/).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velunda {

inline constexpr const char* TEXT_DOMAIN = "velunda";

// Binds the text domain to the locales folder and selects the user's locale.
// Safe to call more than once; later calls do nothing.
void init_translation();

// The translated text (the text itself when no catalogue has it).
std::string _(const char* text);
inline std::string _(const std::string& text) { return _(text.c_str()); }

// Marks a text for the catalogue without translating it now.
constexpr const char* N_(const char* text) { return text; }

// The user's language list: the first of LANGUAGE, LC_ALL, LC_MESSAGES, LANG
// that is set and not empty, split at colons, with "C" appended if absent.
// Computed once per process.
const std::vector<std::string>& get_languages();

// The same rule on explicit values, for callers and tests that must not
// depend on the process environment.
std::vector<std::string> languages_from(const char* language, const char* lc_all, const char* lc_messages,
                                        const char* lang);

// printf-style "%s" substitution in order, for translated texts that carry
// placeholders.
std::string format_text(std::string_view text, const std::vector<std::string>& args);

}  // namespace velunda
