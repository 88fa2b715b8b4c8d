// Every font shipped in fonts/ sets the pangram at its smallest and largest
// scale without a validation error, and the stitched result exports to DST
// and reads back.
#include <gtest/gtest.h>

#include <filesystem>

#include "output.hpp"
#include "elements/discovery.hpp"
#include "embroidery/embroidery.hpp"
#include "lettering_test_support.hpp"
#include "stitch_plan/stitch_plan.hpp"

namespace velunda::lettering {
namespace {

namespace fs = std::filesystem;

constexpr const char* PANGRAM = "The quick brown fox jumps over the lazy dog 0123456789";

std::vector<fs::path> our_fonts() {
  std::vector<fs::path> fonts;
  for (const auto& entry : fs::directory_iterator(fs::path(VELUNDA_SOURCE_DIR) / "fonts")) {
    if (entry.is_directory()) fonts.push_back(entry.path());
  }
  std::sort(fonts.begin(), fonts.end());
  return fonts;
}

TEST(OurFonts, AtLeastSixFontsWithDescriptionLicenceAndPreview) {
  const auto fonts = our_fonts();
  EXPECT_GE(fonts.size(), 6u);
  for (const fs::path& path : fonts) {
    Font font(path);
    EXPECT_FALSE(font.name().empty()) << path;
    EXPECT_GT(font.size(), 0) << path;
    EXPECT_LT(font.min_scale(), font.max_scale()) << path;
    EXPECT_TRUE(font.license()) << path;
    EXPECT_TRUE(font.preview_image()) << path;
    EXPECT_NO_THROW(font.has_variants()) << path;
  }
}

TEST(OurFonts, PangramAtTwoSizesStitchesWithoutValidationErrorsAndExportsToDst) {
  testing::TempDir dir;
  for (const fs::path& path : our_fonts()) {
    Font font(path);
    for (const double scale : {font.min_scale(), font.max_scale()}) {
      SCOPED_TRACE(path.filename().string() + " at scale " + std::to_string(scale));
      auto document = host::Document::create();
      register_velunda_namespace();
      host::Element group = document->root().add_child("svg:g");
      font.render_text(PANGRAM, group);
      group.set_transform(host::Transform::scale(scale));
      EXPECT_EQ(testing::marked(group, "glyph").size(), 45u);

      ElementList elements = nodes_to_elements(iterate_nodes(document->root()));
      ASSERT_FALSE(elements.empty());
      std::vector<StitchGroup> groups;
      const StitchGroup* last = nullptr;
      for (std::size_t i = 0; i < elements.size(); ++i) {
        for (const auto& message : elements[i]->validation_errors()) {
          ADD_FAILURE() << elements[i]->id() << ": " << message->name();
        }
        const EmbroideryElement* next = i + 1 < elements.size() ? elements[i + 1].get() : nullptr;
        for (StitchGroup& g : elements[i]->embroider(last, next)) groups.push_back(std::move(g));
        if (!groups.empty()) last = &groups.back();
      }
      const StitchPlan plan = stitch_groups_to_stitch_plan(groups, 3.0, 0.1);
      const fs::path file = dir.path() / (path.filename().string() + ".dst");
      write_embroidery_file(file, plan, document->root());
      const embroidery::Pattern pattern = embroidery::read(file.string());
      EXPECT_GT(pattern.stitches.size(), 500u);
    }
  }
}

}  // namespace
}  // namespace velunda::lettering
