// The Unicode character data lettering needs (through ICU): UTF-8 and code
// point conversion, NFKC normalisation, general categories and case mapping.
#pragma once

#include <string>
#include <string_view>

namespace velunda::lettering {

// UTF-8 to code points; invalid bytes become U+FFFD.
std::u32string to_u32(std::string_view text);
std::string to_utf8(std::u32string_view text);
std::string to_utf8(char32_t character);

// The NFKC normal form (compatibility decomposition, canonical composition).
std::string nfkc(std::string_view text);
std::u32string nfkc(std::u32string_view text);

// General category tests: letters (L*) and marks (M*).
bool is_letter(char32_t character);
bool is_mark(char32_t character);

// Full case mapping with the root locale.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

// Text with leading and trailing white space (Unicode) removed.
std::u32string strip(std::u32string_view text);

}  // namespace velunda::lettering
