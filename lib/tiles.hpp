// Meander tiles: data directories holding a drawing of a repeating line
// pattern (tile.svg), its name and id (tile.json) and an optional preview
// picture (preview.png). They are looked for in the editor's user
// configuration directory first, then in the program's own data.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "geos/geometry.hpp"
#include "stitches/meander_fill.hpp"

namespace velunda {

// A tile directory that cannot be used: a file that cannot be read, XML or
// JSON that does not parse, or a missing key.
class TileLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Tile {
  std::filesystem::path directory;
  std::string id;
  std::string name;  // translated
  std::optional<std::filesystem::path> preview_image;
  // The line pieces, centred on the origin, and the repeat vectors.
  TilePattern pattern;
  double width = 0.0;   // the drawing's viewport, user units
  double height = 0.0;

  // The tile laid over the shape (meander_fill.hpp tile_graph).
  MeanderGraph to_graph(const geos::GeometryView& shape, std::pair<double, double> scale, double angle) const;

  bool operator<(const Tile& other) const { return name < other.name; }
};

// One tile directory. TileLoadError when it cannot be used.
Tile load_tile(const std::filesystem::path& directory);
// The tiles of the folders, each folder's entries sorted by name; unusable
// entries and missing folders are skipped.
std::vector<Tile> load_tiles(const std::vector<std::filesystem::path>& folders);
// The editor's user tiles, then the program's own.
std::vector<std::filesystem::path> tile_folders();
// load_tiles(tile_folders()), once per run.
const std::vector<Tile>& all_tiles();
// all_tiles sorted by name.
std::vector<Tile> sorted_tiles();
// The tile of that id among all_tiles, or nullptr.
const Tile* find_tile(const std::string& id);
// The tile used when an element names none: the first by name; nullptr when
// no tiles are installed.
const Tile* default_tile();

}  // namespace velunda
