// The process's memory allocator: jemalloc, asked to back its memory with
// transparent huge pages where the system allows them (madvise mode).
//
// Large designs build documents of millions of small XML nodes (a density
// map of 100,000 stitches holds some 160 MB of them). With 4 KiB pages most
// of that time went into page faults and TLB misses; with 2 MiB pages the
// same work takes a third of the time. Programs link the object library
// `velunda_allocator`; its `malloc_conf` is read by jemalloc before the
// first allocation.
#pragma once

#include <optional>
#include <string>

namespace velunda::allocator {

// The allocator's version, or nothing when jemalloc is not the process's
// allocator (a program that was not linked with it).
std::optional<std::string> jemalloc_version();

// The transparent huge page mode jemalloc runs with ("always",
// "never", "default"), or nothing without jemalloc.
std::optional<std::string> huge_page_mode();

}  // namespace velunda::allocator
