// Every command that adds elements, run on a document that binds SVG as the
// default namespace (no "svg:" prefix) and places its layer with a scale
// that gives long numbers: the output parses, uses no made-up namespace
// prefix, loses no namespace on an attribute, gives every element a unique
// id that is a valid XML name, and writes path data with at most 8
// significant digits per number.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "extensions/break_apart.hpp"
#include "extensions/fill_to_satin.hpp"
#include "extensions/fill_to_stroke.hpp"
#include "extensions/jump_to_stroke.hpp"
#include "extensions/knockdown_fill.hpp"
#include "extensions/redwork.hpp"
#include "extensions/satin_multicolor.hpp"
#include "extensions/satin_to_stroke.hpp"
#include "extensions/stroke_to_satin.hpp"
#include "extensions/zigzag_line_to_satin.hpp"
#include "host/document.hpp"
#include "render_test_support.hpp"

namespace velunda {
namespace {

using render_test::run_command;
using render_test::RunResult;

// SVG is the default namespace, so any "svg:" prefix in the output has been invented. Coordinates
// multiplied by the layer's scale come out as long decimals, which is what the digit check further
// down catches.
const std::string DOCUMENT_OPEN =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
    "xmlns:velunda='http://velunda.org/namespace' width='100mm' height='100mm' viewBox='0 0 100 100'>"
    "<g id='layer1' inkscape:groupmode='layer' transform='scale(0.26458333333333)'>";

// Each id is aimed at one command. s and t are open strokes. f is a rectangle with a rectangular
// hole for knockdown_fill and break_apart. bar is a filled bar that r1 and r2 cross vertically at
// x 60 and 320 for fill_to_satin. sat is a satin of two horizontal rails and one crossing rung. z
// is a zigzag line.
const std::string BODY =
    "<path id='s' d='M 40,40 C 100,20 200,60 300,40' style='fill:none;stroke:#ff0000;stroke-width:1'/>"
    "<path id='t' d='M 40,200 L 300,200' style='fill:none;stroke:#ff0000;stroke-width:1'/>"
    "<path id='f' d='M 20,250 H 220 V 370 H 20 Z M 60,280 H 120 V 330 H 60 Z' style='fill:#00aa00'/>"
    "<path id='bar' d='M 20,100 H 360 V 160 H 20 Z' style='fill:#804000'/>"
    "<path id='r1' d='M 60,90 L 60,170' style='fill:none;stroke:#000;stroke-width:1'/>"
    "<path id='r2' d='M 320,90 L 320,170' style='fill:none;stroke:#000;stroke-width:1'/>"
    "<path id='sat' velunda:satin_column='true' d='M 40,400 L 300,400 M 40,440 L 300,440 M 60,390 L 60,450' "
    "style='fill:none;stroke:#0000ff;stroke-width:1'/>"
    "<path id='z' d='M 40,300 L 60,330 L 80,300 L 100,330 L 120,300' "
    "style='fill:none;stroke:#000;stroke-width:1'/>";

// name feeds SCOPED_TRACE so a failure names its command; run takes the input SVG text and returns
// the command's result.
struct CreatingCommand {
  const char* name;
  std::function<RunResult(const std::string&)> run;
};

template <class Command>
CreatingCommand command(const char* name, std::vector<std::string> args) {
  // args are captured by value, so the lambda still holds them when it runs after command() has
  // returned.
  return {name, [args](const std::string& svg) { return run_command<Command>(svg, args); }};
}

// Significant digits of a number as written ("94.48819999999999" has 16).
std::size_t significant_digits(const std::string& number) {
  // The exponent is dropped before counting. For example, "1.5e-3" counts the digits of "1.5",
  // which are 2.
  std::string mantissa = number.substr(0, number.find_first_of("eE"));
  std::string digits;
  for (char c : mantissa)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  const auto first = digits.find_first_not_of('0');
  // All zeros, such as "0" or "0.000", counts as 0 significant digits.
  if (first == std::string::npos) return 0;
  digits = digits.substr(first);
  // With a decimal point, trailing zeros count as written. "0.00120" leaves "120" after its
  // leading zeros go, so it has 3; without a point, "1200" drops its trailing zeros and has 2.
  if (mantissa.find('.') != std::string::npos) return digits.size();
  return digits.find_last_not_of('0') + 1;
}

TEST(CreatedElements, AreCleanSvg) {
  const CreatingCommand commands[] = {
      command<StrokeToSatin>("stroke_to_satin", {"--id=s"}),
      command<SatinMulticolor>("satin_multicolor", {"--id=sat", "--colors=#ff0000,#00ff00", "--random-seed=1"}),
      command<KnockdownFill>("knockdown_fill", {"--id=f"}),
      command<BreakApart>("break_apart", {"--id=f"}),
      command<FillToStroke>("fill_to_stroke", {"--id=bar"}),
      command<FillToSatin>("fill_to_satin", {"--id=bar", "--id=r1", "--id=r2"}),
      command<Redwork>("redwork", {"--id=s", "--id=t"}),
      command<JumpToStroke>("jump_to_stroke", {"--id=s", "--id=t"}),
      command<SatinToStroke>("satin_to_stroke", {"--id=sat"}),
      command<ZigzagLineToSatin>("zigzag_line_to_satin", {"--id=z", "--smoothing=false"}),
  };
  // Accepts only names that start with a letter or an underscore and go on with letters, digits,
  // '_', '.' or '-'.
  const std::regex id_name("^[A-Za-z_][A-Za-z0-9_.-]*$");
  // Matches each number in path data, including a sign and an exponent. Command letters, commas
  // and spaces fall between matches.
  const std::regex number("[-+]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?");
  for (const CreatingCommand& c : commands) {
    SCOPED_TRACE(c.name);
    // Each command gets the same fresh input, so no command sees another's output.
    const std::string input = DOCUMENT_OPEN + BODY + "</g></svg>";
    RunResult result = c.run(input);
    ASSERT_TRUE(result.document) << result.err << result.out;
    // Output equal to the input would mean the command created nothing.
    EXPECT_NE(result.out, input);
    // "default:" would be a prefix made up for the default namespace; " satin_column=" would be
    // the attribute with its namespace prefix lost.
    EXPECT_EQ(result.out.find("default:"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(" satin_column="), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("<svg:"), std::string::npos) << result.out;

    std::set<std::string> ids;
    for (host::Element e : result.document->root().descendants()) {
      const std::optional<std::string> id = e.get("id");
      // Paths and groups must carry an id; other elements are checked only when they have one.
      if (e.is(host::Tag::Path) || e.is(host::Tag::Group)) {
        EXPECT_TRUE(id) << e.tag_name() << " without id";
      }
      if (!id) continue;
      EXPECT_TRUE(std::regex_match(*id, id_name)) << *id;
      // insert() returns false in second when the id is already in the set, which marks a
      // duplicate.
      EXPECT_TRUE(ids.insert(*id).second) << "duplicate id " << *id;
      if (!e.is(host::Tag::Path)) continue;
      // Only path data is checked for long numbers, and a path without d gives an empty string
      // with no matches.
      const std::string d = e.get("d", "");
      for (auto it = std::sregex_iterator(d.begin(), d.end(), number); it != std::sregex_iterator(); ++it)
        EXPECT_LE(significant_digits(it->str()), 8u) << *id << ": " << it->str();
    }
  }
}

}  // namespace
}  // namespace velunda
