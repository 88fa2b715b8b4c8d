// Loading, path parsing and writing of a document with 50,000 paths.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "host/document.hpp"
#include "host/path.hpp"

namespace {

using velunda::host::Document;
using velunda::host::Element;
using velunda::host::Path;
using velunda::host::Tag;

// 50000 paths in layers of 1000 make 50 layers.
constexpr int kPaths = 50000;

// A fixed-seed drawing: layers of paths mixing every command and curves.
const std::string& drawing() {
  // The text is built once per process. The fixed seed makes it identical on every run.
  static const std::string text = [] {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coord(0, 500);
    // Returns a random coordinate in [0, 500) cut to 7 characters. For example,
    // std::to_string(123.456789) gives "123.456789", which becomes "123.456".
    auto n = [&] { return std::to_string(coord(random)).substr(0, 7); };
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"500mm\" height=\"500mm\" "
        "viewBox=\"0 0 500 500\">\n";
    for (int i = 0; i < kPaths; ++i) {
      // Every 1000th path closes the previous layer (except before the first) and opens layer i /
      // 1000.
      if (i % 1000 == 0)
        svg += (i ? "</g>\n" : "") + std::string("<g inkscape:groupmode=\"layer\" id=\"layer") +
               std::to_string(i / 1000) + "\">\n";
      std::string d = "M " + n() + "," + n();
      // i % 4 cycles through four forms: absolute cubics with a smooth curve, a fixed relative
      // shape with quadratics and an arc, an absolute polyline, and relative cubics ending in an
      // absolute arc.
      switch (i % 4) {
        case 0:
          d += " C " + n() + "," + n() + " " + n() + "," + n() + " " + n() + "," + n() + " S " + n() + " " +
               n() + " " + n() + " " + n() + " Z";
          break;
        case 1:
          d += " l 10,5 h 20 v -7 q 5 5 10 0 t 10 0 a 5 5 0 0 1 10 10 z";
          break;
        case 2:
          d += " L " + n() + " " + n() + " " + n() + " " + n() + " " + n() + " " + n();
          break;
        default:
          d += " c 1,2 3,4 5,6 2,2 4,4 6,0 s 1 1 2 2 A 20 10 30 1 0 " + n() + " " + n();
          break;
      }
      svg +=
          "<path id=\"path" + std::to_string(i) + "\" style=\"fill:#ff0000;stroke:none\" d=\"" + d + "\"/>\n";
    }
    // Closes the last layer, which the loop leaves open.
    return svg + "</g>\n</svg>\n";
  }();
  return text;
}

void BM_Load(benchmark::State& state) {
  const std::string& text = drawing();
  for (auto _ : state) benchmark::DoNotOptimize(Document::load_string(text));
  // Setting the bytes processed to iterations times the text size makes the output report a
  // throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_ParseAllPaths(benchmark::State& state) {
  const auto doc = Document::load_string(drawing());
  std::vector<std::string> data;
  // The d strings are collected once, so the loop times only Path::parse. A path without d
  // contributes an empty string.
  for (Element e : doc->root().descendants())
    if (e.is(Tag::Path)) data.push_back(e.get("d", ""));
  for (auto _ : state) {
    std::size_t commands = 0;
    for (const std::string& d : data) commands += Path::parse(d).size();
    benchmark::DoNotOptimize(commands);
  }
}
BENCHMARK(BM_ParseAllPaths)->Unit(benchmark::kMillisecond);

// What an element reader does per path: find it, read d, build the cubic form.
void BM_ElementsToSuperPaths(benchmark::State& state) {
  const auto doc = Document::load_string(drawing());
  for (auto _ : state) {
    std::size_t nodes = 0;
    // Each iteration walks every descendant again, applies its composed transform and counts the
    // superpath nodes.
    for (Element e : doc->root().descendants())
      if (e.is(Tag::Path))
        for (const auto& sub : e.path().transformed(e.composed_transform()).to_superpath())
          nodes += sub.size();
    benchmark::DoNotOptimize(nodes);
  }
}
BENCHMARK(BM_ElementsToSuperPaths)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state) {
  const auto doc = Document::load_string(drawing());
  // The same unchanged document is serialised on every iteration.
  for (auto _ : state) benchmark::DoNotOptimize(doc->to_string());
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

void BM_LookupById(benchmark::State& state) {
  const auto doc = Document::load_string(drawing());
  int i = 0;
  // The ids cycle through path0 to path49999. Building each id string falls inside the timing.
  for (auto _ : state)
    benchmark::DoNotOptimize(doc->get_element_by_id("path" + std::to_string(i++ % kPaths)));
}
BENCHMARK(BM_LookupById);

}  // namespace
