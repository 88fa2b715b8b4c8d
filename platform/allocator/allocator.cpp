#include "allocator/allocator.hpp"

#include <jemalloc/jemalloc.h>

// Read by jemalloc at start-up (before main). "thp:always" marks the arenas'
// memory MADV_HUGEPAGE, which the kernel honours in its default madvise
// mode; where huge pages are off it changes nothing. Metadata follows the
// arenas once they use huge pages.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:auto";
}

namespace velunda::allocator {

namespace {

std::optional<std::string> read_string(const char* name) {
  const char* value = nullptr;
  std::size_t size = sizeof(value);
  if (mallctl(name, &value, &size, nullptr, 0) != 0 || value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> jemalloc_version() { return read_string("version"); }

std::optional<std::string> huge_page_mode() { return read_string("opt.thp"); }

}  // namespace velunda::allocator
