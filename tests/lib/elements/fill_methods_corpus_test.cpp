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

  int stitched = 0, empty = 0, refused = 0, unreadable = 0;
  std::vector<std::string> faults;
  std::map<std::string, int> messages;
  double slowest = 0;
  std::string slowest_file;
  for (const auto& file : files) {
    std::unique_ptr<host::Document> document;
    std::vector<host::Element> nodes;
    try {
      document = host::Document::load_file(file);
      nodes = iterate_nodes(document->root());
    } catch (const std::exception&) {
      ++unreadable;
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
    try {
      fill.validate();
      bool any = false;
      for (const auto& group : fill.to_stitch_groups(nullptr, nullptr)) {
        for (const auto& stitch : group.stitches) {
          any = true;
          if (!std::isfinite(stitch.x) || !std::isfinite(stitch.y)) {
            faults.push_back(file.string() + ": non-finite stitch");
          }
        }
      }
      any ? ++stitched : ++empty;
    } catch (const VelundaException& error) {
      ++refused;
      std::string message = error.what();
      auto colon = message.find(": ");
      messages[message.substr(colon == std::string::npos ? 0 : colon + 2, 80)]++;
    } catch (const std::exception& error) {
      faults.push_back(file.string() + ": " + error.what());
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (seconds > slowest) {
      slowest = seconds;
      slowest_file = file.string();
    }
  }
  std::cout << method << " corpus: " << files.size() << " files, " << stitched << " shapes stitched, " << empty
            << " without stitches, " << refused << " refused with a message, " << unreadable
            << " files unreadable, " << faults.size() << " faults; slowest " << slowest << " s (" << slowest_file
            << ")\n";
  for (const auto& [message, count] : messages) std::cout << "  " << count << " x " << message << "\n";
  for (const auto& fault : faults) std::cout << "  fault: " << fault << "\n";
  EXPECT_TRUE(faults.empty());
  EXPECT_GT(stitched, 0);
}

INSTANTIATE_TEST_SUITE_P(Methods, FillMethodCorpus,
                         ::testing::Values("contour_fill", "guided_fill", "meander_fill", "circular_fill",
                                           "linear_gradient_fill"));

}  // namespace
}  // namespace velunda
