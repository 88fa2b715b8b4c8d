// Running a conversion command on a tiny document and reading back the
// result, for the satin and line conversion tool tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "elements/discovery.hpp"
#include "elements/element.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"

namespace satin_tools_test {

inline const std::string HEAD =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
    "xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd' "
    "xmlns:velunda='http://velunda.org/namespace' width='200mm' height='200mm' viewBox='0 0 755.9 755.9'>";

struct Result {
  std::string svg;
  std::string messages;
  int status = 0;
  std::unique_ptr<velunda::host::Document> document;
};

inline std::filesystem::path write_document(const std::string& body) {
  static int counter = 0;
  std::filesystem::path p = std::filesystem::temp_directory_path() /
                            ("velunda-satin-tools-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter++) + ".svg");
  std::ofstream(p) << HEAD << body << "</svg>";
  return p;
}

// Runs the command; a usage error (exit status 1) is caught and noted.
template <class Command>
Result run_command(const std::string& body, const std::vector<std::string>& args) {
  std::filesystem::path doc = write_document(body);
  std::vector<std::string> all = args;
  all.push_back(doc.string());
  Command command;
  std::ostringstream out, err;
  auto* saved = std::cerr.rdbuf(err.rdbuf());
  Result result;
  try {
    command.run(all, out);
  } catch (const std::exception& e) {
    result.status = 1;
    err << e.what();
  }
  std::cerr.rdbuf(saved);
  std::filesystem::remove(doc);
  result.svg = out.str();
  result.messages = err.str();
  velunda::register_velunda_namespace();
  if (!result.svg.empty()) result.document = velunda::host::Document::load_string(result.svg);
  return result;
}

// The stitch plan of the nodes the query finds, in document order; every
// element must pass its validation.
inline velunda::StitchPlan stitch_plan_of(const velunda::host::Document& document, const std::string& xpath) {
  velunda::ElementList elements = velunda::nodes_to_elements(document.xpath(xpath));
  std::vector<velunda::StitchGroup> groups;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    EXPECT_TRUE(elements[i]->validation_errors().empty()) << elements[i]->display_name();
    const velunda::StitchGroup* last = groups.empty() ? nullptr : &groups.back();
    const velunda::EmbroideryElement* next = i + 1 < elements.size() ? elements[i + 1].get() : nullptr;
    for (auto& group : elements[i]->embroider(last, next)) groups.push_back(std::move(group));
  }
  return velunda::stitch_groups_to_stitch_plan(groups);
}

// Jumps inside colour blocks (a block's first stitch does not count).
inline std::size_t jumps_within_blocks(const velunda::StitchPlan& plan) {
  std::size_t jumps = 0;
  for (const auto& block : plan) {
    for (std::size_t i = 1; i < block.stitches.size(); ++i) jumps += block.stitches[i].jump ? 1 : 0;
  }
  return jumps;
}

}  // namespace satin_tools_test
