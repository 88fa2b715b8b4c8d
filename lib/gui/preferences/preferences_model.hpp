// The preferences' values, free of windows: the two stitch-plan lengths of
// the document (its metadata), their defaults for new documents and the
// stitch cache size (user settings), and emptying the stitch cache.
#pragma once

#include <functional>

#include "host/element.hpp"

namespace velunda {
class StitchCache;
class GlobalSettings;
}  // namespace velunda

namespace velunda::gui {

// The spinners' ranges.
inline constexpr double MAX_LENGTH_MM = 100.0;
inline constexpr int MAX_CACHE_SIZE_MB = 100;

struct PreferencesValues {
  double collapse_len_mm = 3.0;
  double min_stitch_len_mm = 0.1;
  double default_collapse_len_mm = 3.0;
  double default_min_stitch_len_mm = 0.1;
  int cache_size = 100;
};

// The stored values: the document's (any element of it) and the user's.
PreferencesValues read_preferences(host::Element document_node, const GlobalSettings& settings);
// Every value within its spinner's range; non-finite values become the
// lower end.
PreferencesValues clamp_preferences(PreferencesValues values);
// OK: the document's values into its metadata, the defaults and the cache
// size into the user settings; the cache gets the new size limit (entries
// beyond it are removed) and is emptied when its size is 0.
void store_preferences(const PreferencesValues& values, host::Element document_node, GlobalSettings& settings,
                       StitchCache& cache);
// Empties the cache, trying again while it is busy (about two seconds);
// false when it stayed busy.
bool clear_stitch_cache(StitchCache& cache);

}  // namespace velunda::gui
