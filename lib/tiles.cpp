// Loading meander tiles (see tiles.hpp).
#include "tiles.hpp"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "debug/logging.hpp"
#include "extensions/utils/inkscape.hpp"
#include "host/document.hpp"
#include "host/errors.hpp"
#include "host/path.hpp"
#include "i18n.hpp"
#include "utils/paths.hpp"
#include "utils/regular_file.hpp"

namespace velunda {

namespace fs = std::filesystem;

namespace {

// Tiles come from the user's folder too: only a regular file of a sensible
// size is read.
std::string read_file(const fs::path& file, std::uintmax_t max_size) {
  std::string error;
  std::optional<std::string> text = read_regular_file(file, &error, max_size);
  // A read failure becomes TileLoadError, which load_tiles catches to skip the tile.
  if (!text) throw TileLoadError(error);
  return std::move(*text);
}

// The on-curve points of each subpath (a closing Z adds nothing).
std::vector<std::vector<Point>> on_curve_points(const host::Element& path) {
  std::vector<std::vector<Point>> result;
  // The path is parsed leniently and moved by the element's composed transform before any point is
  // taken.
  host::Path d = host::Path::parse_lenient(path.get("d", "")).transformed(path.composed_transform());
  for (const host::Path& subpath : d.subpaths()) {
    std::vector<Point> points;
    const auto& commands = subpath.commands();
    std::vector<host::Vector2d> ends = subpath.end_points();
    // End points and commands are walked in parallel, up to the shorter list; curve control points
    // are never kept.
    for (std::size_t i = 0; i < ends.size() && i < commands.size(); ++i) {
      // upper() also folds a lower-case 'z'.
      if (commands[i].upper() == 'Z') continue;
      points.emplace_back(ends[i].x, ends[i].y);
    }
    if (!points.empty()) result.push_back(std::move(points));
  }
  return result;
}

bool has_class(const host::Element& element, std::string_view name) {
  // Whole-word match on whitespace-separated classes: "para-x" does not match "para".
  std::istringstream classes(element.get("class", ""));
  std::string word;
  while (classes >> word) {
    if (word == name) return true;
  }
  return false;
}

}  // namespace

MeanderGraph Tile::to_graph(const geos::GeometryView& shape, std::pair<double, double> scale, double angle) const {
  return tile_graph(pattern, shape, scale, angle);
}

Tile load_tile(const fs::path& directory) {
  Tile tile;
  tile.directory = directory;
  // With exceptions off, a syntax error yields a discarded value, reported as TileLoadError below.
  nlohmann::json info = nlohmann::json::parse(read_file(directory / "tile.json", MAX_JSON_FILE_SIZE), nullptr, false);
  if (info.is_discarded() || !info.is_object()) throw TileLoadError("tile.json is not a JSON object");
  if (!info.contains("name") || !info.contains("id") || !info["name"].is_string() || !info["id"].is_string()) {
    throw TileLoadError("tile.json needs the keys \"name\" and \"id\"");
  }
  tile.id = info["id"].get<std::string>();
  // The display name goes through translation; the id is used as written.
  tile.name = _(info["name"].get<std::string>());
  if (fs::exists(directory / "preview.png")) tile.preview_image = directory / "preview.png";

  std::unique_ptr<host::Document> svg;
  try {
    // Only XML syntax errors are rewrapped here; other host errors propagate as HostError, which
    // load_tiles also catches.
    svg = host::Document::load_string(read_file(directory / "tile.svg", MAX_GLYPH_FILE_SIZE));
  } catch (const host::XmlSyntaxError& error) {
    throw TileLoadError(std::string("tile.svg: ") + error.what());
  }
  host::BoundingBox page = svg->page_box();
  tile.width = page.width();
  tile.height = page.height();

  std::optional<std::vector<Point>> para;
  std::vector<std::pair<Point, Point>> lines;
  for (const host::Element& element : svg->root().descendants(true)) {
    // The first "para" element whose first subpath has at least three points is taken and is never
    // also a line. A para element with fewer points is passed over as well; once one is found,
    // later para paths count as ordinary lines.
    if (!para && has_class(element, "para")) {
      auto subpaths = on_curve_points(element);
      if (!subpaths.empty() && subpaths.front().size() >= 3) para = subpaths.front();
      continue;
    }
    if (!element.is(host::Tag::Path)) continue;
    for (const auto& points : on_curve_points(element)) {
      // Each subpath gives one piece from its first to its last on-curve point: M 0,0 L 5,5 L 10,0
      // gives (0,0)-(10,0), and a subpath ending where it starts gives none.
      if (points.size() >= 2 && !(points.front() == points.back())) lines.emplace_back(points.front(), points.back());
    }
  }
  if (lines.empty()) throw TileLoadError("tile.svg has no line pieces");
  // Centring on the box of the piece ends: ends spanning x 0..20 and y 0..10 give centre (10, 5),
  // so (0,0)-(20,10) becomes (-10,-5)-(10,5).
  double minx = INFINITY, miny = INFINITY, maxx = -INFINITY, maxy = -INFINITY;
  for (const auto& [a, b] : lines) {
    for (const Point& p : {a, b}) {
      minx = std::min(minx, p.x);
      miny = std::min(miny, p.y);
      maxx = std::max(maxx, p.x);
      maxy = std::max(maxy, p.y);
    }
  }
  const Point centre((minx + maxx) / 2.0, (miny + maxy) / 2.0);
  for (auto& [a, b] : lines) tile.pattern.lines.emplace_back(a - centre, b - centre);
  if (para) {
    // The parallelogram's first two edges are the lattice shifts: points (0,0), (10,0), (13,8)
    // give (10,0) and (3,8).
    tile.pattern.shift0 = (*para)[1] - (*para)[0];
    tile.pattern.shift1 = (*para)[2] - (*para)[1];
  } else {
    // Without one, tiles repeat on a rectangle of the page size.
    tile.pattern.shift0 = Point(tile.width, 0.0);
    tile.pattern.shift1 = Point(0.0, tile.height);
  }
  return tile;
}

std::vector<Tile> load_tiles(const std::vector<fs::path>& folders) {
  std::vector<Tile> tiles;
  for (const fs::path& folder : folders) {
    std::error_code error;
    // A missing or unreadable folder is passed over; is_directory reports failure through error.
    if (!fs::is_directory(folder, error)) continue;
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (entry.is_directory(error)) entries.push_back(entry.path());
    }
    // Sorting by folder name makes the load order independent of the directory listing order.
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    for (const fs::path& entry : entries) {
      try {
        // Folders are loaded in the given order and ids are not deduplicated, so find_tile gets
        // the earlier folder's tile for a repeated id.
        tiles.push_back(load_tile(entry));
      } catch (const TileLoadError& failure) {
        debug::log(debug::Level::debug, "velunda.tiles", "tiles", "skipped tile " + entry.string() + ": " + failure.what());
      } catch (const host::HostError& failure) {
        debug::log(debug::Level::debug, "velunda.tiles", "tiles", "skipped tile " + entry.string() + ": " + failure.what());
      }
    }
  }
  return tiles;
}

