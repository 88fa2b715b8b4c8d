// The selection-to-marker commands mark selected shapes with start markers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "extensions/selection_to_marker.hpp"
#include "marker.hpp"

namespace fs = std::filesystem;
using namespace velunda;

namespace {

fs::path write_document() {
  // The process id in the file name gives each test process its own file, so parallel runs never
  // overwrite one another's document.
  fs::path p = fs::temp_directory_path() / ("velunda-markers-" + std::to_string(::getpid()) + ".svg");
  std::ofstream(p) << "<svg xmlns='http://www.w3.org/2000/svg' "
                      "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape'>"
                      "<g id='g'><path id='a' d='M 0 0 L 10 0' style='stroke:red;fill:none'/>"
                      "<path id='b' d='M 0 5 L 10 5' style='stroke:red;fill:none'/></g></svg>";
  return p;
}

// Runs a command in-process, returning (document text, messages).
template <class Command>
std::pair<std::string, std::string> run(const std::vector<std::string>& args) {
  // Each call builds a new command, so no state carries over between the cases in a loop.
  Command command;
  std::ostringstream out, err;
  // Standard error is pointed at a string buffer while the command runs, so its messages can be
  // compared exactly. The old buffer is put back afterwards so later output reaches the terminal
  // again.
  auto* saved = std::cerr.rdbuf(err.rdbuf());
  command.run(args, out);
  std::cerr.rdbuf(saved);
  return {out.str(), err.str()};
}

}  // namespace

TEST(SelectionToMarker, MarksSelectedShapesWithTheirKind) {
  fs::path doc = write_document();
  struct Case {
    // A std::function lets one array hold the run instantiations for three different command
    // types.
    std::function<std::pair<std::string, std::string>(const std::vector<std::string>&)> run;
    const char* kind;
  } cases[] = {{run<SelectionToPattern>, "pattern"},
               {run<SelectionToGuideLine>, "guide-line"},
               {run<SelectionToAnchorLine>, "anchor-line"}};
  for (const auto& c : cases) {
    // Only path a is selected, although b has the same style.
    auto [svg, messages] = c.run({"--id=a", doc.string()});
    EXPECT_EQ(messages, "");
    std::string marker = std::string("marker-start:url(#velunda-") + c.kind + "-marker)";
    EXPECT_NE(svg.find(marker), std::string::npos) << c.kind;
    // Only the selected path, and one marker definition.
    EXPECT_EQ(svg.find(marker), svg.rfind(marker)) << c.kind;
    EXPECT_NE(svg.find(std::string("id=\"velunda-") + c.kind + "-marker\""), std::string::npos);
  }
  fs::remove(doc);
}

TEST(SelectionToMarker, EmptySelectionExplains) {
  fs::path doc = write_document();
  // There is no --id argument, so the selection is empty.
  auto [svg, messages] = run<SelectionToAnchorLine>({doc.string()});
  EXPECT_EQ(messages, "Please select at least one object to be marked as a anchor line.\n");
  EXPECT_EQ(svg.find("marker-start"), std::string::npos);
  fs::remove(doc);
}
