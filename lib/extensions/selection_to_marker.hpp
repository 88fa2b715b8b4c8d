// selection_to_pattern, selection_to_guide_line, selection_to_anchor_line:
// mark the selected objects with a start marker of one kind.
#pragma once

#include "extensions/base.hpp"

namespace velunda {

// A base for commands that mark selected objects: effect is shared, and each subclass only names
// the marker kind and the empty-selection message.
class SelectionToMarker : public VelundaExtension {
 public:
  void effect() override;

 protected:
  // Passed to set_marker for the "start" marker of each embroiderable selected node.
  virtual const char* marker_kind() const = 0;
  // Printed when the selection is empty.
  virtual std::string empty_selection_message() const = 0;
};

// The pattern, guide-line and anchor-line subclasses differ only in these two values.
class SelectionToPattern : public SelectionToMarker {
  VELUNDA_COMMAND(SelectionToPattern)
 protected:
  const char* marker_kind() const override { return "pattern"; }
  std::string empty_selection_message() const override;
};

class SelectionToGuideLine : public SelectionToMarker {
  VELUNDA_COMMAND(SelectionToGuideLine)
 protected:
  const char* marker_kind() const override { return "guide-line"; }
  std::string empty_selection_message() const override;
};

class SelectionToAnchorLine : public SelectionToMarker {
  VELUNDA_COMMAND(SelectionToAnchorLine)
 protected:
  const char* marker_kind() const override { return "anchor-line"; }
  std::string empty_selection_message() const override;
};

}  // namespace velunda
