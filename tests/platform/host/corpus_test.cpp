// Every SVG file that Inkscape installs: loads (or fails with a syntax
// error), yields paths for all its shapes, and survives a write and re-read.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "host/document.hpp"

namespace velunda::host {
namespace {

// Root of the corpus. The test is skipped when it is not a directory.
const std::filesystem::path kCorpus = "/usr/share/inkscape";

// Attribute lists of the elements in walk order. Comparing these lists means that element order,
// attribute order and attribute values must all survive a round trip.
std::vector<std::vector<std::pair<std::string, std::string>>> attribute_lists(const Document& doc) {
  std::vector<std::vector<std::pair<std::string, std::string>>> out;
  for (Element e : doc.root().descendants(true)) out.push_back(e.attributes());
  return out;
}

TEST(Corpus, InkscapeFilesLoadParseAndRoundTrip) {
  if (!std::filesystem::is_directory(kCorpus)) GTEST_SKIP() << "Inkscape is not installed";
  std::size_t files = 0, malformed = 0, shapes = 0;
  std::vector<std::string> path_failures, round_trip_failures;
  // The whole tree is walked, and only regular files ending in .svg are counted.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kCorpus)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".svg") continue;
    ++files;
    std::unique_ptr<Document> doc;
    try {
      doc = Document::load_file(entry.path());
    } catch (const XmlSyntaxError& e) {
      ++malformed;
      EXPECT_FALSE(std::string(e.what()).empty());
      std::cout << "not well-formed: " << entry.path().string() << ": " << e.what() << "\n";
      continue;
    }
    // Each shape must parse its d attribute (for path elements), convert to a superpath and give a
    // bounding box. Any exception is collected with the file and the element id rather than
    // stopping the run.
    for (Element e : doc->root().descendants(true)) {
      if (!e.is_shape()) continue;
      ++shapes;
      try {
        if (e.is(Tag::Path)) Path::parse(e.get("d", ""));
        e.path().to_superpath();
        e.bounding_box();
      } catch (const std::exception& error) {
        path_failures.push_back(entry.path().string() + " #" + e.get("id", "?") + ": " + error.what());
      }
    }
    // The loaded document is serialised, re-read and compared attribute by attribute with the
    // original.
    const auto reloaded = Document::load_string(doc->to_string());
    if (attribute_lists(*reloaded) != attribute_lists(*doc))
      round_trip_failures.push_back(entry.path().string());
  }
  std::cout << files << " files, " << malformed << " not well-formed, " << shapes << " shapes\n";
  for (const auto& failure : path_failures) std::cout << "path failure: " << failure << "\n";
  // Requiring more than 100 files keeps a nearly empty directory from passing.
  EXPECT_GT(files, 100u);
  EXPECT_TRUE(path_failures.empty());
  EXPECT_TRUE(round_trip_failures.empty()) << round_trip_failures.front();
}

}  // namespace
}  // namespace velunda::host
