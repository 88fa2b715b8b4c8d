#include "print/report.hpp"

#include <cmath>

#include "host/document.hpp"
#include "svg/rendering.hpp"
#include "utils/string_utils.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

// Writes an element of the scratch drawing without namespaces: attributes
// with a prefix (the program's own, inkscape's) are dropped, and so are ids
// other than the filter's, which would repeat across the drawings of one page.
void write_element(std::string& out, host::Element element) {
  const std::string name = element.local_name();
  out += '<';
  out += name;
  for (const auto& [attribute, value] : element.attributes()) {
    if (attribute.find(':') != std::string::npos) continue;
    if (attribute == "id" && name != "filter") continue;
    out += ' ';
    out += attribute;
    out += "=\"";
    out += xml_escape(value);
    out += '"';
  }
  host::Element child = element.first_child();
  if (!child) {
    out += "/>";
    return;
  }
  out += '>';
  for (; child; child = child.next_sibling()) write_element(out, child);
  out += "</";
  out += name;
  out += '>';
}

std::string svg_open_tag(const StitchPlan& plan, bool realistic) {
  const StitchBounds box = plan.bounding_box();
  const double width = box[2] - box[0];
  const double height = box[3] - box[1];
  // Realistic stitches are 1.4 units wide; the margin keeps their edges.
  const double margin = std::max(std::max(width, height) * 0.02, realistic ? 2.0 : 1.0);
  const double view_width = width + 2 * margin;
  const double view_height = height + 2 * margin;
  std::string tag = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"";
  tag += shortest_number(box[0] - margin) + " " + shortest_number(box[1] - margin) + " " +
         shortest_number(view_width) + " " + shortest_number(view_height) + "\"";
  const auto mm = [](double units) { return shortest_number(std::round(units / PIXELS_PER_MM * 100) / 100) + "mm"; };
  tag += " width=\"" + mm(view_width) + "\" height=\"" + mm(view_height) + "\"";
  tag += " preserveAspectRatio=\"xMidYMid meet\" style=\"overflow:visible;\">";
  return tag;
}

}  // namespace

ReportSvgs render_report_svgs(const StitchPlan& plan, bool realistic) {
  // A scratch document without a viewBox draws in stitch coordinates, with
  // none of the user's content (scripts, images, styles) around it.
  std::unique_ptr<host::Document> scratch = host::Document::create();
  host::Element root = scratch->root();
  host::Element layer = render_stitch_plan(root, plan, realistic, false, true);

  std::string head = svg_open_tag(plan, realistic);
  if (realistic) {
    head += "<defs>";
    write_element(head, scratch->get_element_by_id(REALISTIC_FILTER_ID));
    head += "</defs>";
  }
  head += "<g>";
  const std::string tail = "</g></svg>";

  ReportSvgs svgs;
  svgs.blocks.reserve(plan.size());
  std::string all;
  for (host::Element group = layer.first_child(); group; group = group.next_sibling()) {
    std::string drawing;
    write_element(drawing, group);
    all += drawing;
    svgs.blocks.push_back(head + drawing + tail);
  }
  svgs.overview = head + all + tail;
  return svgs;
}

ReportData build_report_data(StitchPlan plan, const ThreadCatalog& catalog,
                             const std::optional<std::string>& palette_name) {
  ReportData data;
  const ThreadPalette* palette = catalog.match_and_apply_palette(plan, palette_name);
  if (palette) data.selected_palette = palette->name();
  data.palettes = catalog.palette_names();
  data.stitch_plan = std::move(plan);
  // The drawings depend on the stitches only, which no palette changes:
  // the realistic ones work on their own copy.
  data.realistic = std::async(std::launch::async, [stitches = data.stitch_plan] {
                     return render_report_svgs(stitches, true);
                   }).share();
  data.simple = render_report_svgs(data.stitch_plan, false);
  return data;
}

std::pair<double, double> color_block_dimensions_mm(const ColorBlock& block) {
  const StitchBounds box = block.bounding_box();
  return {(box[2] - box[0]) / PIXELS_PER_MM, (box[3] - box[1]) / PIXELS_PER_MM};
}

double color_block_thread_m(const ColorBlock& block) {
  return std::round(block.estimated_thread() / PIXELS_PER_MM / 1000.0 * 100.0) / 100.0;
}

}  // namespace velunda
