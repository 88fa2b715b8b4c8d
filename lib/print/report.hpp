// The data of the printable report, built once before the page is served:
// the whole design's stitch plan with its threads named after a palette,
// and the design drawn as standalone SVG texts, simple and realistic, for
// the overview and for each colour block.
#pragma once

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "stitch_plan/stitch_plan.hpp"
#include "threads/catalog.hpp"

namespace velunda {

// The drawings of one kind: the whole design, then one per colour block in
// the frame of the whole design (so blocks line up with the overview).
struct ReportSvgs {
  std::string overview;
  std::vector<std::string> blocks;
};

// Draws the plan with the stitch plan renderer into a scratch document and
// writes it out as standalone SVG: nothing of the user's document but the
// stitches (and, realistic, the lighting filter), element names without
// namespaces, a viewBox framing the design with a small margin, its size in
// millimetres and style "overflow:visible;". The texts can be put into an
// HTML page as they are.
ReportSvgs render_report_svgs(const StitchPlan& plan, bool realistic);

struct ReportData {
  StitchPlan stitch_plan;
  // The palette the threads are named after, absent when none matched.
  std::optional<std::string> selected_palette;
  // The catalog's palette names, sorted.
  std::vector<std::string> palettes;
  ReportSvgs simple;
  // The realistic drawings take many times longer than the rest of the
  // report and are only asked for when the user switches to them: they are
  // drawn on a thread of their own while the page is already shown.
  std::shared_future<ReportSvgs> realistic;
};

// Names the plan's threads after the named palette (an unknown name leaves
// them as they are) or, without a name, after the best-matching palette of
// the catalog, draws the simple drawings and starts the realistic ones.
ReportData build_report_data(StitchPlan plan, const ThreadCatalog& catalog,
                             const std::optional<std::string>& palette_name);

// A colour block's width and height in millimetres.
std::pair<double, double> color_block_dimensions_mm(const ColorBlock& block);
// A colour block's thread length in metres, rounded to 2 decimals.
double color_block_thread_m(const ColorBlock& block);

}  // namespace velunda
