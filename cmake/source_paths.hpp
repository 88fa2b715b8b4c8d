// Where a test or benchmark executable finds the checkout it was built from.
// The values live in one generated source per executable, so that the
// compile lines of every other file are the same in every clone of the
// project (and the compiler cache serves them all).
#pragma once

namespace velunda_paths {
extern const char* const source_dir;
extern const char* const shared_dir;
extern const char* const binary_dir;
extern const char* const test_dir;
}  // namespace velunda_paths
