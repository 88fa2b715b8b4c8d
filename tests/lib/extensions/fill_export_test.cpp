// A filled design exported to a machine file through the built executable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "embroidery/embroidery.hpp"

namespace fs = std::filesystem;

// The inner subpath winds the opposite way to the outer one, so under the default fill rule it
// cuts a 10 mm hole out of the 30 mm square.
TEST(FillExport, FilledSquareWithHoleWritesADst) {
  fs::path dir = fs::temp_directory_path() / ("velunda-fill-export-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "fill.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='40mm' height='40mm' viewBox='0 0 40 40'>"
         "<path id='square' d='M 5 5 H 35 V 35 H 5 Z M 15 15 V 25 H 25 V 15 Z' style='fill:#3060c0;stroke:none'/>"
         "</svg>";
  // Standard output is the machine file itself, redirected into fill.dst, while messages go to
  // err.txt, which the test never reads.
  std::string cmd = std::string(VELUNDA_BINARY_DIR) + "/bin/velunda --extension=output --format=dst " +
                    (dir / "fill.svg").string() + " > " + (dir / "fill.dst").string() + " 2> " +
                    (dir / "err.txt").string();
  // std::system returns the raw wait status; zero means the shell exited normally with status 0.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto pattern = velunda::embroidery::read((dir / "fill.dst").string());
  // A lower bound on stitches, so an empty or nearly empty design fails here even if its outline
  // is right.
  EXPECT_GT(pattern.count(velunda::embroidery::Command::STITCH), 500u);
  // 30 mm square in 0.1 mm units, within the row ends' tolerance.
  auto bounds = pattern.bounds();
  EXPECT_NEAR(bounds.width(), 300, 6);
  EXPECT_NEAR(bounds.height(), 300, 6);
  fs::remove_all(dir);
}
