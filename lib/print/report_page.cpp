/*
 * Turns ReportData into the HTML report page with the kainjow mustache engine. render_report_page
 * builds one data tree: fixed view flags and an empty logo, job totals from the stitch plan, and
 * one entry per colour block with its thread, counts, size, thread length and simple SVG. The tree
 * also holds the palette list with the selected palette flagged, the languages, a translation
 * lambda, and every other .html template of the folder as a partial. The function then parses
 * index.html and renders it, throwing VelundaException on parse or render errors. datetimeformat
 * and report_languages prepare the date and the language list that a caller passes in through
 * ReportPageContext.
 */
#include "print/report_page.hpp"

#include <ctime>
#include <fstream>
#include <kainjow/mustache.hpp>
#include <sstream>

#include "exceptions.hpp"
#include "i18n.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace fs = std::filesystem;
using kainjow::mustache::data;
using kainjow::mustache::list;
using kainjow::mustache::mustache;

namespace {

std::string read_template(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unopenable template throws, instead of rendering a page from empty text; binary
  // mode reads the bytes unchanged.
  if (!in) throw VelundaException(format_text(_("The print template %s is missing."), {path.string()}));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Numbers as the page shows them: whole numbers without decimals, others
// with `decimals` places.
std::string number_text(double value, int decimals = 2) {
  std::ostringstream out;
  // Fixed notation with precision 2 prints 12.5 as 12.50 and 3 as 3.00.
  out.setf(std::ios::fixed);
  out.precision(decimals);
  out << value;
  return out.str();
}

std::string dimensions_text(double width_mm, double height_mm) {
  // For example, a width of 100 and a height of 50.25 give "100.00 x 50.25 mm".
  return number_text(width_mm) + " x " + number_text(height_mm) + " mm";
}

data thread_data(const std::optional<ThreadColor>& color) {
  // A block without a colour is shown with a default-constructed ThreadColor.
  const ThreadColor thread = color.value_or(ThreadColor());
  data d;
  d.set("hex", thread.to_hex_str());
  d.set("visible_hex", thread.visible_on_white().to_hex_str());
  d.set("font_color", thread.font_color().to_hex_str());
  d.set("name", thread.name.value_or(""));
  d.set("number", thread.number.value_or(""));
  d.set("manufacturer", thread.manufacturer.value_or(""));
  // has_name is false both when there is no name and when the name is empty, so templates can
  // leave out an empty name.
  d.set("has_name", thread.name.has_value() && !thread.name->empty());
  return d;
}

// The flags are set as mustache booleans, so templates can use them as sections.
data bool_data(bool value) { return value ? data(data::type::bool_true) : data(data::type::bool_false); }

}  // namespace

std::string datetimeformat(std::chrono::system_clock::time_point time, const std::string& format) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  // localtime_r fills the local tm, instead of a static buffer that threads would share.
  localtime_r(&seconds, &local);
  char buffer[256];
  const std::size_t size = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
  // strftime returns 0 when the result does not fit into 256 bytes with its terminator, which
  // gives an empty string here.
  return std::string(buffer, size);
}

std::vector<std::string> report_languages(const std::vector<std::string>& languages, const fs::path& resources_dir) {
  std::vector<std::string> found;
  for (const std::string& language : languages) {
    // Only plain language tags name a file: "de", "pt_BR".
    if (language.empty() || language.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-@.0123456789") !=
                                std::string::npos || language.find("..") != std::string::npos) {
      // Tags with any other character, or with "..", are skipped before being joined to the path;
      // since "/" is not allowed, each tag names a file directly in resources_dir.
      continue;
    }
    std::error_code error;
    // The error_code overload turns errors into false instead of throwing. The order of
    // `languages` is kept, duplicates included.
    if (fs::is_regular_file(resources_dir / (language + ".css"), error)) found.push_back(language);
  }
  return found;
}

