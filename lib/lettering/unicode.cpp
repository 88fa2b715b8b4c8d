// ICU behind a small interface of UTF-8 and UTF-32 strings.
#include "lettering/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace velunda::lettering {

namespace {

// ICU takes the length as int32_t, hence the narrowing cast.
icu::UnicodeString from_utf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8_of(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::u32string to_u32(std::string_view text) {
  const icu::UnicodeString u = from_utf8(text);
  std::u32string out;
  // countChar32 counts code points, not UTF-16 units, so the reserve matches the final size.
  out.reserve(static_cast<std::size_t>(u.countChar32()));
  // i moves in UTF-16 units; moveIndex32 skips a whole surrogate pair, so U+1F600 is pushed once
  // and not as two halves.
  for (int32_t i = 0; i < u.length();) {
    const UChar32 c = u.char32At(i);
    out.push_back(static_cast<char32_t>(c));
    i = u.moveIndex32(i, 1);
  }
  return out;
}

std::string to_utf8(std::u32string_view text) {
  icu::UnicodeString u;
  // append(UChar32) writes a surrogate pair for code points above U+FFFF.
  for (char32_t c : text) u.append(static_cast<UChar32>(c));
  return utf8_of(u);
}

std::string to_utf8(char32_t character) { return to_utf8(std::u32string_view(&character, 1)); }

std::string nfkc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
  // When ICU cannot supply the normaliser, or normalising fails below, the input is returned
  // unchanged.
  if (U_FAILURE(status) || normalizer == nullptr) return std::string(text);
  const icu::UnicodeString normal = normalizer->normalize(from_utf8(text), status);
  if (U_FAILURE(status)) return std::string(text);
  return utf8_of(normal);
}

// Goes through UTF-8 so that both overloads share one normalisation path.
std::u32string nfkc(std::u32string_view text) { return to_u32(nfkc(to_utf8(text))); }

bool is_letter(char32_t character) {
  // U_GET_GC_MASK gives a one-bit mask for the character's category; U_GC_L_MASK joins all letter
  // subcategories, so any of Lu, Ll, Lt, Lm, Lo passes.
  return (U_GET_GC_MASK(static_cast<UChar32>(character)) & U_GC_L_MASK) != 0;
}

bool is_mark(char32_t character) {
  return (U_GET_GC_MASK(static_cast<UChar32>(character)) & U_GC_M_MASK) != 0;
}

std::string to_upper(std::string_view text) {
  icu::UnicodeString u = from_utf8(text);
  u.toUpper(icu::Locale::getRoot());
  return utf8_of(u);
}

std::string to_lower(std::string_view text) {
  icu::UnicodeString u = from_utf8(text);
  u.toLower(icu::Locale::getRoot());
  return utf8_of(u);
}

// Both loops stop once begin meets end, so input made only of white space gives an empty string.
std::u32string strip(std::u32string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && u_isUWhiteSpace(static_cast<UChar32>(text[begin]))) ++begin;
  while (end > begin && u_isUWhiteSpace(static_cast<UChar32>(text[end - 1]))) --end;
  return std::u32string(text.substr(begin, end - begin));
}

}  // namespace velunda::lettering
