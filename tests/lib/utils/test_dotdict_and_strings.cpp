// DotDict and the string helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "utils/dotdict.hpp"
#include "utils/string_utils.hpp"

namespace velunda {
namespace {

TEST(DotDict, MissingMembersSpringIntoBeing) {
  DotDict d;
  // Assigning through a missing member creates every map node on the way to it.
  d["a"]["b"] = 3.0;
  EXPECT_DOUBLE_EQ(d["a"]["b"].as<double>(), 3.0);
  // A plain read inserts an empty map.
  DotDict& fresh = d["c"];
  EXPECT_TRUE(fresh.is_map());
  EXPECT_TRUE(fresh.empty());
  // keys() lists "a" and then "c", in the order they were inserted.
  EXPECT_EQ(d.keys(), (std::vector<std::string>{"a", "c"}));
  // Const reads never insert.
  const DotDict& cd = d;
  // Reading through a const reference throws out_of_range for a missing name and leaves the map
  // unchanged.
  EXPECT_THROW(cd["missing"], std::out_of_range);
  EXPECT_FALSE(d.contains("missing"));
}

TEST(DotDict, UnderscoreNamesAreNeverInserted) {
  DotDict d;
  // A missing name that starts with an underscore throws instead of being inserted; set() can
  // still store it, and after that operator[] finds it.
  EXPECT_THROW(d["_private"], std::out_of_range);
  EXPECT_FALSE(d.contains("_private"));
  d.set("_private", 5);
  EXPECT_EQ(d["_private"].as<int>(), 5);
}

TEST(DotDict, TypedValues) {
  DotDict d;
  d["flag"] = true;
  d["count"] = 7;
  d["ratio"] = 0.25;
  d["whole"] = 4.0;
  d["name"] = "satin";
  d["list"] = std::vector<double>{1.5, 2.5};
  d["nothing"] = nullptr;
  EXPECT_TRUE(d["flag"].as<bool>());
  EXPECT_EQ(d["count"].as<int>(), 7);
  // 7 reads as a double and 4.0 reads as a long. The ratio 0.25 cannot read as an int, and "satin"
  // cannot read as a double, so both throw invalid_argument. Indexing a number by name also
  // throws.
  EXPECT_DOUBLE_EQ(d["count"].as<double>(), 7.0);
  EXPECT_EQ(d["whole"].as<long>(), 4);
  EXPECT_EQ(d["name"].as<std::string>(), "satin");
  EXPECT_EQ(d["list"].as<std::vector<double>>(), (std::vector<double>{1.5, 2.5}));
  EXPECT_TRUE(d["nothing"].is_null());
  EXPECT_EQ(d.get("absent", 9), 9);
  EXPECT_EQ(d.get("count", 9), 7);
  EXPECT_THROW(d["ratio"].as<int>(), std::invalid_argument);
  EXPECT_THROW(d["name"].as<double>(), std::invalid_argument);
  EXPECT_THROW(d["count"]["x"], std::invalid_argument);
}

TEST(DotDict, JsonRoundTripTurnsObjectsIntoDotDicts) {
  auto j = nlohmann::json::parse(R"({"a": {"b": [1, {"c": "x"}], "d": 2.5}, "e": null, "f": false})");
  // Objects become map nodes at every depth, including objects inside arrays, and to_json turns
  // them back into equal JSON.
  DotDict d = DotDict::from_json(j);
  EXPECT_TRUE(d["a"].is_map());
  EXPECT_TRUE(d["a"]["b"].at(std::size_t{1}).is_map());
  EXPECT_EQ(d["a"]["b"].at(std::size_t{1})["c"].as<std::string>(), "x");
  EXPECT_EQ(d["a"]["b"].at(std::size_t{0}).as<int>(), 1);
  EXPECT_EQ(d.to_json(), j);
  // The JSON conversion hooks work both ways, so a DotDict converts to JSON and back without
  // explicit calls.
  nlohmann::json via_hook = d;
  EXPECT_EQ(via_hook, j);
  EXPECT_EQ(j.get<DotDict>(), d);

  nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(R"({"z": 1, "a": 2})");
  // With ordered_json, keys keep their document order ("z" before "a") through a full round trip.
  EXPECT_EQ(DotDict::from_json(ordered).keys(), (std::vector<std::string>{"z", "a"}));
  EXPECT_EQ(DotDict::from_json(ordered).to_ordered_json().dump(), R"({"z":1,"a":2})");
}

TEST(DotDict, AssignmentsBetweenRelatedNodes) {
  DotDict d;
  d["old"]["x"] = 1;
  // The same node is copied into 50 members of its own parent while that parent gains those 50
  // members.
  for (int i = 0; i < 50; ++i) d["k" + std::to_string(i)] = d["old"];
  EXPECT_EQ(d["k49"]["x"].as<int>(), 1);
  // A node replaced by one of its own descendants.
  d["old"] = d["old"]["x"];
  EXPECT_EQ(d["old"].as<int>(), 1);
  DotDict tree;
  tree["a"]["b"]["c"] = 2;
  // The root takes the subtree moved out of its own child "a".
  tree = std::move(tree["a"]);
  EXPECT_EQ(tree["b"]["c"].as<int>(), 2);
  EXPECT_EQ(tree.keys(), (std::vector<std::string>{"b"}));
}

TEST(DotDict, UpdateAndErase) {
  DotDict d;
  d["a"] = 1;
  d["b"] = 2;
  DotDict other;
  other["b"] = 20;
  other["c"]["deep"] = 3;
  // update overwrites "b" with 20 and adds the nested "c"; erase returns true only the first time.
  d.update(other);
  EXPECT_EQ(d["b"].as<int>(), 20);
  EXPECT_EQ(d["c"]["deep"].as<int>(), 3);
  EXPECT_TRUE(d.erase("a"));
  EXPECT_FALSE(d.erase("a"));
  EXPECT_EQ(d.size(), 2u);
}

TEST(StringUtils, StringToFloatsSkipsWhatIsNotANumber) {
  struct Case {
    const char* text;
    const char* delimiter;
    std::vector<double> numbers;
  };
  const Case cases[] = {
      {"1,a,2.5", ",", {1, 2.5}},
      {" 3 , -4e2,+5,,x1", ",", {3, -400, 5}},
      {"1 2  3", " ", {1, 2, 3}},
      {"1;;2", ";;", {1, 2}},
      {"0x10,1.5.2,--1", ",", {}},
      {"", ",", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(string_to_floats(c.text, c.delimiter), c.numbers) << c.text;
  }
  // Called without a delimiter, "inf,nan" splits into two values: an infinity and a NaN.
  std::vector<double> special = string_to_floats("inf,nan");
  ASSERT_EQ(special.size(), 2u);
  EXPECT_TRUE(std::isinf(special[0]));
  EXPECT_TRUE(std::isnan(special[1]));
}

TEST(StringUtils, RemoveSuffix) {
  EXPECT_EQ(remove_suffix("font.json", ".json"), "font");
  // A string that does not end with the suffix comes back unchanged. An empty suffix changes
  // nothing, and a suffix equal to the whole string leaves an empty string.
  EXPECT_EQ(remove_suffix("font.json", ".svg"), "font.json");
  EXPECT_EQ(remove_suffix("abc", ""), "abc");
  EXPECT_EQ(remove_suffix(".json", ".json"), "");
}

}  // namespace
}  // namespace velunda
