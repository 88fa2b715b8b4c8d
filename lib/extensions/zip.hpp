// zip: several machine-file formats of the design, optionally with the
// document, its thread list and PNG images, and optionally repeated in a
// grid, as one ZIP archive on standard output.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "embroidery/embroidery.hpp"
#include "extensions/base.hpp"
#include "stitch_plan/stitch_plan.hpp"

namespace velunda {

class Zip : public VelundaExtension {
  VELUNDA_COMMAND(Zip)
 public:
  Zip();
  void run(const std::vector<std::string>& args, std::ostream& out) override;
  void effect() override;

 private:
  // Renders the plan into the document and rasterises that layer into `file`.
  std::filesystem::path write_png(const StitchPlan& plan, const std::filesystem::path& file, bool realistic,
                                  double line_width, long long dpi);

  std::ostream* out_ = nullptr;
};

// The library formats the archive can hold: those that can be written and
// whose category is embroidery, color, image, stitch or quilting, in the
// library's order.
std::vector<embroidery::FormatInfo> zip_formats();

// The base name of the files in the archive: the custom name reduced to a
// plain file name (see plain_file_name), else the document's base name
// reduced the same way.
std::string archive_base_name(const std::string& custom, const std::string& document_base);

// The bytes of a ZIP archive holding each file under its own file name, in
// the order given (an empty archive for no files). std::runtime_error when
// a file cannot be added.
std::string make_zip_archive(const std::vector<std::filesystem::path>& files);

}  // namespace velunda
