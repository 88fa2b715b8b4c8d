// The --actions text of the editor's command line, built from checked
// values only.
//
// Inkscape splits an actions text at every ";" and each action at its first
// ":", trimming blanks around both, and in shell mode it reads one list per
// line. There is no escape: a value holding ";" or a line break starts a new
// action of its own choosing (an export of the document to any path, for
// instance). Every value therefore either is rebuilt from what it means (a
// colour becomes "#rrggbb", a number its decimal text) or is refused when it
// cannot be written safely (paths, ids).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velunda {

class InkscapeActions {
 public:
  // An action without argument ("export-do"). Action names are the
  // program's own constants: anything but lower-case letters, digits and
  // "-" is a programming error (std::logic_error).
  InkscapeActions& add(std::string_view action);
  // An object id; UsageError for an id that could be read as more than one
  // (anything beyond letters, digits, "_", "-" and ".").
  InkscapeActions& add_id(std::string_view action, std::string_view id);
  // A keyword argument the program chose ("png", "RGBA_16"); same rule as
  // action names, upper case and "_" allowed (std::logic_error otherwise).
  InkscapeActions& add_word(std::string_view action, std::string_view word);
  InkscapeActions& add_number(std::string_view action, double value);
  // A CSS colour from a document, re-written as "#rrggbb"; text that is not a
  // plain colour gives `fallback`.
  InkscapeActions& add_color(std::string_view action, std::string_view css_color,
                             std::string_view fallback = "#ffffff");
  // A file the action writes or reads: it must lie inside `folder` (the
  // command's own temporary folder) and be expressible in the list (see
  // safe_action_path); UsageError otherwise.
  InkscapeActions& add_path(std::string_view action, const std::filesystem::path& path,
                            const std::filesystem::path& folder);

  // The actions joined by "; ".
  std::string text() const;
  bool empty() const { return actions_.empty(); }

 private:
  std::vector<std::string> actions_;
};

// "#rrggbb" of a CSS colour with a real colour value (named, hexadecimal,
// rgb(), hsl() ...); `fallback` for anything else ("none", url(), junk).
std::string action_color(std::string_view css_color, std::string_view fallback = "#ffffff");

// The path's text when it can stand in an actions list unchanged: absolute,
// valid UTF-8, without ";", line breaks or other control characters, without
// blanks at either end and without "." or ".." parts. UsageError naming the
// path otherwise, so that a temporary folder with such a name is refused
// rather than split into actions.
std::string safe_action_path(const std::filesystem::path& path);

}  // namespace velunda
