// Fixtures of the lettering tests: the test font, copies of it with another
// font.json, and rendering a text into a fresh document.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/document.hpp"
#include "lettering/font.hpp"
#include "svg/tags.hpp"

namespace velunda::lettering::testing {

namespace fs = std::filesystem;

// VELUNDA_TEST_DIR is a build definition; fixtures sit in its "fixtures" folder.
inline fs::path fixture(const std::string& name) { return fs::path(VELUNDA_TEST_DIR) / "fixtures" / name; }
inline fs::path test_font_dir() { return fixture("test_font"); }

// Binary mode writes the bytes unchanged with no newline translation, and any existing file is
// truncated.
inline void write_text_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A temporary folder removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    // The static atomic counter together with the process id keeps names distinct between TempDirs
    // in one process and between test processes running side by side.
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("velunda-lettering-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The test font's glyphs with another font.json.
class FontCopy {
 public:
  // Only →.svg is copied, so a copy has one variant and no licence; dir_ is declared before path_,
  // so it exists before path_ is set and removes the whole copy on destruction.
  explicit FontCopy(const std::string& font_json, const std::string& folder_name = "font_copy") {
    path_ = dir_.path() / folder_name;
    fs::create_directories(path_);
    fs::copy_file(test_font_dir() / "→.svg", path_ / "→.svg");
    write_text_file(path_ / "font.json", font_json);
  }
  const fs::path& path() const { return path_; }

 private:
  TempDir dir_;
  fs::path path_;
};

struct RenderedText {
  // Members are initialised in declaration order, document before font; group is assigned in the
  // body, after the namespace is registered.
  RenderedText(const fs::path& font_dir, const std::string& text, const RenderOptions& options = {})
      : document(host::Document::create()), font(std::make_unique<Font>(font_dir)) {
    register_velunda_namespace();
    group = document->root().add_child("svg:g");
    font->render_text(text, group, options);
  }
  std::unique_ptr<host::Document> document;
  std::unique_ptr<Font> font;
  // group refers into document's tree, so it stays usable only while this object lives.
  host::Element group;
};

// Collects, in the order descendants() yields them, every element whose velunda:letter-group
// equals mark, such as "line", "word" or "glyph".
inline std::vector<host::Element> marked(host::Element group, const std::string& mark) {
  std::vector<host::Element> out;
  for (host::Element node : group.descendants()) {
    if (node.get("velunda:letter-group", "") == mark) out.push_back(node);
  }
  return out;
}

inline std::vector<std::string> glyph_positions(host::Element group) {
  std::vector<std::string> out;
  // A glyph without a transform contributes an empty string, as the first glyph of a line does
  // when it sits at the origin.
  for (host::Element glyph : marked(group, "glyph")) out.push_back(glyph.get("transform", ""));
  return out;
}

inline std::vector<std::string> glyph_labels(host::Element group) {
  std::vector<std::string> out;
  for (host::Element glyph : marked(group, "glyph")) out.push_back(glyph.label());
  return out;
}

}  // namespace velunda::lettering::testing
