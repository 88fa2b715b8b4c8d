// Drawing a stitch plan back into an SVG document: as plain lines that can be
// embroidered again stitch for stitch, or realistically, each stitch a small
// thread-shaped path lit by a filter. The drawing lives in one layer; the
// stitch plan preview, the PNG export and machine-file import all use it.
#pragma once

#include <string>
#include <vector>

#include "host/element.hpp"
#include "host/transform.hpp"
#include "stitch_plan/color_block.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "utils/point.hpp"

namespace velunda {

inline constexpr const char* STITCH_PLAN_LAYER_ID = "__velunda_stitch_plan__";
inline constexpr const char* REALISTIC_FILTER_ID = "realistic-stitch-filter";
// Attributes that remember how the preview changed the other layers.
inline constexpr const char* INVISIBLE_LAYERS_ATTRIBUTE = "velunda:invisible_layers";
inline constexpr const char* LAYER_VISIBILITY_ATTRIBUTE = "velunda:layer_visibility";

// A stitch drawn along the x axis from x = 0 back to x = -length, between
// y = 0 and y = 1.4, with small end caps; %s is the length.
inline constexpr const char* STITCH_PATH_TEMPLATE =
    "M0,0l0.55,-0.1,-0.55,0.1c0.613,0,0.613,1.4,0,1.4l0.55,0.1,-0.55,-0.1h-%sl-0.55,0.1,0.55,-0.1"
    "c-0.613,0,-0.613,-1.4,0,-1.4l-0.55,-0.1,0.55,0.1z";
inline constexpr double STITCH_HEIGHT = 1.398;

// Shortest text that reads back as the same double ("12", "0.25", "1e-05").
std::string shortest_number(double value);

// The runs of stitches of a block that are drawn as one line each: a trim
// ends a run (and so does a jump unless jumps are rendered); jumps, colour
// changes and stops are never points. A run of one point is kept: it is a
// stitch of the design like any other.
std::vector<std::vector<Point>> color_block_to_point_lists(const ColorBlock& color_block,
                                                           bool render_jumps = true);

// The path data of one realistic stitch from `start` to `end` (stitch
// coordinates): the template shortened by 0.2 mm, centred on the stitch and
// turned along it.
std::string realistic_stitch(const Point& start, const Point& end);

// Appends one path per run to `destination` (a run of one stitch as a line
// of no length from that stitch to itself), with trim and stop
// instructions as command symbols (`visual_commands`) or as attributes.
void color_block_to_paths(const ColorBlock& color_block, host::Element svg, host::Element destination,
                          bool visual_commands = true, bool render_jumps = true, double line_width = 0.4);
// Appends one realistic path per stitch to `destination`.
void color_block_to_realistic_stitches(const ColorBlock& color_block, host::Element svg,
                                       host::Element destination, bool render_jumps = true);

// Replaces the realistic stitch filter in the document's defs by a fresh one.
host::Element add_realistic_filter(host::Element svg);

// Draws the plan into a new stitch plan layer appended to the root (an
// earlier one, layer or raster image, is deleted first) and returns it.
// `line_width` is in user units of the stitch coordinates.
host::Element render_stitch_plan(host::Element svg, const StitchPlan& stitch_plan, bool realistic = false,
                                 bool visual_commands = true, bool render_jumps = true,
                                 double line_width = 0.4);

// Removes the stitch plan preview (when `delete_stitch_plan`) and gives the
// layers back the visibility they had before it; nothing happens without a
// preview.
void reset_stitch_plan(host::Element svg, bool delete_stitch_plan = true);

}  // namespace velunda
