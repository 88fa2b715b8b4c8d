// Small text helpers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velunda {

// The pieces of the text between delimiters that read as numbers (surrounding
// white space allowed), as numbers; pieces that do not are skipped.
std::vector<double> string_to_floats(std::string_view text, std::string_view delimiter = ",");

// The text without the suffix, when it ends with it.
std::string remove_suffix(std::string_view text, std::string_view suffix);

// The shortest decimal text that reads back as the same number ("0.3",
// "100", "1e+20").
std::string shortest_number_text(double value);

// The text with &, <, > and " escaped for XML text and attribute values.
std::string xml_escape(std::string_view text);

}  // namespace velunda
