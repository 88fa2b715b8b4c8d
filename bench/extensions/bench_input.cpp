// Opening a machine file as an SVG drawing (the input command) for designs
// of 12,500 to 500,000 stitches, as PES and as DST (which marks its trims
// with runs of jumps): the time per stitch must stay flat, and half a
// million stitches open in under a second in either format.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "embroidery/embroidery.hpp"
#include "extensions/input.hpp"
#include "output.hpp"

namespace {

namespace fs = std::filesystem;
using velunda::embroidery::Command;

// A design the way digitizing software writes it: 200-stitch runs of short
// satin-like zig-zags, a trim and a jump between runs, a colour change every
// 5,000 stitches.
const char* const FORMATS[] = {"pes", "dst"};

fs::path write_design(const fs::path& directory, int stitches, const std::string& format) {
  velunda::embroidery::Pattern pattern;
  for (int t = 0; t < 10; ++t) pattern.add_thread(velunda::embroidery::default_thread(static_cast<std::size_t>(t)));
  for (int i = 0; i < stitches; ++i) {
    const double a = i * 0.002;
    const double x = 900 * std::sin(a * 1.3) + ((i & 1) ? 15 : -15);
    const double y = 900 * std::cos(a * 0.7);
    if (i > 0 && i % 5000 == 0) pattern.add_command(Command::COLOR_CHANGE);
    if (i % 200 == 100) {
      pattern.add_command(Command::TRIM);
      pattern.add_stitch_absolute(Command::JUMP, x, y);
    }
    pattern.add_stitch_absolute(Command::STITCH, x, y);
  }
  pattern.add_command(Command::END);
  const fs::path file = directory / ("design-" + std::to_string(stitches) + "." + format);
  velunda::embroidery::write(pattern, file.string());
  return file;
}

void BM_InputCommand(benchmark::State& state) {
  velunda::TemporaryDirectory directory("velunda-bench-input-");
  const int stitches = static_cast<int>(state.range(0));
  const std::string format = FORMATS[state.range(1)];
  state.SetLabel(format);
  const fs::path file = write_design(directory.path(), stitches, format);
  std::size_t bytes = 0;
  for (auto _ : state) {
    velunda::Input input;
    std::ostringstream out;
    input.run({file.string()}, out);
    bytes = out.str().size();
  }
  state.counters["stitches"] = stitches;
  state.counters["svg_bytes"] = static_cast<double>(bytes);
  state.counters["time_per_stitch"] = benchmark::Counter(
      static_cast<double>(stitches), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(stitches);
}

BENCHMARK(BM_InputCommand)
    ->ArgsProduct({{12500, 25000, 50000, 100000, 200000, 500000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
