// The grid neighbour count against a plain count of all pairs.
#include <gtest/gtest.h>

#include <random>

#include "utils/point_density.hpp"

namespace velunda {
namespace {

std::vector<std::size_t> all_pairs(const std::vector<Point>& points, double radius, std::size_t cap) {
  std::vector<std::size_t> counts;
  for (const Point& p : points) {
    std::size_t n = 0;
    for (const Point& q : points) {
      if ((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) <= radius * radius) ++n;
    }
    counts.push_back(std::min(n, cap));
  }
  return counts;
}

TEST(PointDensity, GridAgreesWithAllPairs) {
  std::mt19937 random(42);
  for (double spread : {5.0, 50.0, 500.0}) {
    std::uniform_real_distribution<double> coordinate(-spread, spread);
    std::vector<Point> points;
    for (int i = 0; i < 1500; ++i) points.emplace_back(coordinate(random), coordinate(random));
    // Duplicates and points on cell borders.
    points.insert(points.end(), 5, Point(0, 0));
    points.emplace_back(1.9, 0);
    for (double radius : {0.0, 0.5, 1.9, 7.3}) {
      for (std::size_t cap : {std::size_t{3}, std::size_t{6}, std::size_t{100000}}) {
        EXPECT_EQ(count_points_within(points, radius, cap), all_pairs(points, radius, cap))
            << spread << " " << radius << " " << cap;
      }
    }
  }
}

TEST(PointDensity, EdgeCases) {
  EXPECT_TRUE(count_points_within({}, 1.0, 6).empty());
  EXPECT_EQ(count_points_within({{0, 0}, {0, 0}}, -1.0, 6), (std::vector<std::size_t>{1, 1}));
  // A huge pile stops counting at the cap.
  EXPECT_EQ(count_points_within(std::vector<Point>(50000, Point(3, 3)), 1.0, 6), std::vector<std::size_t>(50000, 6));
  // Far-apart coordinates with a tiny radius.
  EXPECT_EQ(count_points_within({{-1e9, 0}, {1e9, 0}, {1e9, 1e-7}}, 1e-6, 10), (std::vector<std::size_t>{1, 2, 2}));
}

}  // namespace
}  // namespace velunda