std::vector<fs::path> tile_folders() {
  // The user's folder comes first, so its tiles win in find_tile over bundled ones with the same
  // id.
  return {guess_inkscape_config_path() / "tiles", get_bundled_dir("tiles")};
}

const std::vector<Tile>& all_tiles() {
  static std::once_flag once;
  static std::vector<Tile> tiles;
  // call_once loads both folders once per process, even with concurrent first callers; nothing
  // here changes the vector afterwards, so returned pointers and references stay valid.
  std::call_once(once, [] { tiles = load_tiles(tile_folders()); });
  return tiles;
}

std::vector<Tile> sorted_tiles() {
  std::vector<Tile> tiles = all_tiles();
  // Copies, then sorts by Tile's ordering; the sort is stable, so equal tiles keep their load
  // order.
  std::stable_sort(tiles.begin(), tiles.end());
  return tiles;
}

const Tile* find_tile(const std::string& id) {
  for (const Tile& tile : all_tiles()) {
    // Linear scan; the first match in load order wins.
    if (tile.id == id) return &tile;
  }
  return nullptr;
}

const Tile* default_tile() {
  const std::vector<Tile>& tiles = all_tiles();
  // nullptr when no folder gave a tile.
  if (tiles.empty()) return nullptr;
  // The first by name, the first loaded among equal names, as sorted_tiles.
  return &*std::min_element(tiles.begin(), tiles.end());
}

}  // namespace velunda