std::string render_report_page(const ReportData& report, const ReportPageContext& context) {
  const StitchPlan& plan = report.stitch_plan;
  data page;

  data view;
  // These view flags are fixed: only the operator overview and detailed view are on.
  view.set("client_overview", bool_data(false));
  view.set("client_detailedview", bool_data(false));
  view.set("operator_overview", bool_data(true));
  view.set("operator_detailedview", bool_data(true));
  view.set("full_page_patternview", bool_data(false));
  view.set("show_footer", bool_data(false));
  view.set("custom_page", bool_data(false));
  page.set("view", view);

  data logo;
  logo.set("src", "");
  logo.set("has_src", bool_data(false));
  logo.set("title", "LOGO");
  page.set("logo", logo);
  page.set("date", context.date);
  page.set("client", "");

  data job;
  job.set("title", "");
  job.set("num_colors", std::to_string(plan.num_colors()));
  job.set("num_color_blocks", std::to_string(plan.num_color_blocks()));
  job.set("num_stops", std::to_string(plan.num_stops()));
  job.set("num_trims", std::to_string(plan.num_trims()));
  const auto [width_mm, height_mm] = plan.dimensions_mm();
  job.set("dimensions", dimensions_text(width_mm, height_mm));
  job.set("num_stitches", std::to_string(plan.num_stitches()));
  job.set("estimated_thread", number_text(plan.estimated_thread()));
  page.set("job", job);

  page.set("svg_overview", report.simple.overview);

  list blocks;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const ColorBlock& block = plan.color_blocks[i];
    data entry;
    // index is the block's 0-based position in the plan, and number is the 1-based one shown to
    // the reader.
    entry.set("index", std::to_string(i));
    entry.set("number", std::to_string(i + 1));
    entry.set("color", thread_data(block.color));
    entry.set("num_stitches", std::to_string(block.num_stitches()));
    entry.set("num_trims", std::to_string(block.num_trims()));
    entry.set("num_stops", std::to_string(block.num_stops()));
    entry.set("stop_after", bool_data(block.stop_after()));
    entry.set("trim_after", bool_data(block.trim_after()));
    const auto [block_width, block_height] = color_block_dimensions_mm(block);
    entry.set("dimensions", dimensions_text(block_width, block_height));
    entry.set("estimated_thread", number_text(color_block_thread_m(block)));
    // A block without a drawing gets an empty preview instead of a read past the end of the list.
    entry.set("svg_preview", i < report.simple.blocks.size() ? report.simple.blocks[i] : std::string());
    blocks.push_back(entry);
  }
  page.set("color_blocks", blocks);

  list palettes;
  for (const std::string& name : report.palettes) {
    data palette;
    palette.set("name", name);
    // Only the palette equal to the selected name is flagged; with no selection, none is.
    palette.set("selected", bool_data(report.selected_palette && *report.selected_palette == name));
    palettes.push_back(palette);
  }
  page.set("palettes", palettes);
  // The key is left out entirely when no palette was selected.
  if (report.selected_palette) page.set("selected_palette", *report.selected_palette);

  list languages;
  for (const std::string& language : context.languages) languages.push_back(data(language));
  page.set("languages", languages);

  // Translated texts are escaped like any other value.
  page.set("_", kainjow::mustache::lambda{[](const std::string& text) {
             // The section's text is translated first and then escaped, so a translation cannot
             // add markup.
             return kainjow::mustache::html_escape(_(text));
           }});

  // Every other template of the folder is a partial, named by its stem.
  std::error_code error;
  // With the error_code overload, an unreadable folder yields no partials instead of throwing;
  // index.html is still read below and throws if it is missing.
  for (const auto& entry : fs::directory_iterator(context.templates_dir, error)) {
    if (entry.path().extension() != ".html" || entry.path().filename() == "index.html") continue;
    std::string text = read_template(entry.path());
    // The lambda holds its own copy of the text, so the partial stays usable after this loop.
    page.set(entry.path().stem().string(), kainjow::mustache::partial{[text] { return text; }});
  }

  // The partials must already be in the data tree when the template renders, which is why this
  // comes after the loop.
  mustache page_template(read_template(context.templates_dir / "index.html"));
  if (!page_template.is_valid()) {
    throw VelundaException(format_text(_("The print template could not be read: %s"), {page_template.error_message()}));
  }
  std::string html = page_template.render(page);
  // Validity is checked again after rendering, since the engine can also flag errors while it
  // renders.
  if (!page_template.is_valid()) {
    throw VelundaException(format_text(_("The print template could not be read: %s"), {page_template.error_message()}));
  }
  return html;
}

}  // namespace velunda
