// batch_lettering: sets a list of texts (names for a set of patches, for
// example) with one font and one set of options, optionally along a
// positioning path labelled "batch lettering", stitches each together with
// the rest of the document and writes all machine files as one ZIP archive
// on standard output.
#pragma once

#include <string>
#include <vector>

#include "extensions/base.hpp"

namespace velunda {

class BatchLettering : public VelundaExtension {
  VELUNDA_COMMAND(BatchLettering)
 public:
  BatchLettering();
  void run(const std::vector<std::string>& args, std::ostream& out) override;
  void effect() override;

 private:
  std::ostream* out_ = nullptr;
};

// The texts of the --text option: "\n" (backslash, n) as line breaks, split
// at `separator` (a line break when empty).
std::vector<std::string> batch_texts(const std::string& text, const std::string& separator);

// The archive's name of text number `index`: three digits, then up to
// eight characters of "-" followed by the text's ASCII letters and digits,
// then "." and the extension (002-AnnaLen.pes). Nothing else of the text
// reaches the name, so no name can leave the archive's flat folder.
std::string batch_file_name(std::size_t index, const std::string& text, const std::string& extension);

}  // namespace velunda
