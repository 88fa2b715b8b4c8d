// Shared by the print tests: small stitch plans, a catalog of a test
// palette and the page context of this checkout.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "print/report.hpp"
#include "print/report_page.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "threads/catalog.hpp"

namespace velunda::testing {

// `blocks` colour blocks of a short zig-zag each; the second block ends in
// a trim and the third in a stop. Colours come from the test palette
// "Acme 5" (red, blue, green, then repeated).
inline StitchPlan small_plan(int blocks = 3, int stitches = 20) {
  static const char* colors[] = {"#fa0a0a", "#0a0afa", "#14c814"};
  StitchPlan plan;
  for (int b = 0; b < blocks; ++b) {
    ColorBlock& block = plan.new_color_block(ThreadColor(colors[b % 3]));
    block.add_stitch(Point(0, b * 20.0), StitchOptions{.jump = true});
    for (int i = 1; i < stitches; ++i) block.add_stitch(Point(i * 3.0, b * 20.0 + (i % 2) * 10.0));
    if (b == 1) block.add_stitch(StitchOptions{.trim = true});
    if (b == 2) block.add_stitch(StitchOptions{.stop = true});
  }
  return plan;
}

inline std::filesystem::path test_palettes_dir() {
  return std::filesystem::path(VELUNDA_TEST_DIR) / "fixtures" / "palettes";
}

inline std::shared_ptr<const ThreadCatalog> test_catalog() {
  return std::make_shared<ThreadCatalog>(std::vector<std::filesystem::path>{test_palettes_dir()});
}

inline ReportPageContext checkout_page_context() {
  ReportPageContext context;
  context.templates_dir = std::filesystem::path(VELUNDA_SOURCE_DIR) / "print" / "templates";
  context.date = "2026/01/02";
  return context;
}

inline std::filesystem::path checkout_resources_dir() {
  return std::filesystem::path(VELUNDA_SOURCE_DIR) / "print" / "resources";
}

// Occurrences of `needle` in `text`.
inline std::size_t count_of(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
  return count;
}

}  // namespace velunda::testing
