// The stitch budget of objects and designs (see stitch_limits.hpp): the
// estimates that are checked before stitches are made, and the messages
// that name the object and the parameters when a budget is exceeded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "stitch_plan/stitch_group.hpp"

namespace velunda {

class EmbroideryElement;
class FillStitch;

// Stitches of rows `row_spacing` apart made of stitches at most
// `stitch_length` long over `area` (all in user units): one stitch per
// spacing-by-length cell, plus the ends of the rows. Infinite for unusable
// spacings or lengths.
double estimate_row_stitches(double area, double height, double row_spacing, double stitch_length);

// Stitches of a line of `length` at most `stitch_length` apart, sewn
// `passes` times.
double estimate_line_stitches(double length, double stitch_length, double passes = 1.0);

// Stops the element (its VelundaException, naming it) when `estimate`
// exceeds MAX_STITCHES_PER_ELEMENT. `parameters` are the labels of the
// parameters that set the count, shown to the user.
void check_element_budget(const EmbroideryElement& element, double estimate,
                          const std::vector<std::string>& parameters);

// The fill's estimate: its rows and underlay layers over its shape (grown
// by a positive expand), from the row spacings and stitch lengths. Stops
// the fill as check_element_budget does, naming the parameters of the
// part that needs the most stitches.
void check_fill_budget(const FillStitch& fill);

// The running total of a design's stitches as its objects are stitched.
class PlanBudget {
 public:
  // Adds the groups an element produced; stops with a message naming the
  // element when the design passes MAX_STITCHES_PER_PLAN.
  void add(const EmbroideryElement& element, const std::vector<StitchGroup>& groups);
  std::size_t stitches() const { return stitches_; }

 private:
  std::size_t stitches_ = 0;
};

// A cautious floor of the stitches the element will make, from its shape
// and parameters without stitching: row fills and running stitches; 0 for
// what cannot be told cheaply.
double minimum_stitches(const EmbroideryElement& element);

// Stops the command at once, before anything is stitched, when the
// elements' minimum_stitches() together already pass MAX_STITCHES_PER_PLAN;
// the message names the object that needs the most.
void check_design_estimate(const std::vector<std::unique_ptr<EmbroideryElement>>& elements);

// Stops the command with a message when a design of `stitches` stitches
// copied `copies` times would pass MAX_STITCHES_PER_PLAN; `option` names
// the option that asked for the copies.
void check_copies_budget(std::size_t stitches, double copies, const std::string& option);

}  // namespace velunda
