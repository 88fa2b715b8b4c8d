// The option parser and the effect command run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/effect.hpp"
#include "host/utils.hpp"

namespace velunda::host {
namespace {

// Checks the command-line option parser and the effect command built on it. make_parser declares
// one option of each value type with a default, plus an ignored notebook option, and each test
// builds a fresh parser from it. parse turns an argument list into Options, whose typed getters,
// given(), ids() and input_file() are then checked, while bad input throws a UsageError naming the
// option. The Recolour subclass drives run: its added colour option is parsed, the file is loaded
// through the overridable load, effect() edits the selected ids, and the document is written to a
// stream unless effect throws SkipOutput.
OptionParser make_parser() {
  OptionParser parser;
  parser.add_string("title", "none");
  parser.add_integer("count", 3);
  parser.add_decimal("length", 1.5);
  parser.add_boolean("flag", false);
  parser.ignore("notebook");
  return parser;
}

TEST(OptionParser, BothFormsIdsAndDocument) {
  // --id may repeat and is kept in order with duplicates, giving a, b, a; the one bare argument
  // becomes the input file and notebook is accepted and dropped.
  const Options o =
      make_parser().parse({"--id=a", "--title", "hello world", "--count=-7", "--length=2.5e1", "--flag=true",
                           "--id", "b", "--notebook=tab2", "--id=a", "drawing.svg"});
  EXPECT_EQ(o.string("title"), "hello world");
  EXPECT_EQ(o.integer("count"), -7);
  EXPECT_DOUBLE_EQ(o.decimal("length"), 25.0);
  EXPECT_TRUE(o.boolean("flag"));
  EXPECT_EQ(o.ids(), (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_EQ(o.input_file(), "drawing.svg");
  EXPECT_TRUE(o.given("count"));
  const Options defaults = make_parser().parse({});
  EXPECT_EQ(defaults.string("title"), "none");
  EXPECT_EQ(defaults.integer("count"), 3);
  EXPECT_FALSE(defaults.given("count"));
  EXPECT_FALSE(defaults.input_file());
  // Wrong type or an undeclared name is a programming error, so it throws logic_error rather than
  // UsageError.
  EXPECT_THROW(defaults.integer("title"), std::logic_error);
  EXPECT_THROW(defaults.integer("undeclared"), std::logic_error);
}

TEST(OptionParser, ShortFormsStandForTheirLongNames) {
  auto parser = [] {
    OptionParser p = make_parser();
    // Declares again each option make_parser already has, this time chaining a short letter onto
    // it.
    p.add_string("title", "none").short_name('t').label("Title");
    p.add_integer("count", 3).short_name('c');
    p.add_decimal("length", 1.5).short_name('l');
    p.add_boolean("flag", false).short_name('f');
    return p;
  };
  struct Case {
    std::vector<std::string> args;
    std::string title;
    long long count;
    double length;
    bool flag;
  } cases[] = {
      {{"-t", "hello", "-c", "-7", "-l", "2", "-f", "true", "drawing.svg"}, "hello", -7, 2.0, true},
      {{"-t=hi", "-c=4", "-l=0.5", "-f=true", "drawing.svg"}, "hi", 4, 0.5, true},
      {{"-thi there", "-c12", "-l-1", "-ffalse", "drawing.svg"}, "hi there", 12, -1.0, false},
      // The long and short forms mix; the last one given wins.
      {{"--title=a", "-t", "b", "--count=1", "drawing.svg"}, "b", 1, 1.5, false},
  };
  // Cases cover a separate value, =value and an attached value, where -thi there gives hi there
  // and -l-1 gives -1.
  for (const Case& c : cases) {
    const Options o = parser().parse(c.args);
    EXPECT_EQ(o.string("title"), c.title) << c.args[0];
    EXPECT_EQ(o.integer("count"), c.count) << c.args[0];
    EXPECT_DOUBLE_EQ(o.decimal("length"), c.length) << c.args[0];
    EXPECT_EQ(o.boolean("flag"), c.flag) << c.args[0];
    EXPECT_EQ(o.input_file(), "drawing.svg");
    EXPECT_TRUE(o.given("title") || c.title == "none");
  }
  // A negative number as a value or as the document is no option.
  EXPECT_EQ(parser().parse({"--count", "-3", "-5"}).input_file(), "-5");

  // Unknown letter, a non-integer after = and a missing value are all user errors.
  EXPECT_THROW(parser().parse({"-x", "1"}), UsageError);
  EXPECT_THROW(parser().parse({"-c=abc"}), UsageError);
  EXPECT_THROW(parser().parse({"-t"}), UsageError);
  // Two options cannot share a letter.
  OptionParser clash = parser();
  // c already belongs to count, so claiming it again throws at declaration and the letter still
  // maps to count.
  EXPECT_THROW(clash.add_integer("columns", 1).short_name('c'), std::logic_error);
  EXPECT_EQ(clash.long_name('c'), "count");
}

TEST(OptionParser, UsageErrorsNameTheOption) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--flag=yes"}, "option --flag: invalid boolean"},
      {{"--flag=True"}, "option --flag: invalid boolean"},
      {{"--count=1.5"}, "option --count: invalid integer value '1.5'"},
      {{"--count="}, "option --count: invalid integer"},
      {{"--length=abc"}, "option --length: invalid decimal"},
      {{"--length=1e999"}, "option --length: invalid decimal"},
      {{"--colour=red"}, "unknown option --colour"},
      {{"--title"}, "option --title needs a value"},
      {{"a.svg", "b.svg"}, "unexpected argument 'b.svg'"},
  };
  // A parse that succeeds reaches ADD_FAILURE; the message is matched as a substring. Booleans are
  // case-sensitive, so True fails, and 1e999 overflows a double.
  for (const auto& c : cases) {
    try {
      make_parser().parse(c.args);
      ADD_FAILURE() << c.message;
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

class Recolour : public EffectExtension {
 public:
  // Declared in the constructor so it exists before run parses the arguments.
  Recolour() { arg_parser.add_string("colour", "red"); }
  void effect() override {
    for (Element e : document->selection()) e.set("fill", options.string("colour"));
    // Thrown after the fills are set, so run still edits the document but writes nothing.
    if (options.string("colour") == "skip") throw SkipOutput();
  }
  // Tags the root so the test can see that run loads through this override.
  std::unique_ptr<Document> load(const std::filesystem::path& path) override {
    auto doc = EffectExtension::load(path);
    doc->root().set("data-loaded", "yes");
    return doc;
  }
};

TEST(EffectExtension, RunsAndWritesTheDocument) {
  const auto doc = Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg'><path id='a'/><path id='b'/><path id='c'/></svg>");
  TemporaryFile file = write_temporary_file(*doc);
  Recolour command;
  std::ostringstream out;
  // Ids c and a are given in that order; the first selected element is c, so the selection follows
  // command-line order, and b stays unfilled.
  EXPECT_TRUE(command.run({"--id=c", "--colour=blue", "--id=a", file.path().string()}, out));
  const auto written = Document::load_string(out.str());
  EXPECT_EQ(written->get_element_by_id("a").get("fill"), "blue");
  EXPECT_FALSE(written->get_element_by_id("b").has("fill"));
  EXPECT_EQ(written->root().get("data-loaded"), "yes");
  EXPECT_EQ(command.document->selection().first().get_id(), "c");

  std::ostringstream skipped;
  // run returns false and leaves the stream empty when the effect skips output.
  EXPECT_FALSE(Recolour().run({"--colour=skip", file.path().string()}, skipped));
  EXPECT_TRUE(skipped.str().empty());
}

TEST(EffectExtension, BadDocumentAndMissingPath) {
  TemporaryFile bad(".svg");
  std::ofstream(bad.path()) << "<svg><g></svg>";
  std::ostringstream out;
  // Mismatched tags make the load throw XmlSyntaxError out of run, and no arguments at all is a
  // UsageError; nothing is written in either case.
  EXPECT_THROW(Recolour().run({bad.path().string()}, out), XmlSyntaxError);
  EXPECT_THROW(Recolour().run({}, out), UsageError);
  EXPECT_TRUE(out.str().empty());
}

TEST(Utilities, UserExtensionDirectory) {
  const char* saved = std::getenv("INKSCAPE_PROFILE_DIR");
  const std::string saved_value = saved ? saved : "";
  setenv("INKSCAPE_PROFILE_DIR", "/tmp/profile", 1);
  // The profile variable wins and gets extensions appended; without it XDG_CONFIG_HOME is used
  // with inkscape/extensions.
  EXPECT_EQ(user_extension_dir(), std::filesystem::path("/tmp/profile/extensions"));
  unsetenv("INKSCAPE_PROFILE_DIR");
  setenv("XDG_CONFIG_HOME", "/tmp/config", 1);
  EXPECT_EQ(user_extension_dir(), std::filesystem::path("/tmp/config/inkscape/extensions"));
  unsetenv("XDG_CONFIG_HOME");
  // Puts the profile variable back only if it was set before the test.
  if (saved) setenv("INKSCAPE_PROFILE_DIR", saved_value.c_str(), 1);
}

}  // namespace
}  // namespace velunda::host
