// The report page: the template "index.html" of print/templates (the other
// *.html files there are its partials) filled with the report data by the
// mustache engine. Every value is HTML-escaped on its way into the page;
// only the drawings, which render_report_svgs writes from the stitch plan
// alone, go in as markup.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "print/report.hpp"

namespace velunda {

// Today's date as the page shows it ("%Y/%m/%d" by default, strftime
// conversions, local time).
std::string datetimeformat(std::chrono::system_clock::time_point time, const std::string& format = "%Y/%m/%d");

// Those of `languages` (the user's language list) for which a style sheet
// "<language>.css" exists in `resources_dir`.
std::vector<std::string> report_languages(const std::vector<std::string>& languages,
                                          const std::filesystem::path& resources_dir);

struct ReportPageContext {
  std::filesystem::path templates_dir;
  std::string date;
  std::vector<std::string> languages;
};

// The page. Texts inside {{#_}}...{{/_}} are translated through the
// program's catalogue. Throws VelundaException when a template is missing
// or does not parse.
std::string render_report_page(const ReportData& data, const ReportPageContext& context);

}  // namespace velunda
