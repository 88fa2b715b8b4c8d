// Cache keys: SHA-1 over typed, self-delimiting fields, so that equal data
// gives equal keys and any change of a covered input changes the key.
#include "utils/cache_key.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "utils/dotdict.hpp"

namespace velunda {

// A type outside the built-in list joins through feed_cache_key.
struct TestStitch {
  Point position;
  std::vector<std::string> tags;
};
// The record header names the type and its field count of 2, so a TestStitch never hashes like a
// Point followed by a string list (pair 599 checks this).
void feed_cache_key(CacheKeyGenerator& key, const TestStitch& stitch) {
  key.begin_record("TestStitch", 2);
  key.update(stitch.position);
  key.update(stitch.tags);
}

namespace {

// The fold expression feeds every argument, left to right, into one generator, so the key covers
// the whole sequence in order.
template <class... Values>
std::string key_of(const Values&... values) {
  CacheKeyGenerator key;
  (key.update(values), ...);
  return key.get_cache_key();
}

TEST(CacheKeyGenerator, IsAHexSha1Digest) {
  // A generator that was fed nothing still returns a key, and that key is the same fixed value on
  // every run.
  EXPECT_EQ(CacheKeyGenerator().get_cache_key(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  const std::string key = key_of(std::string("Stroke"));
  // A key has 40 characters, all lowercase hex digits.
  EXPECT_EQ(key.size(), 40u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(CacheKeyGenerator, ReadingTheKeyDoesNotEndTheDigest) {
  CacheKeyGenerator key;
  key.update(1);
  // Reading the key leaves the digest open: a second read gives the same value, and further
  // updates go on from where the first read stopped.
  const std::string first = key.get_cache_key();
  EXPECT_EQ(key.get_cache_key(), first);
  key.update(2);
  EXPECT_NE(key.get_cache_key(), first);
  // Feeding 1, reading the key, then feeding 2 gives the same key as feeding 1 and 2 with no read
  // in between.
  EXPECT_EQ(key.get_cache_key(), key_of(1, 2));
}

// Digests of the serialised bytes worked out independently (Python's
// hashlib): fields larger than the generator's buffer, and many small ones
// that fill it several times over, reach the digest whole and in order.
TEST(CacheKeyGenerator, LongAndManyFieldsMatchTheirSerialisation) {
  // The 3000-byte string, and the 500 integers on the next lines, check that large input reaches
  // the digest whole and in order.
  EXPECT_EQ(key_of(std::string(3000, 'x')), "74d13d1ddf4b93244150d3c067ca182a55945281");
  CacheKeyGenerator many;
  for (int i = 0; i < 500; ++i) many.update(i);
  EXPECT_EQ(many.get_cache_key(), "b7347f2e280069c634f8eccde56efd85985d5ec3");
}

TEST(CacheKeyGenerator, BeginMapWritesWhatAMapWrites) {
  const std::map<std::string, std::optional<std::string>> map{{"a", std::nullopt}, {"b", "10"}};
  CacheKeyGenerator by_hand;
  // The update calls return the generator, so they chain. begin_map(2) followed by key, value,
  // key, value writes the same bytes as the map itself.
  by_hand.begin_map(2).update("a").update(std::nullopt).update("b").update("10");
  EXPECT_EQ(by_hand.get_cache_key(), key_of(map));
  EXPECT_EQ(key_of(map), "6bdca4d640b93e5ab0ddf7e215dcecea8169f053");
}

// Several things count as the same data: integers of different widths, an engaged optional and its
// value, both signs of zero, NaNs with different payloads, the string types, and vectors and
// arrays with equal elements. Map keys are ordered before hashing, so JSON objects and DotDicts
// hash alike whatever order their members came in. nullopt hashes the same as JSON null.
TEST(CacheKeyGenerator, EqualDataGivesEqualKeys) {
  EXPECT_EQ(key_of(3), key_of(std::size_t{3}));
  EXPECT_EQ(key_of(std::optional<int>(3)), key_of(3));
  EXPECT_EQ(key_of(0.0), key_of(-0.0));
  EXPECT_EQ(key_of(std::nan("1")), key_of(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(key_of(std::string("abc")), key_of("abc"));
  EXPECT_EQ(key_of(std::string_view("abc")), key_of("abc"));
  EXPECT_EQ(key_of(std::vector<int>{1, 2}), key_of(std::array<long, 2>{1, 2}));
  EXPECT_EQ(key_of(nlohmann::json::parse(R"({"b": 1, "a": [true, null]})")),
            key_of(nlohmann::json::parse(R"({"a": [true, null], "b": 1})")));
  DotDict forward;
  forward["x"] = 1;
  forward["y"] = "two";
  DotDict backward;
  backward["y"] = "two";
  backward["x"] = 1;
  EXPECT_EQ(key_of(forward), key_of(backward));
  EXPECT_EQ(key_of(std::nullopt), key_of(nlohmann::json()));
}

// Each pair differs in one way the encoding must keep apart: where a string or list ends, int
// against double, bool against int, an empty string against nullopt, typed against raw bytes, a
// map against a list of pairs, a record against its fields, and the largest uint64 against -1.
TEST(CacheKeyGenerator, DifferentDataNeverCollides) {
  using Strings = std::vector<std::string>;
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {key_of(std::string("ab"), std::string("c")), key_of(std::string("a"), std::string("bc"))},
      {key_of(Strings{"ab", "c"}), key_of(Strings{"a", "bc"})},
      {key_of(std::vector<int>{1, 2}, std::vector<int>{3}), key_of(std::vector<int>{1}, std::vector<int>{2, 3})},
      {key_of(3), key_of(3.0)},
      {key_of(true), key_of(1)},
      {key_of(std::string("")), key_of(std::nullopt)},
      {key_of(Point{1, 2}), key_of(std::pair<double, double>{1, 2})},
      {key_of(std::string("abc")), [] {
         CacheKeyGenerator key;
         key.update_bytes(std::string_view("abc"));
         return key.get_cache_key();
       }()},
      {key_of(std::map<std::string, int>{{"a", 1}}), key_of(std::vector<std::pair<std::string, int>>{{"a", 1}})},
      {key_of(TestStitch{{1, 2}, {"a"}}), key_of(Point{1, 2}, Strings{"a"})},
      {key_of(std::numeric_limits<std::uint64_t>::max()), key_of(-1)},
  };
  // Each pair is checked on its own, and the index in the message names the pair that failed.
  for (std::size_t i = 0; i < pairs.size(); ++i) EXPECT_NE(pairs[i].first, pairs[i].second) << "pair " << i;
}

// What the element pipeline feeds, in its order; each variant changes one
// input and must change the key.
struct KeyInputs {
  std::string type = "Stroke";
  std::map<std::string, std::string> params = {{"running_stitch_length_mm", "2.5"}, {"repeats", "1"}};
  std::vector<std::vector<Point>> path = {{{0, 0}, {10, 0}, {10, 10}}};
  std::optional<std::string> clip;
  std::vector<std::pair<std::string, std::string>> style = {{"stroke", "#000000"}, {"fill", "none"}};
  nlohmann::json gradient = nlohmann::json::object();
  std::optional<TestStitch> previous_stitch;
  std::optional<std::string> next_element_key;
  std::vector<std::pair<std::string, Point>> commands = {{"trim", {5, 5}}};
  std::vector<std::string> pattern_wkt;
  std::optional<std::string> tartan;

  // The fields are fed in a fixed order, so two KeyInputs with equal fields always give equal
  // keys.
  std::string key() const {
    CacheKeyGenerator key;
    key.update(type).update(params).update(path).update(clip).update(style).update(gradient);
    key.update(previous_stitch).update(next_element_key).update(commands).update(pattern_wkt).update(tartan);
    return key.get_cache_key();
  }
};

TEST(CacheKeyGenerator, AnyCoveredInputChangesTheKey) {
  const KeyInputs base;
  std::vector<std::pair<const char*, void (*)(KeyInputs&)>> changes = {
      {"type", [](KeyInputs& k) { k.type = "SatinColumn"; }},
      {"param value", [](KeyInputs& k) { k.params["repeats"] = "2"; }},
      {"param added", [](KeyInputs& k) { k.params["bean_stitch_repeats"] = "0"; }},
      {"path point", [](KeyInputs& k) { k.path[0][1].x = 10.000001; }},
      {"path split", [](KeyInputs& k) { k.path = {{{0, 0}, {10, 0}}, {{10, 10}}}; }},
      {"clip", [](KeyInputs& k) { k.clip = "POLYGON ((0 0, 1 0, 1 1, 0 0))"; }},
      {"style", [](KeyInputs& k) { k.style[0].second = "#000001"; }},
      {"gradient", [](KeyInputs& k) { k.gradient["stops"] = {0.0, 1.0}; }},
      {"previous stitch", [](KeyInputs& k) { k.previous_stitch = TestStitch{{0, 0}, {}}; }},
      {"next element", [](KeyInputs& k) { k.next_element_key = std::string(40, '0'); }},
      {"command point", [](KeyInputs& k) { k.commands[0].second.y = 6; }},
      {"command name", [](KeyInputs& k) { k.commands[0].first = "stop"; }},
      {"pattern", [](KeyInputs& k) { k.pattern_wkt = {"LINESTRING (0 0, 1 1)"}; }},
      {"tartan", [](KeyInputs& k) { k.tartan = "{}"; }},
  };
  // The set starts with the base key. insert reports false for a key it already holds, so each
  // variant must differ from the base and from every variant before it.
  std::set<std::string> keys{base.key()};
  for (const auto& [name, change] : changes) {
    // Each variant changes a copy of the base, so exactly one input differs from the base.
    KeyInputs changed = base;
    change(changed);
    EXPECT_TRUE(keys.insert(changed.key()).second) << name;
  }
  // A freshly built KeyInputs gives the same key as the base, so the key depends only on the data.
  EXPECT_EQ(KeyInputs().key(), base.key());
}

}  // namespace
}  // namespace velunda
