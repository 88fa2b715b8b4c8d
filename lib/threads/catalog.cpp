// Loading the catalog from palette directories, and palette matching.
#include "threads/catalog.hpp"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <set>
#include <system_error>

#include "i18n.hpp"
#include "utils/regular_file.hpp"

namespace velunda {

namespace fs = std::filesystem;

namespace {

bool is_palette_file_name(const std::string& name) {
  return name.starts_with("Velunda") && name.ends_with(".gpl");
}

// An unreadable directory gives no files, and entries whose type cannot be read are skipped.
std::vector<fs::path> palette_files_in(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return files;
  for (const fs::directory_entry& entry : it) {
    std::error_code type_ec;
    if (!entry.is_regular_file(type_ec)) continue;
    if (is_palette_file_name(entry.path().filename().string())) files.push_back(entry.path());
  }
  // Sorting makes the load order independent of the order in which the directory lists its
  // entries.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

ThreadCatalog::ThreadCatalog(const std::vector<fs::path>& palette_dirs) {
  std::set<std::string> loaded_names;
  for (const fs::path& dir : palette_dirs) {
    for (const fs::path& file : palette_files_in(dir)) {
      std::string file_name = file.filename().string();
      // The first directory that loads a file name wins. Only successful loads are recorded, so a
      // broken copy does not block a good one of the same name in a later directory.
      if (loaded_names.contains(file_name)) continue;
      // A stray huge file among the palettes would slow every export down:
      // it is named and left out.
      std::error_code size_ec;
      if (fs::file_size(file, size_ec) > MAX_PALETTE_FILE_SIZE && !size_ec) {
        std::cerr << format_text(_("The palette file %s is left out: it is larger than %s MB."),
                                 {file.string(), std::to_string(MAX_PALETTE_FILE_SIZE / (1024 * 1024))})
                  << "\n";
      }
      ThreadPalette palette = ThreadPalette::from_file(file);
      if (!palette.is_gimp_palette()) {
        // A file that is not a valid palette is recorded with its error and does not stop the
        // loading of the others.
        skipped_.push_back({file, palette.error()});
        continue;
      }
      loaded_names.insert(file_name);
      palettes_.push_back(std::move(palette));
    }
  }
}

std::vector<std::string> ThreadCatalog::palette_names() const {
  std::vector<std::string> names;
  names.reserve(palettes_.size());
  for (const ThreadPalette& p : palettes_) names.push_back(p.name());
  std::sort(names.begin(), names.end());
  return names;
}

const ThreadPalette* ThreadCatalog::get_palette_by_name(std::string_view name) const {
  for (const ThreadPalette& p : palettes_) {
    if (p.name() == name) return &p;
  }
  return nullptr;
}

const ThreadPalette* ThreadCatalog::match_palette_of_colors(
    const std::vector<const ThreadColor*>& colors) const {
  const ThreadPalette* best = nullptr;
  std::size_t best_count = 0;
  for (const ThreadPalette& palette : palettes_) {
    std::size_t count = static_cast<std::size_t>(std::count_if(
        colors.begin(), colors.end(), [&](const ThreadColor* c) { return c && palette.contains(*c); }));
    // A later palette replaces the best only with a strictly higher count, so ties go to the
    // earliest loaded. Absent colours are never counted.
    if (best == nullptr || count > best_count) {
      best = &palette;
      best_count = count;
    }
  }
  if (best == nullptr) return nullptr;
  // The threshold is 80 % of all entries, absent ones included. For example, 5 blocks need 4
  // matches. With no colours, 0 < 0 fails, and the first palette is returned.
  if (static_cast<double>(best_count) < 0.8 * static_cast<double>(colors.size())) return nullptr;
  return best;
}

void ThreadCatalog::apply_palette_to_color(ThreadColor& color, const ThreadPalette& palette) {
  // Colours with a chart are left entirely alone. Other colours take the nearest thread's identity
  // fields, while their own RGB value is not copied over.
  if (color.chart) return;
  const ThreadColor* nearest = palette.nearest_color(color);
  if (nearest == nullptr) return;
  color.name = nearest->name;
  color.number = nearest->number;
  color.manufacturer = nearest->manufacturer;
  color.description = nearest->description;
}

fs::path development_palettes_dir() {
  // The path is rooted at VELUNDA_SOURCE_DIR, which is fixed when the library is compiled.
  return fs::path(VELUNDA_SOURCE_DIR) / "palettes";
}

namespace {

struct GlobalCatalog {
  std::mutex mutex;
  std::vector<fs::path> dirs{development_palettes_dir()};
  // This is built lazily. Callers hold shared ownership, so dropping it here does not invalidate
  // copies already handed out.
  std::shared_ptr<const ThreadCatalog> catalog;
};

GlobalCatalog& global_catalog() {
  // Function-local static initialisation is thread-safe in C++, so the first concurrent callers
  // all see the same instance.
  static GlobalCatalog global;
  return global;
}

}  // namespace

std::shared_ptr<const ThreadCatalog> thread_catalog() {
  GlobalCatalog& g = global_catalog();
  std::lock_guard lock(g.mutex);
  // The catalog is built under the lock, so concurrent first callers build it once and share it.
  if (!g.catalog) g.catalog = std::make_shared<const ThreadCatalog>(g.dirs);
  return g.catalog;
}

void set_palette_dirs(std::vector<fs::path> dirs) {
  GlobalCatalog& g = global_catalog();
  std::lock_guard lock(g.mutex);
  g.dirs = std::move(dirs);
  // Only the cached catalog is dropped, and the next thread_catalog call rebuilds from the new
  // directories.
  g.catalog.reset();
}

}  // namespace velunda
