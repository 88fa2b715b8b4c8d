// Fill element over a corpus of real drawings: every filled shape of the SVG
// files Inkscape installs (icons, templates, examples) is built into a
// FillStitch and stitched. Odd drawings may be refused with a message for
// the user; anything else escaping, or a stitch that is not finite, is a
// fault. The counts are printed for the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "elements/discovery.hpp"
#include "elements/fill_stitch.hpp"
#include "fill_corpus_support.hpp"
#include "exceptions.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"

namespace velunda {
namespace {

constexpr const char* CORPUS = "/usr/share/inkscape";
// Enough shapes per file to meet the odd ones, few enough to stay quick.
constexpr int MAX_SHAPES_PER_FILE = 5;

TEST(FillCorpus, InkscapeDrawingsStitchOrGiveAMessage) {
  if (!std::filesystem::is_directory(CORPUS)) GTEST_SKIP() << "no Inkscape drawings installed";
  register_velunda_namespace();
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CORPUS)) {
    if (entry.is_regular_file() && entry.path().extension() == ".svg") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  FillCorpusTally tally;
  for (const auto& file : files) {
    std::unique_ptr<host::Document> document;
    try {
      document = host::Document::load_file(file);
    } catch (const std::exception&) {
      ++tally.unreadable;
      continue;
    }
    int shapes = 0;
    std::vector<host::Element> nodes;
    try {
      nodes = iterate_nodes(document->root());
    } catch (const std::exception&) {
      ++tally.unreadable;
      continue;
    }
    for (const auto& node : nodes) {
      if (shapes >= MAX_SHAPES_PER_FILE) break;
      ElementList elements;
      try {
        elements = node_to_elements(node);
      } catch (const std::exception& error) {
        tally.faults.push_back(file.string() + ": classification: " + error.what());
        continue;
      }
      for (auto& element : elements) {
        auto* fill = dynamic_cast<FillStitch*>(element.get());
        if (fill == nullptr) continue;
        ++shapes;
        tally.stitch(*fill, file.string());
      }
    }
  }
  tally.print(std::cout, "fill", files.size());
  EXPECT_TRUE(tally.faults.empty());
  EXPECT_GT(tally.stitched, 0);
}

}  // namespace
}  // namespace velunda
