// thread_list: the design's threads as a plain-text list on standard
// output, and reading such lists (and other thread lists) back as colours.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extensions/base.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "threads/palette.hpp"

namespace velunda {

// The thread list text: design details, one line per colour block in
// sewing order and each distinct thread once. Read back by
// read_threadlist_colors().
std::string get_threadlist(const StitchPlan& stitch_plan, const std::string& design_name);

// "<name> #<number> - <manufacturer> (#rrggbb)"; an absent name reads
// "Unknown", an absent number or manufacturer leaves its part out.
std::string threadlist_line(const ThreadColor& color);

// A size in millimetres as the thread list prints it: rounded to two
// decimals, shortest form, at least one decimal ("100.0", "50.25").
std::string threadlist_size_text(double millimetres);

// One colour of a thread list: "#rrggbb" (absent when the line named none)
// and, for cutwork, the needle number.
struct ThreadListEntry {
  std::optional<std::string> color;
  std::optional<std::string> cutwork_needle;
};

// A list written by get_threadlist: every line that begins with a digit,
// with the first "(#rrggbb)" in it as its colour. Reading ends at the
// "Thread Used" heading, whose lines repeat the threads and may begin with a
// digit themselves.
std::vector<ThreadListEntry> read_threadlist_colors(std::string_view text);

// Any other list: every line that begins with a digit; its words after the
// first ("#" removed) are looked up as catalogue numbers of the palette.
std::vector<ThreadListEntry> read_threadlist_numbers(std::string_view text, const ThreadPalette& palette);

class ThreadList : public VelundaExtension {
  VELUNDA_COMMAND(ThreadList)
 public:
  void run(const std::vector<std::string>& args, std::ostream& out) override;
  void effect() override;

 private:
  std::ostream* out_ = nullptr;
};

}  // namespace velunda
