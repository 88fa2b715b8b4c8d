// ThreadPalette: the threads of one GIMP palette file (.gpl), each with its
// CIE L*a*b* value for nearest-colour matching.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "threads/color_difference.hpp"
#include "threads/thread_color.hpp"

namespace velunda {

class ThreadPalette {
 public:
  struct Thread {
    ThreadColor color;
    LabColor lab;
  };

  ThreadPalette() = default;

  // Reads a palette file. A file that cannot be read, is not UTF-8 or does
  // not start with "GIMP Palette" gives a palette with is_gimp_palette()
  // false and the reason in error(); it never throws for bad content.
  static ThreadPalette from_file(const std::filesystem::path& path);
  // The same on the text of a file.
  static ThreadPalette from_text(std::string_view text);

  // The manufacturer: the name line without a leading "Name: Velunda: ".
  const std::string& name() const { return name_; }
  bool is_gimp_palette() const { return is_gimp_palette_; }
  const std::string& error() const { return error_; }

  // The threads in file order; a colour that appears twice keeps its first
  // line.
  const std::vector<Thread>& threads() const { return threads_; }
  std::size_t size() const { return threads_.size(); }
  bool empty() const { return threads_.empty(); }
  auto begin() const { return threads_.begin(); }
  auto end() const { return threads_.end(); }

  // The numbers (1-based) of the thread lines that did not read as a thread
  // and were skipped; blank lines and "#" comments are not counted.
  const std::vector<std::size_t>& skipped_lines() const { return skipped_lines_; }

  // Membership by exact RGB value.
  bool contains(const ThreadColor& color) const { return index_.contains(color); }

  // The thread with the smallest CIE94 difference to the colour, the first
  // in file order on a tie; nullptr for an empty palette.
  const ThreadColor* nearest_color(const ThreadColor& color) const;

 private:
  void add_thread(ThreadColor&& color);

  std::string name_;
  bool is_gimp_palette_ = false;
  std::string error_;
  std::vector<Thread> threads_;
  std::vector<std::size_t> skipped_lines_;
  std::unordered_map<ThreadColor, std::size_t> index_;
};

}  // namespace velunda
