// Names from documents and options reduced to one plain file-name component.
#include "utils/file_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velunda {
namespace {

// Each pair is an input name and the single component expected back with "fallback" as the
// fallback. Folder parts go after either slash or backslash. A one-letter drive prefix is dropped
// ("C:evil", "a:b"), while in "ab:c" the colon becomes an underscore. Each of <>?|*" becomes an
// underscore and control characters are dropped. Trailing dots and spaces are trimmed, and
// anything left empty or only dots gives the fallback.
TEST(PlainFileName, NeverLeavesTheFolderOnEitherSystem) {
  const std::pair<std::string, std::string> cases[] = {
      {"rose", "rose"},
      {"my rose.svg", "my rose.svg"},
      {"../../x/victim.svg", "victim.svg"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\Windows\\evil.dst", "evil.dst"},
      {"C:evil", "evil"},
      {"C:\\x\\y", "y"},
      {"a:b", "b"},
      {"ab:c", "ab_c"},
      {"<what?>|*\"", "_what_____"},
      {"line\nbreak\x7f", "linebreak"},
      {"trailing. . ", "trailing"},
      {"...", "fallback"},
      {"..", "fallback"},
      {".", "fallback"},
      {"dir/", "fallback"},
      {"", "fallback"},
      {".hidden", ".hidden"},
      {"rösé", "rösé"},
  };
  // Streaming the input names the failing case in the test output.
  for (const auto& [name, expected] : cases) EXPECT_EQ(plain_file_name(name, "fallback"), expected) << name;
}

TEST(PlainFileName, FallbackIsReducedTooAndNeverEmpty) {
  EXPECT_EQ(plain_file_name("..", "../doc"), "doc");
  EXPECT_EQ(plain_file_name("", ".."), "embroidery");
  EXPECT_EQ(plain_file_name("/"), "embroidery");
}

TEST(PlainFileName, LongNamesAreCutOnACharacterBoundary) {
  // 'a' then two-byte characters: the limit falls inside one of them.
  std::string name = "a";
  for (int i = 0; i < 150; ++i) name += "é";
  // The name is one byte plus 150 two-byte characters, so a cut at MAX_PLAIN_FILE_NAME would split
  // a character. That half character is dropped, leaving one byte under the limit and a whole "é"
  // at the end.
  const std::string plain = plain_file_name(name);
  EXPECT_EQ(plain.size(), MAX_PLAIN_FILE_NAME - 1);
  EXPECT_EQ(plain.substr(plain.size() - 2), "é");
  EXPECT_EQ(plain_file_name(std::string(1000, 'x')).size(), MAX_PLAIN_FILE_NAME);
}

}  // namespace
}  // namespace velunda
