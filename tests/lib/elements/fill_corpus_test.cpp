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

  int stitched = 0, empty = 0, refused = 0, unreadable = 0;
  std::vector<std::string> faults;
  std::map<std::string, int> messages;
  for (const auto& file : files) {
    std::unique_ptr<host::Document> document;
    try {
      document = host::Document::load_file(file);
    } catch (const std::exception&) {
      ++unreadable;
      continue;
    }
    int shapes = 0;
    std::vector<host::Element> nodes;
    try {
      nodes = iterate_nodes(document->root());
    } catch (const std::exception&) {
      ++unreadable;
      continue;
    }
    for (const auto& node : nodes) {
      if (shapes >= MAX_SHAPES_PER_FILE) break;
      ElementList elements;
      try {
        elements = node_to_elements(node);
      } catch (const std::exception& error) {
        faults.push_back(file.string() + ": classification: " + error.what());
        continue;
      }
      for (auto& element : elements) {
        auto* fill = dynamic_cast<FillStitch*>(element.get());
        if (fill == nullptr) continue;
        ++shapes;
        try {
          // The pipeline without the stitch cache, which lives in the user's directory.
          fill->validate();
          auto groups = fill->to_stitch_groups(nullptr, nullptr);
          bool any = false;
          for (const auto& group : groups) {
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
      }
    }
  }
  std::cout << "fill corpus: " << files.size() << " files, " << stitched << " shapes stitched, " << empty
            << " without stitches, " << refused << " refused with a message, " << unreadable
            << " files unreadable, " << faults.size() << " faults\n";
  for (const auto& [message, count] : messages) std::cout << "  " << count << " x " << message << "\n";
  for (const auto& fault : faults) std::cout << "  fault: " << fault << "\n";
  EXPECT_TRUE(faults.empty());
  EXPECT_GT(stitched, 0);
}

}  // namespace
}  // namespace velunda
