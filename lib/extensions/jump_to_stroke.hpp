// jump_to_stroke: where the thread would jump from one object to the next
// of the same colour, a running stitch path sews the way instead (or the
// neighbouring strokes are extended to meet).
#pragma once

#include <set>
#include <string>

#include "extensions/base.hpp"

namespace velunda {

class JumpToStroke : public VelundaExtension {
  VELUNDA_COMMAND(JumpToStroke)
 public:
  JumpToStroke();
  void effect() override;

 private:
  void split_subpaths();
  // Joins the end point `s` of `previous` to the start point `e` of
  // `element`.
  void connect(const EmbroideryElement& previous, const EmbroideryElement& element, const Point& s, const Point& e,
               const std::optional<ThreadColor>& color);
  bool mergeable(const EmbroideryElement& element, const EmbroideryElement& other) const;

  std::set<std::string> selected_ids_;
};

}  // namespace velunda
