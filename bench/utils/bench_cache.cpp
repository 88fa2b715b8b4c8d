// The stitch cache as an export uses it: for each element a lookup that
// misses, then the stitches stored under the element's key and under its
// plain key (values of a few kilobytes); then the same export again, where
// every lookup hits. Reports the time per element of each pass.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "utils/cache.hpp"

namespace {

namespace fs = std::filesystem;

std::string value_for(int element, std::mt19937& random) {
  std::uniform_int_distribution<int> size(600, 4000);
  std::string value(static_cast<std::size_t>(size(random)), '\0');
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>((element * 31 + i * 7) & 0xff);
  return value;
}

struct ScratchStore {
  fs::path dir = fs::temp_directory_path() / ("velunda-bench-cache-" + std::to_string(::getpid()));
  ScratchStore() { fs::create_directories(dir); }
  ~ScratchStore() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

void export_pass(velunda::StitchCache& cache, int elements, int run, bool expect_hits, benchmark::State& state) {
  std::mt19937 random(20261215);
  for (int element = 0; element < elements; ++element) {
    const std::string key = "run" + std::to_string(run) + "-element" + std::to_string(element);
    const std::string plain = key + "-plain";
    auto found = cache.get(key);
    if (expect_hits) {
      if (!found) state.SkipWithError("a stored element was not found");
      continue;
    }
    const std::string value = value_for(element, random);
    cache.set(key, value);
    if (!cache.contains(plain)) cache.set(plain, value);
  }
}

void BM_ColdExport(benchmark::State& state) {
  const int elements = static_cast<int>(state.range(0));
  ScratchStore store;
  int run = 0;
  for (auto _ : state) {
    velunda::StitchCache cache(store.dir, 100ull * 1024 * 1024);
    export_pass(cache, elements, ++run, false, state);
    cache.close();
  }
  state.SetItemsProcessed(state.iterations() * elements);
}

void BM_WarmExport(benchmark::State& state) {
  const int elements = static_cast<int>(state.range(0));
  ScratchStore store;
  {
    velunda::StitchCache cache(store.dir, 100ull * 1024 * 1024);
    export_pass(cache, elements, 0, false, state);
  }
  for (auto _ : state) {
    velunda::StitchCache cache(store.dir, 100ull * 1024 * 1024);
    export_pass(cache, elements, 0, true, state);
    cache.close();
  }
  state.SetItemsProcessed(state.iterations() * elements);
}

// Opening a store that holds the stitches of 10,000 elements (about 45 MB)
// and closing it again, as every command run does.
void BM_OpenFullStore(benchmark::State& state) {
  ScratchStore store;
  {
    velunda::StitchCache cache(store.dir, 100ull * 1024 * 1024);
    export_pass(cache, 10000, 0, false, state);
  }
  for (auto _ : state) {
    velunda::StitchCache cache(store.dir, 100ull * 1024 * 1024);
    if (!cache.contains("run0-element0")) state.SkipWithError("the store lost its entries");
    cache.close();
  }
}

BENCHMARK(BM_OpenFullStore)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColdExport)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WarmExport)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
