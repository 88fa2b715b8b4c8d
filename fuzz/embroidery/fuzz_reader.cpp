// libFuzzer entry: feeds the input to every reader of one format family
// (VELUNDA_FUZZ_FORMATS, comma separated). Only the library's own errors
// are expected; anything else escapes and is reported as a crash.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "embroidery/embroidery.hpp"

namespace {
std::vector<std::string> formats() {
    std::vector<std::string> out;
    std::string list = VELUNDA_FUZZ_FORMATS;
    std::size_t p = 0;
    while (p <= list.size()) {
        auto c = list.find(',', p);
        out.push_back(list.substr(p, c == std::string::npos ? std::string::npos : c - p));
        if (c == std::string::npos) break;
        p = c + 1;
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto families = formats();
    for (const auto& f : families) {
        try {
            auto p = velunda::embroidery::read(std::span<const std::uint8_t>(data, size), f);
            (void)p.bounds();
            (void)p.color_blocks();
        } catch (const velunda::embroidery::EmbroideryError&) {
        }
    }
    return 0;
}
