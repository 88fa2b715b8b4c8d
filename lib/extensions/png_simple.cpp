#include "extensions/png_simple.hpp"

#include <ostream>
#include <string>

#include "../output.hpp"  // lib/output.hpp, not extensions/output.hpp
#include "exceptions.hpp"
#include "extensions/output.hpp"
#include "extensions/utils/inkscape.hpp"
#include "host/numbers.hpp"
#include "i18n.hpp"
#include "metadata.hpp"
#include "svg/rendering.hpp"
#include "svg/tags.hpp"
#include "svg/units.hpp"

namespace velunda {

void generate_png(host::Element svg, host::Element layer, const std::filesystem::path& input_path,
                  const std::filesystem::path& output_path, int dpi) {
  std::string layer_id = layer.get_id();
  std::string background = get_pagecolor(svg.document().named_view());
  std::vector<std::string> actions = {"export-id: " + layer_id,
                                      "export-id-only",
                                      "export-type:png",
                                      "export-dpi: " + std::to_string(dpi),
                                      "export-filename: " + output_path.string(),
                                      "export-background: " + background,
                                      "export-do"};
  std::string joined;
  for (const std::string& action : actions) joined += (joined.empty() ? "" : "; ") + action;
  inkscape(input_path.string(), {}, {{"actions", joined}});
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

PngExtension::PngExtension() {
  arg_parser.add_integer("dpi", 300);
}

void PngExtension::effect() {
  layer_ = {};
  if (options.integer("dpi") <= 0 || options.integer("dpi") > 100000) {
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
  arg_parser.add_decimal("line_width", 0.3);
}

double PngSimple::line_width() const {
  return convert_length(host::format_number(options.decimal("line_width")) + "mm");
}

}  // namespace velunda
