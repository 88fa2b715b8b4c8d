// png_simple: the design's stitches as plain lines in a PNG image, written
// to standard output in place of the document; and the PNG export that
// png_realistic shares.
#pragma once

#include <filesystem>
#include <iosfwd>

#include "extensions/base.hpp"

namespace velunda {

// The highest resolution the PNG commands accept.
inline constexpr int MAX_PNG_DPI = 100000;

// Renders `layer` of the document through the editor's command line into a
// PNG file at `dpi`, on the named view's page colour (white by default).
void generate_png(host::Element svg, host::Element layer, const std::filesystem::path& input_path,
                  const std::filesystem::path& output_path, int dpi);

// Writes the document to a temporary file, exports `layer` with
// generate_png and copies the PNG's bytes to `out`.
void write_png_output(host::Element svg, host::Element layer, int dpi, std::ostream& out);

// The common run of both PNG commands: elements, stitch plan with palette
// matching, rendering without command symbols and jumps; the PNG takes the
// place of the document on the output.
class PngExtension : public VelundaExtension {
 public:
  PngExtension();
  void effect() override;
  void save(std::ostream& out) override;

 protected:
  virtual bool realistic() const = 0;
  // Declares --dpi; declaring it again moves it to the end of the dialog.
  void add_dpi_option();
  // Stroke width of the lines in stitch coordinates.
  virtual double line_width() const { return 0.4; }

 private:
  host::Element layer_;
};

class PngSimple : public PngExtension {
  VELUNDA_COMMAND(PngSimple)
 public:
  PngSimple();

 protected:
  bool realistic() const override { return false; }
  double line_width() const override;
};

}  // namespace velunda
