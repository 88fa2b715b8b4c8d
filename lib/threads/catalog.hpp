// ThreadCatalog: the installed thread palettes, and matching a design's
// colours against them.
//
// The catalog does not decide where palettes live: the program layer passes
// the directories in search order (the editor's palette directory first, then
// the bundle's "palettes" directory), so a user's copy of a palette replaces
// the built-in one of the same file name.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "threads/palette.hpp"
#include "threads/thread_color.hpp"

namespace velunda {

// A file that looked like a palette by its name but could not be loaded.
struct SkippedPalette {
  std::filesystem::path path;
  std::string reason;
};

class ThreadCatalog {
 public:
  ThreadCatalog() = default;
  // Loads "Velunda*.gpl" from each directory in turn, files sorted by name
  // within a directory; a file name already loaded from an earlier directory
  // is skipped. Missing directories are ignored.
  explicit ThreadCatalog(const std::vector<std::filesystem::path>& palette_dirs);

  // Palettes in load order.
  const std::vector<ThreadPalette>& palettes() const { return palettes_; }
  const std::vector<SkippedPalette>& skipped() const { return skipped_; }
  bool empty() const { return palettes_.empty(); }
  void add_palette(ThreadPalette palette) { palettes_.push_back(std::move(palette)); }

  // The names of all palettes, sorted.
  std::vector<std::string> palette_names() const;
  // The first palette with exactly that name, or nullptr.
  const ThreadPalette* get_palette_by_name(std::string_view name) const;

  // The palette that holds the most block colours exactly (the first in
  // load order on a tie), if that is at least 80 % of the blocks. Blocks
  // without a colour match no thread. `Plan` is any type with
  // `color_blocks`, each with an `std::optional<ThreadColor> color`.
  template <class Plan>
  const ThreadPalette* match_palette(const Plan& plan) const {
    std::vector<const ThreadColor*> colors;
    colors.reserve(plan.color_blocks.size());
    for (const auto& block : plan.color_blocks) colors.push_back(block.color ? &*block.color : nullptr);
    return match_palette_of_colors(colors);
  }

  // The named palette (nothing happens when the name is unknown) or, without
  // a name, match_palette; the palette found is applied to the plan and
  // returned.
  template <class Plan>
  const ThreadPalette* match_and_apply_palette(Plan& plan,
                                               const std::optional<std::string>& palette_name = {}) const {
    const ThreadPalette* palette = palette_name ? get_palette_by_name(*palette_name) : match_palette(plan);
    if (palette) apply_palette(plan, *palette);
    return palette;
  }

  // Names every block colour that has no chart after its nearest thread of
  // the palette; the RGB value stays. Colours with a chart (cutwork needles)
  // keep their data.
  template <class Plan>
  static void apply_palette(Plan& plan, const ThreadPalette& palette) {
    for (auto& block : plan.color_blocks) {
      if (block.color) apply_palette_to_color(*block.color, palette);
    }
  }

  // The list forms behind the templates; nullptr stands for an absent colour.
  const ThreadPalette* match_palette_of_colors(const std::vector<const ThreadColor*>& colors) const;
  static void apply_palette_to_color(ThreadColor& color, const ThreadPalette& palette);

 private:
  std::vector<ThreadPalette> palettes_;
  std::vector<SkippedPalette> skipped_;
};

// The palettes folder of the source checkout, for development runs and tests.
std::filesystem::path development_palettes_dir();

// The process's catalog, built on first use from the directories last given
// to set_palette_dirs (by default development_palettes_dir()). Setting the
// directories again builds a new catalog on the next call; catalogs already
// handed out stay valid.
std::shared_ptr<const ThreadCatalog> thread_catalog();
void set_palette_dirs(std::vector<std::filesystem::path> dirs);

}  // namespace velunda
