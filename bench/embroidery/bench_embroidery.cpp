// Write and read back a 500,000-stitch design in every written format.
#include <benchmark/benchmark.h>

#include <cmath>

#include "embroidery/embroidery.hpp"

using namespace velunda::embroidery;

namespace {

// Built once on first use and shared by every write, read and encode benchmark.
const Pattern& big_pattern() {
    static const Pattern p = [] {
        Pattern p;
        for (int t = 0; t < 10; ++t) {
            Thread th;
            // Ten threads whose colours are multiples of 0x102030 kept to 24 bits.
            th.color = static_cast<std::uint32_t>(0x102030 * (t + 1)) & 0xFFFFFF;
            th.description = "thread " + std::to_string(t);
            p.add_thread(th);
        }
        // a satin-like zig-zag wandering over a 200 x 200 mm field
        const int n = 500000;
        for (int i = 0; i < n; ++i) {
            const double a = i * 0.001;
            // Alternating +20 and -20 around the slow sine curve makes the zig-zag.
            const double x = 800 * std::sin(a * 1.3) + ((i & 1) ? 20 : -20);
            const double y = 800 * std::cos(a * 0.7);
            // A colour change every 50,000 stitches except at the start: nine changes, which fit
            // the ten threads.
            if (i % 50000 == 0 && i > 0) p.add_command(Command::COLOR_CHANGE);
            // At i = 2500, 7500, ... a trim and a jump to the next point come before the stitch,
            // 100 times in all.
            if (i % 5000 == 2500) {
                p.add_command(Command::TRIM);
                p.add_stitch_absolute(Command::JUMP, x, y);
            }
            p.add_stitch_absolute(Command::STITCH, x, y);
        }
        p.add_command(Command::END);
        return p;
    }();
    return p;
}

void BM_Write(benchmark::State& state, const char* format) {
    const Pattern& p = big_pattern();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = write_bytes(p, format);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Read(benchmark::State& state, const char* format) {
    // The bytes are written once before the loop, so only reading is timed.
    const auto data = write_bytes(big_pattern(), format);
    for (auto _ : state) {
        Pattern p = read(data, format);
        benchmark::DoNotOptimize(p.stitches.data());
    }
}

// Times encode_for alone, registered for dst only.
void BM_Encode(benchmark::State& state, const char* format) {
    for (auto _ : state) {
        Pattern e = encode_for(big_pattern(), format);
        benchmark::DoNotOptimize(e.stitches.data());
    }
}

// Registers a write and a read benchmark for one format, named and selected by the same token.
#define FORMAT_BENCH(fmt)                                                          \
    BENCHMARK_CAPTURE(BM_Write, fmt, #fmt)->Unit(benchmark::kMillisecond);         \
    BENCHMARK_CAPTURE(BM_Read, fmt, #fmt)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_Encode, dst, "dst")->Unit(benchmark::kMillisecond);
FORMAT_BENCH(dst)
FORMAT_BENCH(tap)
FORMAT_BENCH(exp)
FORMAT_BENCH(jef)
FORMAT_BENCH(pes)
FORMAT_BENCH(pec)
FORMAT_BENCH(vp3)
FORMAT_BENCH(xxx)
FORMAT_BENCH(u01)
FORMAT_BENCH(tbf)
FORMAT_BENCH(csv)
FORMAT_BENCH(txt)
FORMAT_BENCH(json)

}  // namespace
