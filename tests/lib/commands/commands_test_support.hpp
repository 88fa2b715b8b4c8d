// Helpers of the command symbol tests: small documents, temporary files and
// capturing the error stream.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "host/document.hpp"
#include "svg/tags.hpp"

namespace velunda::test {

inline std::string svg_text(const std::string& body, const std::string& root_attrs) {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
         "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
         "xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd' " +
         root_attrs + ">" + body + "</svg>";
}

inline std::unique_ptr<host::Document> load_svg(const std::string& body, const std::string& root_attrs) {
  register_velunda_namespace();
  return host::Document::load_string(svg_text(body, root_attrs));
}

// Collects what is written to std::cerr while it lives.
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
            ("velunda-commands-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".svg");
    std::ofstream(path_) << text;
  }
  ~TempSvg() { std::filesystem::remove(path_); }
  TempSvg(const TempSvg&) = delete;
  TempSvg& operator=(const TempSvg&) = delete;
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace velunda::test
