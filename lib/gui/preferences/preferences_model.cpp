/*
 * Reads, clamps and stores the preferences. The document's two lengths live in its metadata and
 * fall back to the user's defaults. The defaults and the cache size live in the global settings.
 * Storing also resizes the stitch cache and empties it when the size is 0.
 */
#include "gui/preferences/preferences_model.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "metadata.hpp"
#include "utils/cache.hpp"
#include "utils/settings.hpp"

namespace velunda::gui {

namespace {

double clamp_length(double value) {
  // Both NaN and infinities become 0. Finite values are held to 0 to MAX_LENGTH_MM, so -1 becomes
  // 0 and 150 becomes 100.
  if (!std::isfinite(value)) return 0.0;
  return std::clamp(value, 0.0, MAX_LENGTH_MM);
}

}  // namespace

PreferencesValues read_preferences(host::Element document_node, const GlobalSettings& settings) {
  PreferencesValues values;
  values.default_collapse_len_mm = settings.get<double>("default_collapse_len_mm", 3.0);
  values.default_min_stitch_len_mm = settings.get<double>("default_min_stitch_len_mm", 0.1);
  // The setting is read as a double and rounded, so a stored 99.6 becomes 100.
  values.cache_size = static_cast<int>(std::lround(settings.get<double>("cache_size", 100.0)));
  VelundaMetadata metadata(document_node);
  // A document without its own value takes the user's default read just above, which is why the
  // defaults are read first.
  values.collapse_len_mm = metadata.get<double>("collapse_len_mm", values.default_collapse_len_mm);
  values.min_stitch_len_mm = metadata.get<double>("min_stitch_len_mm", values.default_min_stitch_len_mm);
  return clamp_preferences(values);
}

PreferencesValues clamp_preferences(PreferencesValues values) {
  values.collapse_len_mm = clamp_length(values.collapse_len_mm);
  values.min_stitch_len_mm = clamp_length(values.min_stitch_len_mm);
  values.default_collapse_len_mm = clamp_length(values.default_collapse_len_mm);
  values.default_min_stitch_len_mm = clamp_length(values.default_min_stitch_len_mm);
  values.cache_size = std::clamp(values.cache_size, 0, MAX_CACHE_SIZE_MB);
  return values;
}

void store_preferences(const PreferencesValues& given, host::Element document_node, GlobalSettings& settings,
                       StitchCache& cache) {
  const PreferencesValues values = clamp_preferences(given);
  VelundaMetadata metadata(document_node);
  metadata.set("collapse_len_mm", values.collapse_len_mm);
  metadata.set("min_stitch_len_mm", values.min_stitch_len_mm);
  settings.set("default_collapse_len_mm", values.default_collapse_len_mm);
  settings.set("default_min_stitch_len_mm", values.default_min_stitch_len_mm);
  settings.set("cache_size", values.cache_size);
  // Megabytes to bytes: 100 gives 100 × 1024 × 1024 = 104857600.
  cache.set_size_limit(static_cast<std::uint64_t>(values.cache_size) * 1024 * 1024);
  if (values.cache_size == 0) clear_stitch_cache(cache);
}

bool clear_stitch_cache(StitchCache& cache) {
  // At most 40 attempts 50 ms apart, about two seconds, while clear() reports failure.
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (cache.clear()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace velunda::gui
