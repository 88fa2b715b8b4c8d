#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "allocator/allocator.hpp"

namespace {

using namespace velunda::allocator;

// Linking the object library must make jemalloc the process's malloc and
// apply our configuration; a build that silently falls back to the C
// library's allocator loses the huge pages large documents depend on.
TEST(Allocator, JemallocServesThisProcessWithHugePagesRequested) {
  ASSERT_TRUE(jemalloc_version().has_value());
  EXPECT_FALSE(jemalloc_version()->empty());
  EXPECT_EQ(huge_page_mode(), "always");
}

// Memory from C++ and C allocations of every size class can be freed and
// reused through the same allocator.
TEST(Allocator, AllocationsOfEverySizeRoundTrip) {
  for (std::size_t size : {std::size_t{1}, std::size_t{24}, std::size_t{4096}, std::size_t{3} << 20}) {
    auto bytes = std::make_unique<unsigned char[]>(size);
    std::memset(bytes.get(), 0xab, size);
    EXPECT_EQ(bytes[size - 1], 0xab);
    void* c = std::malloc(size);
    ASSERT_NE(c, nullptr);
    c = std::realloc(c, size * 2);
    ASSERT_NE(c, nullptr);
    std::free(c);
  }
}

}  // namespace
