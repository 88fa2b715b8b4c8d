#include "extensions/png_simple.hpp"

#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <system_error>

#include "../output.hpp"  // lib/output.hpp, not extensions/output.hpp
#include "exceptions.hpp"
#include "extensions/output.hpp"
#include "extensions/utils/inkscape.hpp"
#include "extensions/utils/inkscape_actions.hpp"
#include "host/numbers.hpp"
#include "i18n.hpp"
#include "metadata.hpp"
#include "svg/rendering.hpp"
#include "svg/tags.hpp"
#include "svg/units.hpp"

namespace velunda {

void generate_png(host::Element svg, host::Element layer, const std::filesystem::path& input_path,
                  const std::filesystem::path& output_path, int dpi) {
  // The page colour comes from the document: only a real colour, written
  // as "#rrggbb", may reach the actions list.
  InkscapeActions actions;
  actions.add_id("export-id", layer.get_id())
      .add("export-id-only")
      .add_word("export-type", "png")
      .add_number("export-dpi", dpi)
      .add_path("export-filename", output_path, output_path.parent_path())
      .add_color("export-background", get_pagecolor(svg.document().named_view()))
      .add("export-do");
  inkscape(input_path.string(), {}, {{"actions", actions.text()}});
  // The editor ends with status 0 even when it wrote nothing (a full disk,
  // an export it refused).
  std::error_code error;
  if (!std::filesystem::is_regular_file(output_path, error) || std::filesystem::file_size(output_path, error) == 0) {
    std::cerr << _("Inkscape did not write the PNG image. Please check that the disk and the temporary folder have "
                   "room, and that Inkscape can be started.")
              << "\n";
    throw SystemExit(1);
  }
}

void write_png_output(host::Element svg, host::Element layer, int dpi, std::ostream& out) {
  TemporaryDirectory directory;
  std::filesystem::path svg_path = directory.path() / "temp.svg";
  std::filesystem::path png_path = directory.path() / "temp.png";
  svg.document().save(svg_path);
  generate_png(svg, layer, svg_path, png_path, dpi);
  std::string bytes = read_file_bytes(png_path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

PngExtension::PngExtension() { add_dpi_option(); }

void PngExtension::add_dpi_option() {
  arg_parser.add_integer("dpi", 300)
      .label("Resolution")
      .unit("dpi")
      .range(1, MAX_PNG_DPI)
      .description("Image resolution in dots per inch.");
}

void PngExtension::effect() {
  layer_ = {};
  if (options.integer("dpi") <= 0 || options.integer("dpi") > MAX_PNG_DPI) {
    throw UsageError(_("The resolution (--dpi) must be a positive number."));
  }
  if (!get_elements()) {
    // The output is the image file: the document must not land in it.
    skip_output();
    return;
  }
  StitchPlan stitch_plan = export_stitch_plan(*this);
  layer_ = render_stitch_plan(svg(), stitch_plan, realistic(), false, false, line_width());
}

void PngExtension::save(std::ostream& out) {
  write_png_output(svg(), layer_, static_cast<int>(options.integer("dpi")), out);
}

PngSimple::PngSimple() {
  arg_parser.add_decimal("line_width", 0.3)
      .label("Line width")
      .unit("mm")
      .range(0.01, 10)
      .precision(2)
      .description("Width of the lines that draw the stitches.");
  // The resolution comes after the line width in the dialog.
  add_dpi_option();
}

double PngSimple::line_width() const {
  return convert_length(host::format_number(options.decimal("line_width")) + "mm");
}

}  // namespace velunda
