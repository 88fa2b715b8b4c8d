// Running the stitch plan rendering commands in-process on a small
// multi-layer design of strokes, as the editor would run them.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "exceptions.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"

namespace velunda::render_test {

// Two visible layers with a red and a blue stroke, and a hidden layer whose
// stroke is not stitched. Millimetre user units on a 100 x 100 page.
inline const std::string DESIGN =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
    "xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd' "
    "width='100mm' height='100mm' viewBox='0 0 100 100'>"
    "<sodipodi:namedview id='view' pagecolor='#ffffff'/>"
    "<g id='layer1' inkscape:groupmode='layer' inkscape:label='Lines'>"
    "<path id='red' d='M 10,10 L 60,10 L 60,40' style='fill:none;stroke:#ff0000;stroke-width:0.3'/>"
    "</g>"
    "<g id='layer2' inkscape:groupmode='layer' inkscape:label='Hidden' style='display:none'>"
    "<path id='ghost' d='M 5,5 L 95,95' style='fill:none;stroke:#00ff00;stroke-width:0.3'/>"
    "</g>"
    "<g id='layer3' inkscape:groupmode='layer' inkscape:label='Curve'>"
    "<path id='blue' d='M 10,60 C 30,90 60,30 90,60' style='fill:none;stroke:#0000ff;stroke-width:0.3'/>"
    "</g>"
    "</svg>";

class CaptureStderr {
 public:
  CaptureStderr() : old_(std::cerr.rdbuf(buffer_.rdbuf())) {}
  ~CaptureStderr() { std::cerr.rdbuf(old_); }
  CaptureStderr(const CaptureStderr&) = delete;
  CaptureStderr& operator=(const CaptureStderr&) = delete;
  std::string text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};

// A document file in the temporary directory, removed with this object.
class TempSvg {
 public:
  explicit TempSvg(const std::string& text) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("velunda-render-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".svg");
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~TempSvg() { std::filesystem::remove(path_); }
  TempSvg(const TempSvg&) = delete;
  TempSvg& operator=(const TempSvg&) = delete;
  std::string path() const { return path_.string(); }
  std::string content() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path path_;
};

struct RunResult {
  std::string out;  // what the command wrote as its output
  std::string err;
  std::optional<int> exit_status;            // set when the command ended the process
  std::unique_ptr<host::Document> document;  // the output read as SVG
};

template <typename Command>
RunResult run_command(const std::string& svg, std::vector<std::string> args) {
  register_velunda_namespace();
  TempSvg file(svg);
  args.push_back(file.path());
  Command command;
  std::ostringstream out;
  RunResult result;
  {
    CaptureStderr err;
    try {
      command.run(args, out);
    } catch (const SystemExit& exit) {
      result.exit_status = exit.status();
    }
    result.err = err.text();
  }
  result.out = out.str();
  if (result.out.starts_with("<")) result.document = host::Document::load_string(result.out);
  return result;
}

}  // namespace velunda::render_test
