// Document metadata: defaults from the user settings, JSON round trips,
// unreadable texts and the map view; the page colour lookup.
#include "metadata.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework_test_support.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"

namespace velunda {
namespace {

using testing::FrameworkTest;

std::unique_ptr<host::Document> load(const std::string& xml) { return host::Document::load_string(xml); }

// This SVG has no metadata element, so any entry found afterwards was written by VelundaMetadata
// itself.
const char* const EMPTY_SVG = R"(<svg xmlns="http://www.w3.org/2000/svg"/>)";

// Each test inherits a fresh scratch user directory, so the defaults come from the settings'
// built-in values unless a test sets one.
class MetadataTest : public FrameworkTest {};

TEST_F(MetadataTest, NewDocumentGetsTheUserDefaults) {
  auto doc = load(EMPTY_SVG);
  // Constructing the metadata object is enough to write the defaults into the document as velunda
  // elements, which is why the serialized text already contains them.
  VelundaMetadata metadata(doc->root());
  const std::string xml = doc->to_string();
  EXPECT_NE(xml.find("<velunda:min_stitch_len_mm>0.1</velunda:min_stitch_len_mm>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<velunda:collapse_len_mm>3</velunda:collapse_len_mm>"), std::string::npos) << xml;
  EXPECT_EQ(metadata.get<double>("collapse_len_mm", 0.0), 3.0);
}

TEST_F(MetadataTest, DefaultsFollowTheSettingsAndKeepExistingValues) {
  // The setting must be changed before construction, since that is when defaults are written; the
  // 0.7 already in the file is kept rather than replaced by the 0.1 default.
  global_settings().set("default_collapse_len_mm", 5.5);
  auto doc = load(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:velunda="http://velunda.org/namespace">
      <metadata><velunda:min_stitch_len_mm>0.7</velunda:min_stitch_len_mm></metadata></svg>)");
  VelundaMetadata metadata(doc->root());
  EXPECT_EQ(metadata.get<double>("min_stitch_len_mm", 0.0), 0.7);
  EXPECT_EQ(metadata.get<double>("collapse_len_mm", 0.0), 5.5);
}

TEST_F(MetadataTest, ValuesSurviveWritingAndReloadingTheDocument) {
  // The values cover double, string, bool, negative integer, an array holding null and a nested
  // object with non-ASCII text and the XML specials &, < and >, so escaping on write and JSON
  // parsing on read must both round-trip.
  const std::vector<std::pair<std::string, nlohmann::json>> values = {
      {"collapse_len_mm", 2.25},
      {"thread-palette", "Brother Embroidery Thread"},
      {"flag", true},
      {"count", -4},
      {"list", nlohmann::json::array({1, "two", nullptr, 3.5})},
      {"color-map", {{"#ff0000", {{"name", "Rot \u00e4"}, {"number", "1 & <2>"}}}}},
  };
  auto doc = load(EMPTY_SVG);
  {
    VelundaMetadata metadata(doc->root());
    for (const auto& [key, value] : values) metadata.set(key, value);
  }
  // Reparsing the serialized text checks the stored form rather than the in-memory tree.
  auto reloaded = load(doc->to_string());
  VelundaMetadata metadata(reloaded->root());
  for (const auto& [key, value] : values) {
    auto read = metadata.get(key);
    ASSERT_TRUE(read.has_value()) << key;
    EXPECT_EQ(*read, value) << key;
  }
}

TEST_F(MetadataTest, TextThatIsNoJsonReadsAsAbsent) {
  // Entry a is not JSON, b is empty, c is JSON null and d is truncated; each of these must read as
  // absent.
  auto doc = load(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:velunda="http://velunda.org/namespace">
      <metadata><velunda:a>abc</velunda:a><velunda:b></velunda:b><velunda:c>null</velunda:c>
      <velunda:d>{"x": </velunda:d></metadata></svg>)");
  VelundaMetadata metadata(doc->root());
  for (const char* key : {"a", "b", "c", "d"}) {
    EXPECT_FALSE(metadata.get(key).has_value()) << key;
    EXPECT_FALSE(metadata.contains(key)) << key;
    EXPECT_EQ(metadata.get<std::string>(key, "fallback"), "fallback");
  }
  // The text itself is left for the user to see.
  EXPECT_NE(doc->to_string().find(">abc<"), std::string::npos);
}

TEST_F(MetadataTest, ReadingAMissingKeyCreatesAnEmptyEntry) {
  auto doc = load(EMPTY_SVG);
  // Right after construction the size is 2, counting only the two defaults.
  VelundaMetadata metadata(doc->root());
  EXPECT_FALSE(metadata.contains("thread-palette"));
  EXPECT_EQ(metadata.size(), 2u);
  // This get on a missing key adds an empty element, so keys() now lists it and to_json() reports
  // it as null, even though contains() was false just before.
  EXPECT_FALSE(metadata.get("thread-palette").has_value());
  std::vector<std::string> keys = metadata.keys();
  // keys() gives no promised order, so the list is sorted before it is compared.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"collapse_len_mm", "min_stitch_len_mm", "thread-palette"}));
  EXPECT_EQ(metadata.to_json()["thread-palette"], nullptr);
}

TEST_F(MetadataTest, KeysCountOnlyProgramEntriesAndEraseRemovesThem) {
  // The dc:title entry belongs to another namespace; size() counts only velunda entries, so after
  // set it is 3: the two defaults plus thread-palette.
  auto doc = load(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:dc="http://purl.org/dc/elements/1.1/">
      <metadata><dc:title>x</dc:title></metadata></svg>)");
  VelundaMetadata metadata(doc->root());
  metadata.set("thread-palette", "Madeira");
  EXPECT_EQ(metadata.size(), 3u);
  // erase reports true only when it removed something, so the second call on the same key gives
  // false.
  EXPECT_TRUE(metadata.erase("thread-palette"));
  EXPECT_FALSE(metadata.erase("thread-palette"));
  EXPECT_EQ(metadata.size(), 2u);
  EXPECT_EQ(metadata.to_json(), nlohmann::json({{"min_stitch_len_mm", 0.1}, {"collapse_len_mm", 3}}));
  // The foreign metadata entry survives the erase untouched.
  EXPECT_NE(doc->to_string().find("<dc:title>x</dc:title>"), std::string::npos);
}

TEST_F(MetadataTest, KeysThatCannotBeElementNamesAreRefused) {
  auto doc = load(EMPTY_SVG);
  VelundaMetadata metadata(doc->root());
  // The empty key, a key with a space, one with a colon, one with a leading digit and one with
  // angle brackets are not valid element local names, and set rejects each of them with
  // invalid_argument.
  for (const char* key : {"", "two words", "a:b", "1abc", "<x>"}) {
    EXPECT_THROW(metadata.set(key, 1), std::invalid_argument) << key;
  }
}

TEST_F(MetadataTest, PageColor) {
  auto doc = load(R"(<svg xmlns="http://www.w3.org/2000/svg"
      xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd">
      <sodipodi:namedview pagecolor="#505050"/></svg>)");
  // The page colour is read from the pagecolor attribute of the named view.
  EXPECT_EQ(get_pagecolor(doc->named_view()), "#505050");
  auto plain = load(EMPTY_SVG);
  // Without that attribute the result falls back to "white"; when an explicit fallback is passed,
  // that value is returned instead.
  EXPECT_EQ(get_pagecolor(plain->named_view()), "white");
  EXPECT_EQ(get_pagecolor(plain->named_view(true), "black"), "black");
}

}  // namespace
}  // namespace velunda
