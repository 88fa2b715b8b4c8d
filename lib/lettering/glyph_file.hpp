// Reading a font's drawings from the user's font folders.
#pragma once

#include <filesystem>
#include <memory>

#include "host/document.hpp"

namespace velunda::lettering {

// The SVG document in `file`, read only when it is a regular file of at
// most MAX_GLYPH_FILE_SIZE bytes: a FIFO, device or huge file among a
// font's files would otherwise block or slow down every lettering command.
// Throws FontError naming the file when it is refused, and the document's
// own errors (host::HostError) when it is not a drawing.
std::unique_ptr<host::Document> load_glyph_file(const std::filesystem::path& file);

}  // namespace velunda::lettering
