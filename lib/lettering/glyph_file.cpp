/*
 * Reads a glyph file with the size cap, turns a refusal into a FontError with the reader's
 * message, then parses the text as a document.
 */
#include "lettering/glyph_file.hpp"

#include <optional>
#include <string>

#include "exceptions.hpp"
#include "utils/regular_file.hpp"

namespace velunda::lettering {

std::unique_ptr<host::Document> load_glyph_file(const std::filesystem::path& file) {
  std::string error;
  const std::optional<std::string> text = read_regular_file(file, &error, MAX_GLYPH_FILE_SIZE);
  if (!text) throw FontError(error);
  return host::Document::load_string(*text);
}

}  // namespace velunda::lettering
