// The report data and page without a server: drawings, palette matching,
// counts and threads on the page, escaping and translation of its texts.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "print/report.hpp"
#include "print/report_page.hpp"
#include "print_test_support.hpp"
#include "utils/units.hpp"

namespace velunda {
namespace {

using testing::checkout_page_context;
using testing::count_of;
using testing::small_plan;
using testing::test_catalog;

TEST(ReportSvgs, OneDrawingPerBlockInTheFrameOfTheWholeDesign) {
  // Both drawing styles are checked with the same three-block plan.
  for (bool realistic : {false, true}) {
    SCOPED_TRACE(realistic ? "realistic" : "simple");
    const StitchPlan plan = small_plan(3);
    const ReportSvgs svgs = render_report_svgs(plan, realistic);
    ASSERT_EQ(svgs.blocks.size(), 3u);
    // Every drawing has the same frame: the design's bounds plus a margin.
    std::smatch box;
    // box[0] is the whole viewBox attribute and box[1] its four numbers. Each block drawing must
    // contain that exact attribute, which proves that all drawings share one frame.
    ASSERT_TRUE(std::regex_search(svgs.overview, box, std::regex("viewBox=\"([^\"]+)\"")));
    for (const std::string& block : svgs.blocks) {
      EXPECT_NE(block.find(box[0].str()), std::string::npos);
      EXPECT_TRUE(block.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    }
    std::istringstream numbers(box[1].str());
    double x = 0, y = 0, width = 0, height = 0;
    numbers >> x >> y >> width >> height;
    const StitchBounds bounds = plan.bounding_box();
    // The frame must lie strictly outside the plan's bounds on all four sides, with x, y against
    // the minimum corner and x+width, y+height against the maximum.
    EXPECT_LT(x, bounds[0]);
    EXPECT_LT(y, bounds[1]);
    EXPECT_GT(x + width, bounds[2]);
    EXPECT_GT(y + height, bounds[3]);
    EXPECT_NE(svgs.overview.find("overflow:visible;"), std::string::npos);
    // Nothing but plain SVG names: no namespaced attributes, no ids that
    // repeat between the drawings of one page.
    EXPECT_EQ(svgs.overview.find("velunda:"), std::string::npos);
    EXPECT_EQ(svgs.overview.find("inkscape:"), std::string::npos);
    // Ids from the document must not be carried into the drawings, where several copies on one
    // page would repeat them.
    EXPECT_EQ(svgs.overview.find("id=\"object"), std::string::npos);
    // The overview holds every block's drawing.
    std::size_t block_paths = 0;
    for (const std::string& block : svgs.blocks) block_paths += count_of(block, "<path");
    // The overview's path count equals the sum over the blocks, so it holds the block drawings and
    // no extra paths.
    EXPECT_EQ(count_of(svgs.overview, "<path"), block_paths);
    // The realistic style adds exactly one filter definition to the overview; the simple style has
    // none.
    EXPECT_EQ(count_of(svgs.overview, "<filter"), realistic ? 1u : 0u);
  }
}

TEST(ReportSvgs, RealisticDrawsOneThreadPerStitch) {
  const StitchPlan plan = small_plan(1, 10);
  const ReportSvgs svgs = render_report_svgs(plan, true);
  // A jump and nine needle points: eight stitches between them.
  EXPECT_EQ(count_of(svgs.blocks[0], "<path"), 8u);
  // Each realistic block drawing refers to the filter by id rather than defining its own.
  EXPECT_NE(svgs.blocks[0].find("filter: url(#realistic-stitch-filter)"), std::string::npos);
}

TEST(ReportData, MatchesThePaletteOrTheNamedOne) {
  auto catalog = test_catalog();
  // Without a palette name, the plan's three colours are matched to "Acme 5". The palettes list
  // holds both fixture palettes in this order.
  ReportData matched = build_report_data(small_plan(3), *catalog, std::nullopt);
  ASSERT_TRUE(matched.selected_palette.has_value());
  EXPECT_EQ(*matched.selected_palette, "Acme 5");
  EXPECT_EQ(matched.stitch_plan.color_blocks[0].color->name.value_or(""), "Signal Red");
  EXPECT_EQ(matched.palettes, (std::vector<std::string>{"Acme 5", "Second Maker"}));
  EXPECT_EQ(matched.simple.blocks.size(), 3u);
  EXPECT_EQ(matched.realistic.get().blocks.size(), 3u);

  // A named palette overrides the match. Block 1, the blue of small_plan, takes that palette's
  // thread name.
  ReportData named = build_report_data(small_plan(3), *catalog, std::string("Second Maker"));
  EXPECT_EQ(named.selected_palette.value_or(""), "Second Maker");
  EXPECT_EQ(named.stitch_plan.color_blocks[1].color->name.value_or(""), "Navy");

  // An unknown name selects no palette and leaves the colours unnamed, without an error.
  ReportData unknown = build_report_data(small_plan(3), *catalog, std::string("No Such Palette"));
  EXPECT_FALSE(unknown.selected_palette.has_value());
  EXPECT_FALSE(unknown.stitch_plan.color_blocks[0].color->name.has_value());
}

TEST(ReportPage, ShowsEveryBlockWithItsCountsAndThread) {
  auto catalog = test_catalog();
  ReportData report = build_report_data(small_plan(3), *catalog, std::nullopt);
  const std::string page = render_report_page(report, checkout_page_context());

  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  for (const char* thread : {"Signal Red", "Deep Blue", "Leaf", "1001", "1002", "1003"}) {
    EXPECT_NE(page.find(thread), std::string::npos) << thread;
  }
  // One detailed section per block, each with its own drawing.
  EXPECT_EQ(count_of(page, "<article class=\"color-block\""), 3u);
  // Two figures refer to block2, for the operator and the client views. Block numbering runs 0 to
  // 2, so nothing refers to block3.
  EXPECT_EQ(count_of(page, "data-drawing=\"block2\""), 2u);  // operator and client views
  // Each drawing travels once; the other views copy it in the browser.
  EXPECT_EQ(count_of(page, report.simple.overview), 1u);
  EXPECT_EQ(count_of(page, report.simple.blocks[2]), 1u);
  EXPECT_EQ(count_of(page, "data-drawing=\"block3\""), 0u);
  // Block stitch counts (20 stitches, plus the trim and the stop commands).
  EXPECT_NE(page.find("<td class=\"num-stitches\">20</td>"), std::string::npos);
  // A block of 20 needle points plus a trim or stop command gives 21.
  EXPECT_NE(page.find("<td class=\"num-stitches\">21</td>"), std::string::npos);
  EXPECT_NE(page.find("data-job=\"num_stitches\">" + std::to_string(report.stitch_plan.num_stitches())),
            std::string::npos);
  EXPECT_NE(page.find("data-job=\"num_color_blocks\">3<"), std::string::npos);
  EXPECT_NE(page.find("data-job=\"num_trims\">" + std::to_string(report.stitch_plan.num_trims()) + "<"),
            std::string::npos);
  // small_plan appends one stop, to its third block, so the job total is 1 and that block carries
  // the stop notice.
  EXPECT_NE(page.find("data-job=\"num_stops\">1<"), std::string::npos);
  EXPECT_NE(page.find("The machine stops after this block."), std::string::npos);
  // The date comes from checkout_page_context and is printed as given.
  EXPECT_NE(page.find("2026/01/02"), std::string::npos);
  // Template texts come through the translation function as plain text.
  EXPECT_NE(page.find("<h2>Operator sheet</h2>"), std::string::npos);
  EXPECT_NE(page.find("<legend>Print Layouts</legend>"), std::string::npos);
  // The views that start shown and hidden.
  EXPECT_NE(page.find("data-view=\"operator_overview\">"), std::string::npos);
  EXPECT_NE(page.find("data-view=\"client_overview\" hidden>"), std::string::npos);
  // The palette menu marks the palette found.
  EXPECT_NE(page.find("<option value=\"Acme 5\" selected>"), std::string::npos);
  EXPECT_NE(page.find("<option value=\"Second Maker\">"), std::string::npos);
  // The overview is markup, not text.
  EXPECT_NE(page.find("<figure class=\"drawing overview\" data-drawing=\"overview\"><svg"), std::string::npos);
}

TEST(ReportPage, EscapesEveryValue) {
  StitchPlan plan = small_plan(1);
  // Colour name, manufacturer, palette names and date are all set to markup. Each must appear only
  // in escaped form.
  plan.color_blocks[0].color->name = "<script>alert('x')</script>";
  plan.color_blocks[0].color->manufacturer = "Smith & \"Sons\"";
  ReportData report;
  report.stitch_plan = plan;
  report.palettes = {"<b>Bold</b>"};
  report.selected_palette = "<b>Bold</b>";
  report.simple = render_report_svgs(plan, false);
  ReportPageContext context = checkout_page_context();
  context.date = "<i>today</i>";
  const std::string page = render_report_page(report, context);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  // Single quotes are escaped too, as &apos;.
  EXPECT_NE(page.find("&lt;script&gt;alert(&apos;x&apos;)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("Smith &amp; &quot;Sons&quot;"), std::string::npos);
  EXPECT_EQ(page.find("<b>Bold"), std::string::npos);
  EXPECT_EQ(page.find("<i>today"), std::string::npos);
  // The page's only script is its own file.
  EXPECT_EQ(count_of(page, "<script"), 1u);
}

TEST(ReportPage, MissingTemplateIsAClearError) {
  ReportData report;
  ReportPageContext context = checkout_page_context();
  // No templates folder exists here. The error must name the missing index.html so the cause can
  // be found.
  context.templates_dir = std::filesystem::temp_directory_path() / "velunda_no_templates_here";
  try {
    render_report_page(report, context);
    FAIL() << "no error";
  } catch (const VelundaException& error) {
    EXPECT_NE(std::string(error.what()).find("index.html"), std::string::npos);
  }
}

TEST(ReportPage, EmptyPlanStillRenders) {
  // A default-built ReportData has an empty plan. The page still renders, with a total of 0 and no
  // block sections.
  ReportData report;
  const std::string page = render_report_page(report, checkout_page_context());
  EXPECT_NE(page.find("data-job=\"num_stitches\">0<"), std::string::npos);
  EXPECT_EQ(count_of(page, "<article class=\"color-block\""), 0u);
}

TEST(ReportPage, LanguagesWithAStyleSheet) {
  const auto dir = std::filesystem::temp_directory_path() / ("velunda_print_languages_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "de.css") << "body{}";
  std::ofstream(dir / "fr.css") << "body{}";
  // Only codes with a CSS file in dir are kept, in the order given. "nl" and "C" have none, and
  // "../de" and "" are dropped as well.
  EXPECT_EQ(report_languages({"de", "nl", "fr", "C", "../de", ""}, dir), (std::vector<std::string>{"de", "fr"}));
  std::filesystem::remove_all(dir);
}

TEST(ReportPage, DateFormat) {
  std::tm day{};
  day.tm_year = 2026 - 1900;
  // tm_mon counts from 0, so 2 is March. Noon keeps the local date the same whatever the time zone
  // offset mktime applies.
  day.tm_mon = 2;
  day.tm_mday = 9;
  day.tm_hour = 12;
  const auto time = std::chrono::system_clock::from_time_t(std::mktime(&day));
  // Without a format the date comes out as year/month/day. A given format is applied as written,
  // here "09.03.2026".
  EXPECT_EQ(datetimeformat(time), "2026/03/09");
  EXPECT_EQ(datetimeformat(time, "%d.%m.%Y"), "09.03.2026");
}

}  // namespace
}  // namespace velunda
