// Every fill method over the corpus of real drawings that Inkscape installs:
// the first filled shape of each SVG file is sewn with the method. Odd
// drawings may be refused with a message for the user; anything else
// escaping, or a stitch that is not finite, is a fault. The counts are
// printed for the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

class FillMethodCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(FillMethodCorpus, InkscapeDrawingsStitchOrGiveAMessage) {
  if (!std::filesystem::is_directory(CORPUS)) GTEST_SKIP() << "no Inkscape drawings installed";
  const std::string method = GetParam();
  register_velunda_namespace();
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CORPUS)) {
    if (entry.is_regular_file() && entry.path().extension() == ".svg") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  FillCorpusTally tally;
  double slowest = 0;
  std::string slowest_file;
  for (const auto& file : files) {
    std::unique_ptr<host::Document> document;
    std::vector<host::Element> nodes;
    try {
      document = host::Document::load_file(file);
      nodes = iterate_nodes(document->root());
    } catch (const std::exception&) {
      ++tally.unreadable;
      continue;
    }
    std::optional<host::Element> first;
    for (const auto& node : nodes) {
      try {
        for (auto& element : node_to_elements(node)) {
          if (dynamic_cast<FillStitch*>(element.get()) != nullptr) first = node;
        }
      } catch (const std::exception&) {
        continue;
      }
      if (first) break;
    }
    if (!first) continue;
    first->set("velunda:fill_method", method);
    // Underlay is auto-fill, which the fill corpus test covers.
    first->set("velunda:fill_underlay", "false");
    FillStitch fill(*first);
    auto begin = std::chrono::steady_clock::now();
    tally.stitch(fill, file.string());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (seconds > slowest) {
      slowest = seconds;
      slowest_file = file.string();
    }
  }
  tally.print(std::cout, method, files.size(), "; slowest " + std::to_string(slowest) + " s (" + slowest_file + ")");
  EXPECT_TRUE(tally.faults.empty());
  EXPECT_GT(tally.stitched, 0);
}

INSTANTIATE_TEST_SUITE_P(Methods, FillMethodCorpus,
                         ::testing::Values("contour_fill", "guided_fill", "meander_fill", "circular_fill",
                                           "linear_gradient_fill"));

}  // namespace
}  // namespace velunda
