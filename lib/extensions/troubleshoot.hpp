// troubleshoot: validates every element of the selection (or document) and
// draws a pointer with a short label at each problem into a "Troubleshoot"
// layer, next to a panel that explains every problem type found.
#pragma once

#include <string>
#include <vector>

#include "elements/validation.hpp"
#include "extensions/base.hpp"

namespace velunda {

inline constexpr const char* VALIDATION_LAYER_ID = "__validation_layer__";
inline constexpr const char* VALIDATION_ERRORS_ID = "__validation_errors__";
inline constexpr const char* VALIDATION_WARNINGS_ID = "__validation_warnings__";
inline constexpr const char* VALIDATION_IGNORED_ID = "__validation_ignored__";

// The pointer and label colour of each kind of problem.
std::string troubleshoot_kind_color(ValidationMessage::Kind kind);

// The text cut greedily at blanks into lines of at most `width` characters
// (code points); a word longer than a line is broken. Blank runs between
// words are dropped, as they are at line ends.
std::vector<std::string> wrap_text(const std::string& text, std::size_t width = 60);

class Troubleshoot : public VelundaExtension {
  VELUNDA_COMMAND(Troubleshoot)
 public:
  Troubleshoot();
  void effect() override;

 private:
  // One problem type as the explanation panel shows it.
  struct ProblemType {
    std::string name;
    std::string description;
    std::vector<std::string> steps_to_solve;
  };
  struct KindGroup {
    ValidationMessage::Kind kind;
    host::Element group;
    std::vector<ProblemType> types;
  };

  void create_layer();
  void insert_pointer(KindGroup& kind_group, const ValidationMessage& problem);
  void add_descriptions();
  KindGroup& group_of(ValidationMessage::Kind kind);

  host::Element layer_;
  std::vector<KindGroup> kinds_;
  std::string correction_transform_;
  double pointer_size_ = 0.0;
  double font_size_ = 0.0;
};

}  // namespace velunda
