// Stroke: the element of a stroked SVG shape that is not a satin column. It
// sews the drawn line as running stitch (with bean stitch, repeated passes
// and random stitch lengths), zig-zag stitch or manual stitch (every node a
// needle position); ripple stitch builds on the same element.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "elements/element.hpp"
#include "i18n.hpp"
#include "threads/thread_color.hpp"

namespace velunda {

VELUNDA_VALIDATION_MESSAGE(TooFewSubpathsWarning, ValidationWarning, "Too few subpaths",
                           "This element renders as running stitch while it has a satin column parameter.",
                           "* Convert to stroke: select the element and open the parameter dialog. Enable running "
                           "stitch along path.",
                           "* Use as satin column: add an other rail and optionally rungs.")

VELUNDA_VALIDATION_MESSAGE(MultipleGuideLineWarning, ValidationWarning, "Multiple Guide Lines",
                           "This object has multiple guide lines, but only the first one will be used.",
                           "* Remove all guide lines, except for one.")

class Stroke : public EmbroideryElement {
 public:
  explicit Stroke(host::Element node);

  std::string type_name() const override { return "Stroke"; }
  std::string element_name() const override { return _("Stroke"); }

  // The stroke's own declarations followed by the shared ones.
  std::vector<Param> get_params() const override;
  static std::vector<Param> stroke_params();

  // ------------------------------------------------------------ parameters
  // "running_stitch", "ripple_stitch", "zigzag_stitch", "manual_stitch" or
  // whatever else is stored (which sews as running stitch).
  std::string stroke_method() const;
  bool is_satin_column_param() const;
  long long repeats() const;                  // at least 1
  std::vector<long long> bean_stitch_repeats() const;
  bool manual_pattern_placement() const;
  double running_stitch_length() const;       // user units, at least 0.01
  double running_stitch_tolerance() const;    // user units, at least 0.01
  bool enable_random_stitch_length() const;
  double random_stitch_length_jitter() const; // fraction, at least 0
  std::optional<double> max_stitch_length() const;  // absent unless positive
  std::pair<double, double> pull_compensation() const;  // user units, each side
  double zigzag_spacing() const;              // user units, at least 0.01
  long long line_count() const;               // at least 1
  std::optional<double> min_line_dist() const;
  std::string satin_guide_pattern_position() const;
  double staggers() const;
  long long skip_start() const;
  long long skip_end() const;
  bool flip_copies() const;
  double exponent() const;                    // at least 0.1
  bool flip_exponent() const;
  bool reverse() const;
  std::string reverse_rails() const;
  double grid_size() const;                   // user units, not negative
  bool grid_first() const;
  long long scale_axis() const;
  double scale_start() const;
  double scale_end() const;
  bool rotate_ripples() const;
  long long join_style() const;
  // The cutwork needle number, absent for 0 or none.
  std::optional<long long> cutwork_needle() const;

  // ------------------------------------------------------------ geometry
  // The stroke colour; a cutwork needle N makes it a thread whose
  // description and chart read "Cut N", so each needle is its own block.
  const std::optional<ThreadColor>& color() const;

  // The stitching paths, clipped by the node's clip region (hides the
  // base's unclipped flattening).
  const std::vector<std::vector<Point>>& paths() const override;
  const std::vector<std::vector<Point>>& unclipped_paths() const;
  // One line whose ends are less than 0.05 user units apart.
  bool is_closed() const;

  // The convex hull of all paths with more than one point (an empty
  // geometry when there is none).
  const geos::Geometry& shape() const override;
  std::optional<Point> first_stitch() const override;
  // The "target_point" command's symbol, else the centroid of the shape.
  std::optional<Point> get_ripple_target() const;

  // A guide line of ripple stitch: a satin column (two rails) or the lines
  // of a stroke.
  struct GuideLine {
    std::shared_ptr<EmbroideryElement> satin;   // set for a satin guide
    std::optional<geos::Geometry> stroke;       // else a multi-line string
  };
  // Of the guide-line markers in the node's group, the first satin, else the
  // first stroke; absent when there is none.
  std::optional<GuideLine> get_guide_line() const;
  // The first line of the first anchor-line marker.
  std::optional<geos::Geometry> get_anchor_line() const;

  // ------------------------------------------------------------ stitching
  std::vector<StitchGroup> to_stitch_groups(const StitchGroup* last_stitch_group,
                                            const EmbroideryElement* next_element) override;

  // One group with the running stitch of `path`, sewn `repeats` times back
  // and forth.
  StitchGroup running_stitch(const std::vector<Point>& path, double stitch_length, double tolerance,
                             bool randomize, double jitter, const std::string& seed) const;
  // The zig-zag group: running stitch at half the spacing, moved alternately
  // to both sides by half the stroke width plus the pull compensation.
  StitchGroup simple_satin(const std::vector<Point>& path, double zigzag_spacing, double stroke_width,
                           std::pair<double, double> pull_compensation) const;
  // Splits every segment longer than the maximum into equal pieces.
  std::vector<Point> apply_max_stitch_length(const std::vector<Point>& points) const;
  // Bean stitch with the element's repeat pattern.
  std::vector<Stitch> do_bean_repeats(const std::vector<Stitch>& stitches) const;

  // ------------------------------------------------------------ validation
  ValidationMessages validation_warnings() const override;

 private:
  std::vector<std::vector<Point>> clip_paths(std::vector<std::vector<Point>> paths) const;
  std::vector<std::vector<Point>> build_paths(bool clipped) const;
  std::vector<StitchGroup> ripple_stitch_groups() const;
  StitchGroup manual_stitch_group(const std::vector<Point>& path) const;
  // Stops the element when a group would exceed the stitch limit.
  void check_stitch_count(double count) const;
  Point warning_position() const;

  mutable std::optional<std::optional<ThreadColor>> color_;
  mutable std::optional<std::vector<std::vector<Point>>> paths_;
  mutable std::optional<std::vector<std::vector<Point>>> unclipped_paths_;
  mutable std::optional<geos::Geometry> shape_;
};

}  // namespace velunda
