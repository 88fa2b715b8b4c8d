// break_apart over every closed filled path of the SVG files Inkscape
// installs: counts the paths that fail to stitch as they are (a validation
// error, a refusal, or no stitches) and how many of those stitch after
// being broken apart. A measurement rather than a check of its own (it
// stitches thousands of shapes): run it with
//   test_extensions --gtest_also_run_disabled_tests --gtest_filter='*BreakApartCorpus*'
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

#include "elements/fill_stitch.hpp"
#include "exceptions.hpp"
#include "extensions/break_apart.hpp"
#include "host/document.hpp"
#include "render_test_support.hpp"
#include "svg/tags.hpp"

namespace velunda {
namespace {

// Root of the recursive search for .svg files; when it is not a directory the test skips rather
// than fails.
constexpr const char* CORPUS = "/usr/share/inkscape";

// Whether every subpath of the path data is closed.
bool is_closed_path(host::Element node) {
  const host::Path path = node.path();
  if (path.empty()) return false;
  bool open = false;
  for (const host::Path& subpath : path.subpaths()) {
    // A subpath with no commands counts as open, and so does one whose last command's upper() is
    // not 'Z'. A single open subpath makes the whole path unclosed, so a closed outline with an
    // open tail is not a candidate.
    if (subpath.commands().empty() || subpath.commands().back().upper() != 'Z') open = true;
  }
  return !open;
}

// Why shapes failed, for the record.
std::map<std::string, int>& reasons() {
  // A function-local static, so the counts add up over every recorded call in the process and are
  // printed once after the whole corpus has run.
  static std::map<std::string, int> counts;
  return counts;
}

// Returns true only when validation finds no error and the stitch groups together hold at least
// one stitch. Only the original path is recorded, so the reasons list the paths' own failures and
// not their pieces'.
bool stitches(host::Element node, bool record = false) {
  FillStitch fill(node);
  try {
    auto errors = fill.validation_errors();
    if (!errors.empty()) {
      // Keyed by the name of the first error only, so a shape with several errors adds to a single
      // reason.
      if (record) ++reasons()["validation error: " + errors.front()->name()];
      return false;
    }
    std::size_t count = 0;
    // Sums the stitches over every group; a path that yields only empty groups counts as "no
    // stitches".
    for (const auto& group : fill.to_stitch_groups(nullptr, nullptr)) count += group.stitches.size();
    if (count == 0 && record) ++reasons()["no stitches"];
    return count > 0;
  } catch (const VelundaException& error) {
    std::string message = error.what();
    // Keeps the text after the first ": ", capped at 70 characters, so messages that differ only
    // before that separator share one reason. For example, "Fill: shape is invalid" becomes "shape
    // is invalid". With no ": " the message is kept from its start.
    auto colon = message.find(": ");
    if (record) ++reasons()[message.substr(colon == std::string::npos ? 0 : colon + 2, 70)];
    return false;
  }
}

// Only the two outline warnings count; any other validation warning leaves the path as fine.
bool warns_of_its_outline(host::Element node) {
  FillStitch fill(node);
  for (const auto& warning : fill.validation_warnings()) {
    if (dynamic_cast<const BorderCrossWarning*>(warning.get()) ||
        dynamic_cast<const UnconnectedWarning*>(warning.get())) {
      return true;
    }
  }
  return false;
}

TEST(BreakApartCorpus, DISABLED_PathsThatFailedToStitchNowStitch) {
  if (!std::filesystem::is_directory(CORPUS)) GTEST_SKIP() << "no Inkscape drawings installed";
  // Done before any file is loaded, so the program's attributes in the drawings are read with
  // their namespace.
  register_velunda_namespace();
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CORPUS)) {
    if (entry.is_regular_file() && entry.path().extension() == ".svg") files.push_back(entry.path());
  }
  // Sorting makes the order of files, and so of any printed fault, the same on every run.
  std::sort(files.begin(), files.end());

  int paths = 0, failed = 0, repaired = 0, warned = 0, warned_cleared = 0, unchanged = 0, faults = 0;
  // Held for the whole loop, so messages the stitching writes to stderr don't bury the summary on
  // stdout.
  render_test::CaptureStderr quiet;
  for (const auto& file : files) {
    std::unique_ptr<host::Document> document;
    try {
      document = host::Document::load_file(file);
    } catch (const std::exception&) {
      // A file that will not load is skipped without being counted, either as a path or as a
      // fault.
      continue;
    }
    // Candidates are collected before any is broken apart, so the document is not changed while
    // descendants() is still being walked.
    std::vector<host::Element> candidates;
    for (host::Element node : document->root().descendants()) {
      if (!node.is(host::Tag::Path) || !is_closed_path(node)) continue;
      // An unset fill counts as black, as in SVG; only an explicit "none" excludes the path.
      if (node.specified_style().get("fill", "black") == "none") continue;
      candidates.push_back(node);
    }
    for (host::Element node : candidates) {
      ++paths;
      bool ok = false, warning = false;
      try {
        // An exception that escapes stitches() (anything that is not a VelundaException) counts as
        // a fault, and the path goes no further.
        ok = stitches(node, true);
        warning = warns_of_its_outline(node);
      } catch (const std::exception&) {
        ++faults;
        continue;
      }
      // A path that stitches and has no outline warning needs no repair and is left out of every
      // count after paths.
      if (ok && !warning) continue;
      // A path can count as both failed and warned. The two counts are kept apart, so later each
      // one is judged by its own condition.
      failed += !ok;
      warned += warning;
      std::vector<host::Element> pieces;
      try {
        pieces = BreakApart::break_apart_node(node, true);
      } catch (const std::exception& error) {
        ++faults;
        std::cout << "  fault: " << file.string() << ": " << error.what() << "\n";
        continue;
      }
      // An empty result counts as unchanged and not as a fault, and it adds nothing to repaired.
      if (pieces.empty()) {
        ++unchanged;
        continue;
      }
      bool all_stitch = true, any_warning = false;
      for (host::Element piece : pieces) {
        // Called without record, so the pieces' failures stay out of reasons().
        all_stitch = all_stitch && stitches(piece);
        any_warning = any_warning || warns_of_its_outline(piece);
      }
      // Repaired only when the original failed and every piece stitches. Cleared needs every piece
      // to stitch and none of them to warn.
      repaired += !ok && all_stitch;
      warned_cleared += warning && !any_warning && all_stitch;
    }
  }
  std::cout << "break_apart corpus: " << files.size() << " files, " << paths << " closed filled paths; " << failed
            << " failed to stitch, " << repaired << " of them stitch after break_apart; " << warned
            << " warned of a crossing or unconnected border, " << warned_cleared
            << " of them stitch without that warning after break_apart; " << unchanged
            << " left unchanged by break_apart; " << faults << " faults\n";
  for (const auto& [reason, count] : reasons()) std::cout << "  " << count << " x " << reason << "\n";
  // Faults are the only thing asserted; the other counts are a measurement and are only printed.
  EXPECT_EQ(faults, 0);
}

}  // namespace
}  // namespace velunda
