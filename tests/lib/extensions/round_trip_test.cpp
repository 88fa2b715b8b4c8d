// Opening a real machine file and saving it again in the same format: every
// stitch, trim, stop and colour comes back, within the format's rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "embroidery/embroidery.hpp"
#include "export_test_support.hpp"
#include "extensions/input.hpp"
#include "extensions/output.hpp"
#include "output.hpp"

namespace velunda {
namespace {

using embroidery::Command;
using testing::fs::path;
using testing::run_in_process;
using testing::RunResult;

// What a machine sews: its needle penetrations in order, relative to the
// first one, and what happens between two of them: a trim, a stop or a new
// thread. A thread change to the same colour is a stop (that is how files
// without a stop code write one); jumps are only how the frame gets there.
struct Sewing {
  std::vector<std::pair<long, long>> stitches;
  // Index of the stitch that follows the event -> events ("trim", "stop",
  // "colour #rrggbb").
  std::map<std::size_t, std::vector<std::string>> events;
};

Sewing sewing_of(const embroidery::Pattern& pattern) {
  Sewing sewing;
  std::optional<std::pair<double, double>> first;
  std::optional<std::uint32_t> colour;
  auto event = [&](const std::string& what) {
    if (sewing.stitches.empty()) return;  // nothing sewn yet: nothing to cut or stop
    std::vector<std::string>& at = sewing.events[sewing.stitches.size()];
    if (std::find(at.begin(), at.end(), what) == at.end()) at.push_back(what);
  };
  for (const embroidery::ColorBlock& block : pattern.color_blocks()) {
    bool started = false;
    for (const embroidery::Stitch& record : block.stitches) {
      if (record.command == Command::STITCH) {
        if (!started) {
          if (colour) event(*colour == block.thread.color ? "stop" : "colour " + block.thread.hex_color());
          colour = block.thread.color;
          started = true;
        }
        if (!first) first = {record.x, record.y};
        sewing.stitches.emplace_back(std::lround(record.x - first->first), std::lround(record.y - first->second));
      } else if (started && record.command == Command::TRIM) {
        event("trim");
      } else if (started && record.command == Command::STOP) {
        event("stop");
      }
    }
  }
  // Machines cut the thread at a change of thread; whether the file says so
  // as well is the format's habit (PEC does not).
  for (auto& [index, events] : sewing.events) {
    const bool new_thread = std::any_of(events.begin(), events.end(),
                                        [](const std::string& e) { return e.starts_with("colour"); });
    if (new_thread) std::erase(events, "trim");
  }
  // A stop after the last stitch is not kept when a file is opened.
  if (auto last = sewing.events.find(sewing.stitches.size()); last != sewing.events.end()) {
    std::erase(last->second, "stop");
    if (last->second.empty()) sewing.events.erase(last);
  }
  return sewing;
}

std::string describe(const std::vector<std::string>& events) {
  std::string text;
  for (const std::string& e : events) text += (text.empty() ? "" : ", ") + e;
  return text;
}

// The machine file `file` opened as a drawing and saved as `extension`.
std::optional<embroidery::Pattern> reopen_and_save(const path& file, const std::string& extension,
                                                   const path& directory) {
  Input input;
  RunResult opened = run_in_process(input, {file.string()});
  EXPECT_EQ(opened.status, 0) << file << ": " << opened.err;
  if (opened.status != 0) return std::nullopt;
  const path drawing = directory / (file.stem().string() + ".svg");
  std::ofstream(drawing, std::ios::binary) << opened.out;

  Output output;
  RunResult saved = run_in_process(output, {"--format=" + extension, drawing.string()});
  EXPECT_EQ(saved.status, 0) << file << ": " << saved.err;
  if (saved.status != 0) return std::nullopt;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(saved.out.data());
  return embroidery::read(std::span<const std::uint8_t>(bytes, saved.out.size()), extension);
}

TEST(RoundTrip, EveryWrittenSampleKeepsItsStitchesTrimsStopsAndColours) {
  const path samples = path(VELUNDA_SHARED_DIR) / "samples";
  if (!testing::fs::is_directory(samples)) GTEST_SKIP() << "no samples";
  TemporaryDirectory directory("velunda-round-trip-");
  int checked = 0;
  for (const auto& entry : testing::fs::directory_iterator(samples)) {
    const std::string name = entry.path().filename().string();
    const std::string extension = embroidery::extension_of(name);
    std::optional<embroidery::FormatInfo> format = embroidery::find_format(extension);
    if (!format || !format->reader || !format->writer || format->category == "color") continue;
    SCOPED_TRACE(name);
    const Sewing original = sewing_of(embroidery::read(entry.path().string()));
    std::optional<embroidery::Pattern> saved = reopen_and_save(entry.path(), extension, directory.path());
    if (!saved) continue;
    const Sewing again = sewing_of(*saved);
    ++checked;

    // The same needle penetrations, each exactly where it was. The text
    // format keeps fractions of a step, which writing rounds.
    const long tolerance = extension == "csv" ? 1 : 0;
    EXPECT_EQ(again.stitches.size(), original.stitches.size());
    for (std::size_t i = 0; i < std::min(original.stitches.size(), again.stitches.size()); ++i) {
      const bool same = std::abs(again.stitches[i].first - original.stitches[i].first) <= tolerance &&
                        std::abs(again.stitches[i].second - original.stitches[i].second) <= tolerance;
      if (same) continue;
      ADD_FAILURE() << "stitch " << i << " moved from (" << original.stitches[i].first << ", "
                    << original.stitches[i].second << ") to (" << again.stitches[i].first << ", "
                    << again.stitches[i].second << ")";
      break;
    }
    // Every trim, stop and thread change where it was. Saving may add trims
    // (before a thread change, before a move in formats that need one), but
    // no stops or thread changes.
    for (const auto& [index, events] : original.events) {
      auto found = again.events.find(index);
      for (const std::string& e : events) {
        const bool kept = found != again.events.end() &&
                          std::find(found->second.begin(), found->second.end(), e) != found->second.end();
        EXPECT_TRUE(kept) << e << " before stitch " << index << " is lost; saved: "
                          << (found == again.events.end() ? "" : describe(found->second));
      }
    }
    for (const auto& [index, events] : again.events) {
      auto found = original.events.find(index);
      for (const std::string& e : events) {
        if (e == "trim") continue;
        const bool known = found != original.events.end() &&
                           std::find(found->second.begin(), found->second.end(), e) != found->second.end();
        EXPECT_TRUE(known) << e << " before stitch " << index << " is new";
      }
    }
  }
  EXPECT_GT(checked, 10);
}

}  // namespace
}  // namespace velunda
