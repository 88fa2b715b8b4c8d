// input: opens a machine file as a new SVG document that draws its
// stitches, with trims and stops as command symbols, centred on the page.
// generate_stitch_plan is also used by the font tools, which import the
// commands as parameters or not at all.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "extensions/base.hpp"
#include "host/document.hpp"
#include "stitch_plan/stitch_plan.hpp"

namespace velunda {

// Not an effect: there is no document to load, only the machine file named
// by the first argument. Colour-only files are refused with a hint (status
// 0, no output).
class Input : public CommandRun {
 public:
  static constexpr const char* CLASS_NAME = "Input";
  static constexpr bool DEVELOPMENT_ONLY = false;

  void run(const std::vector<std::string>& args, std::ostream& out) override;
};

// The stitch plan of a machine file in user units. With `import_commands`
// "none", trims and stops only split colour blocks; otherwise a trim is a
// trim stitch and a stop a stop stitch that also starts a new block of the
// same thread. Empty blocks are dropped, and so is a stop at the very end.
// Commands before the first stitch of a block are ignored, and so is a trim
// right after a trim.
StitchPlan pattern_to_stitch_plan(const embroidery::Pattern& pattern, std::string_view import_commands = "symbols");

// A new SVG document with the machine file's stitches rendered into its
// stitch plan layer (command symbols only with `import_commands`
// "symbols"), the page sized to the design's bounding box and the layer
// moved so that the design lies on it (a design centred on its origin has
// the origin in the page centre). The paths keep every stitch when they are
// stitched again (a negative minimum stitch length) and carry the threads'
// exact colours. A file without stitches is a UsageError. A path that is not
// an existing file ends the process with status 1 (SystemExit) after the
// message; a file the library cannot read is a UsageError.
std::unique_ptr<host::Document> generate_stitch_plan(const std::string& embroidery_file,
                                                     std::string_view import_commands = "symbols");

// Numeric character references (&#233; &#xE9;) replaced by the UTF-8
// characters they stand for, except those of XML's markup characters
// (& < > " '), which must stay escaped for the text to remain XML.
std::string replace_character_references(std::string_view xml);

}  // namespace velunda
