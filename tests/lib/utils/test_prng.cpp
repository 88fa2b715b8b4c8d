// Seeded randomness, poprandom and is_all_zeroes.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "utils/prng.hpp"

namespace velunda {
namespace {

// Each byte is written as two lowercase hex digits; buf holds the two digits and snprintf's
// terminator.
std::string hex(const std::array<std::uint8_t, 32>& bytes) {
  std::string out;
  char buf[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

TEST(Prng, Blake2sOfAbcIsThePublishedTestVector) {
  EXPECT_EQ(hex(blake2s_digest("abc")),
            "508c5e8c327c14e2e1a72ba34eeb452f37458b209ed63a294d999b4c86675982");
}

TEST(Prng, JoinArgsWritesTextsAndIntegers) {
  EXPECT_EQ(join_args("abc"), "abc");
  // join_args separates its arguments with "/" and writes signed and unsigned integers in decimal.
  // No arguments give the empty string.
  EXPECT_EQ(join_args(std::string("seed"), "satin-split", 12, -3, std::size_t{7}), "seed/satin-split/12/-3/7");
  EXPECT_EQ(join_args(), "");
}

TEST(Prng, UniformIntsAndFloatsOfAbc) {
  // uniform_ints cuts the 32-byte digest into eight 32-bit words read big-endian, so ints[0] is
  // the digest's first four bytes.
  std::array<std::uint32_t, 8> ints = uniform_ints("abc");
  EXPECT_EQ(ints[0], 1351376524u);  // 0x508c5e8c
  EXPECT_EQ(ints[7], 0x86675982u);
  std::array<double, 8> floats = uniform_floats("abc");
  EXPECT_DOUBLE_EQ(floats[0], 0.3146418659749073);
  // Each float is its word divided by MAX_UNIFORM_INT, so 0 and 1 can both occur.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(floats[i], ints[i] / 4294967295.0);
  EXPECT_EQ(MAX_UNIFORM_INT, 4294967295u);
}

TEST(Prng, NUniformFloatsHashesNumberedBlocks) {
  // n_uniform_floats takes the first n values from successive numbered blocks of eight; three
  // values come from block 0, hashed as "abc/0".
  std::vector<double> three = n_uniform_floats(3, "abc");
  ASSERT_EQ(three.size(), 3u);
  EXPECT_DOUBLE_EQ(three[0], 0.7257781903552306);
  std::array<double, 8> block0 = uniform_floats("abc/0");
  EXPECT_EQ(three[2], block0[2]);

  // Nine floats: all of block 0 and the first of block 1.
  std::vector<double> nine = n_uniform_floats(9, "seed", 4);
  ASSERT_EQ(nine.size(), 9u);
  std::array<double, 8> b0 = uniform_floats("seed/4", 0);
  std::array<double, 8> b1 = uniform_floats("seed/4", 1);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(nine[i], b0[i]);
  EXPECT_EQ(nine[8], b1[0]);
  EXPECT_TRUE(n_uniform_floats(0, "abc").empty());
}

TEST(Prng, IterUniformFloatsContinuesAcrossBlocks) {
  // The stream moves on to the next block after every eight values; 20 values span three blocks
  // and match n_uniform_floats exactly.
  UniformFloats stream = iter_uniform_floats("seed", 4);
  std::vector<double> expected = n_uniform_floats(20, "seed", 4);
  for (double e : expected) EXPECT_EQ(stream(), e);
}

TEST(Poprandom, OneMemberIsAlwaysTaken) {
  std::vector<std::string> one{"only"};
  // With one member the index is 0 whatever the random value. Popping from the empty list throws
  // std::out_of_range.
  EXPECT_EQ(poprandom(one), "only");
  EXPECT_TRUE(one.empty());
  EXPECT_THROW(poprandom(one), std::out_of_range);
}

TEST(Poprandom, IndexRoundsHalfToEvenAndLastFillsTheGap) {
  struct Case {
    double r;
    int chosen;
    std::vector<int> rest;
  };
  // Five members: index = r * 4, rounded half to even.
  const Case cases[] = {
      {0.0, 10, {50, 20, 30, 40}},
      {0.125, 10, {50, 20, 30, 40}},  // 0.5 -> 0
      {0.375, 30, {10, 20, 50, 40}},  // 1.5 -> 2
      {0.625, 30, {10, 20, 50, 40}},  // 2.5 -> 2
      {1.0, 50, {10, 20, 30, 40}},
  };
  // The chosen slot is filled by the last member: picking 30 leaves 50 in its place. When r is 1.0
  // the last member itself is taken and the list only shrinks.
  for (const Case& c : cases) {
    std::vector<int> list{10, 20, 30, 40, 50};
    EXPECT_EQ(poprandom(list, [&] { return c.r; }), c.chosen) << c.r;
    EXPECT_EQ(list, c.rest) << c.r;
  }
}

TEST(Poprandom, SeededStreamIsRepeatable) {
  // Each call builds a fresh stream from the same seed, so both drains must give the same order.
  // The map of 12 distinct values shows each member was popped exactly once.
  auto drain = [] {
    std::vector<int> list{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    UniformFloats rng = iter_uniform_floats("meander-fill", 3);
    std::vector<int> order;
    while (!list.empty()) order.push_back(poprandom(list, rng));
    return order;
  };
  std::vector<int> first = drain();
  EXPECT_EQ(first, drain());
  std::map<int, int> seen;
  for (int v : first) ++seen[v];
  EXPECT_EQ(seen.size(), 12u);
}

TEST(IsAllZeroes, Cases) {
  // An empty vector counts as all zeroes and -0.0 equals zero, but even the smallest nonzero value
  // does not.
  EXPECT_TRUE(is_all_zeroes(std::vector<double>{}));
  EXPECT_TRUE(is_all_zeroes(std::vector<double>{0.0, -0.0, 0}));
  EXPECT_FALSE(is_all_zeroes(std::vector<double>{0.0, 1e-300}));
  EXPECT_FALSE(is_all_zeroes(std::vector<int>{3}));
}

}  // namespace
}  // namespace velunda
