// Meander tiles: reading a tile directory, skipping broken ones, the search
// folders, and the tiles shipped with the program.
#include "tiles.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace velunda {
namespace {

const std::filesystem::path FIXTURES = std::filesystem::path(VELUNDA_TEST_DIR) / "fixtures" / "tiles";

TEST(Tiles, ReadsPiecesRepeatVectorsAndName) {
  Tile tile = load_tile(FIXTURES / "a_good");
  EXPECT_EQ(tile.id, "good");
  EXPECT_EQ(tile.name, "Good tile");
  EXPECT_FALSE(tile.preview_image.has_value());
  // One piece per subpath, from its first to its last point, with the
  // group's transform applied and centred on the origin.
  ASSERT_EQ(tile.pattern.lines.size(), 2u);
  EXPECT_EQ(tile.pattern.lines[0].first, Point(-5, -5));
  EXPECT_EQ(tile.pattern.lines[0].second, Point(5, -5));
  EXPECT_EQ(tile.pattern.lines[1].first, Point(-5, 5));
  EXPECT_EQ(tile.pattern.shift0, Point(10, 0));
  EXPECT_EQ(tile.pattern.shift1, Point(0, 10));
  EXPECT_DOUBLE_EQ(tile.width, 20);
}

TEST(Tiles, BrokenDirectoriesAreSkipped) {
  EXPECT_THROW(load_tile(FIXTURES / "b_bad_svg"), TileLoadError);
  EXPECT_THROW(load_tile(FIXTURES / "c_bad_json"), TileLoadError);
  EXPECT_THROW(load_tile(FIXTURES / "d_missing_key"), TileLoadError);
  EXPECT_THROW(load_tile(FIXTURES / "no_such_tile"), TileLoadError);
  auto tiles = load_tiles({FIXTURES, FIXTURES / "missing folder", FIXTURES});
  ASSERT_EQ(tiles.size(), 2u);  // the good one from each listing
  EXPECT_EQ(tiles[0].id, "good");
}

// Tiles come from the user's folder too: FIFOs in place of the tile's
// files are refused at once, with the file's name.
TEST(Tiles, FifosInATileFolderAreRefused) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("velunda-tile-fifo-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "fifo");
  std::filesystem::copy(FIXTURES / "a_good", folder / "json_fifo");
  std::filesystem::remove(folder / "json_fifo" / "tile.json");
  std::filesystem::copy(FIXTURES / "a_good", folder / "svg_fifo");
  std::filesystem::remove(folder / "svg_fifo" / "tile.svg");
  ASSERT_EQ(::mkfifo((folder / "json_fifo" / "tile.json").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((folder / "svg_fifo" / "tile.svg").c_str(), 0600), 0);
  for (const char* tile : {"json_fifo", "svg_fifo"}) {
    try {
      load_tile(folder / tile);
      ADD_FAILURE() << tile << " was loaded";
    } catch (const TileLoadError& error) {
      EXPECT_NE(std::string(error.what()).find("not a regular file"), std::string::npos) << error.what();
    }
  }
  EXPECT_TRUE(load_tiles({folder}).empty());
  std::filesystem::remove_all(folder);
}

TEST(Tiles, TheProgramShipsItsOwnTiles) {
  auto tiles = load_tiles({std::filesystem::path(VELUNDA_SOURCE_DIR) / "tiles"});
  ASSERT_GE(tiles.size(), 8u);
  for (const Tile& tile : tiles) {
    SCOPED_TRACE(tile.id);
    EXPECT_TRUE(tile.preview_image.has_value());
    EXPECT_FALSE(tile.pattern.lines.empty());
    // Every tile repeats into a graph with room for a meander.
    geos::Geometry square = geos::Geometry::box(0, 0, 200, 200);
    EXPECT_GT(tile.to_graph(square, {1.0, 1.0}, 0.0).node_count(), 50u);
  }
  EXPECT_EQ(tile_folders().size(), 2u);
}

}  // namespace
}  // namespace velunda
