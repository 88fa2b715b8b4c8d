// SatinColumn: a path of two rails (the column's edges) and any number of
// rungs (strokes across the rails that fix the stitch direction). The
// geometry half (satin_column.cpp) finds rails and rungs, orients the rails,
// cuts them into sections and places pairs of needle positions along the
// column; it also cuts, splits, merges and reverses columns for the
// conversion tools. The stitching half (satin_stitching.cpp, underlays and
// connections; satin_top_layer.cpp, the four top-layer methods, split
// stitches and short stitches) turns those pairs into one stitch group.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "elements/element.hpp"
#include "elements/satin_line.hpp"
#include "i18n.hpp"
#include "threads/thread_color.hpp"

namespace velunda {

VELUNDA_VALIDATION_MESSAGE(TooFewPathsError, ValidationError, "Too few subpaths",
                           "Satin column: Object has too few subpaths.  A satin column should have at least two "
                           "subpaths (the rails).",
                           "* Add another subpath (select two rails and do Path > Combine)",
                           "* Convert to running stitch or simple satin (Params extension)")

VELUNDA_VALIDATION_MESSAGE(NotStitchableError, ValidationError, "Not stitchable satin column",
                           "A satin column consists out of two rails and one or more rungs. This satin column may "
                           "have a different setup.",
                           "Make sure your satin column is not a combination of multiple satin columns.",
                           "Go to our website and read how a satin column should look like "
                           "https://velunda.org/docs/stitches/satin-column/")

VELUNDA_VALIDATION_MESSAGE(TwoRungsWarning, ValidationWarning, "Satin has exactly two rungs",
                           "There are exactly two rungs. This may lead to false rail/rung detection.",
                           "* With the selected object press \"P\" to activate the pencil tool.",
                           "* Hold \"Shift\" while drawing a rung.")

VELUNDA_VALIDATION_MESSAGE(NoRungWarning, ValidationWarning, "Satin has no rungs",
                           "Rungs control the stitch direction in satin columns. It is best pratice to use them.",
                           "* With the selected object press \"P\" to activate the pencil tool.",
                           "* Hold \"Shift\" while drawing a rung.")

VELUNDA_VALIDATION_MESSAGE(UnequalPointsWarning, ValidationWarning, "Unequal number of points",
                           "Satin column: There are no rungs and rails have an unequal number of points.",
                           "The easiest way to solve this issue is to add one or more rungs. ",
                           "Rungs control the stitch direction in satin columns.",
                           "* With the selected object press \"P\" to activate the pencil tool.",
                           "* Hold \"Shift\" while drawing the rung.")

// The two halves of the description are translated as one text.
VELUNDA_VALIDATION_MESSAGE(DanglingRungWarning, ValidationWarning, "Rung doesn't intersect rails",
                           "Satin column: A rung doesn't intersect both rails. Each rung should intersect both "
                           "rails once.")

VELUNDA_VALIDATION_MESSAGE(TooManyIntersectionsWarning, ValidationWarning, "Rungs intersects too many times",
                           "Satin column: A rung intersects a rail more than once. Each rung should intersect "
                           "both rails once.")

VELUNDA_VALIDATION_MESSAGE(ClosedPathWarning, ValidationWarning, "Rail is a closed path",
                           "Rail is a closed path without a definite starting and ending point.",
                           "* Select the node where you want the satin to start.",
                           "* Click on: Break path at selected nodes.")

// (point on rail 1, point on rail 2)
using SatinPair = std::pair<Point, Point>;
using SatinPairs = std::vector<SatinPair>;

class SatinColumn : public EmbroideryElement {
 public:
  explicit SatinColumn(host::Element node);
  // A satin over a node that is not in the document; the satin keeps it.
  explicit SatinColumn(host::OwnedElement&& detached);

  std::string type_name() const override { return "SatinColumn"; }
  std::string element_name() const override { return _("Satin Column"); }
  std::vector<Param> get_params() const override;
  static std::vector<Param> satin_params();

  // ------------------------------------------------------------ parameters
  // satin_column, e_stitch, s_stitch or zigzag (anything else reads as
  // satin_column).
  std::string satin_method() const;
  // default, simple or staggered (anything else reads as default).
  std::string split_method() const;
  double short_stitch_inset() const;                 // fraction
  double short_stitch_distance() const;              // user units
  double zigzag_spacing() const;                     // user units, at least 0.01
  std::pair<double, double> pull_compensation_percent() const;  // percent, each side
  std::pair<double, double> pull_compensation_px() const;       // user units, each side
  std::string reverse_rails_option() const;
  bool swap_rails() const;
  double running_stitch_length() const;
  double running_stitch_tolerance() const;  // 0.2 mm when missing
  double running_stitch_position() const;   // percent 0-100
  bool start_at_nearest_point() const;
  bool end_at_nearest_point() const;
  std::pair<double, double> random_width_increase() const;  // fractions
  std::pair<double, double> random_width_decrease() const;  // fractions
  double random_zigzag_spacing() const;                     // fraction
  std::optional<double> max_stitch_length() const;          // absent when missing or 0
  double random_split_jitter() const;                       // fraction 0-1
  bool random_split_phase() const;
  std::optional<double> min_random_split_length() const;
  double split_staggers() const;

  bool center_walk_underlay() const;
  long long center_walk_underlay_repeats() const;  // at least 1
  double center_walk_underlay_position() const;   // percent 0-100
  bool contour_underlay() const;
  double contour_underlay_stitch_length() const;
  double contour_underlay_stitch_tolerance() const;
  std::pair<double, double> contour_underlay_inset_px() const;
  std::pair<double, double> contour_underlay_inset_percent() const;
  bool zigzag_underlay() const;
  std::pair<double, double> zigzag_underlay_inset_px() const;
  std::pair<double, double> zigzag_underlay_inset_percent() const;
  std::optional<double> zigzag_underlay_max_stitch_length() const;
  double zigzag_underlay_spacing() const;
  // The centre walk runs an odd number of times, so the column is sewn
  // backwards after it.
  bool center_walk_is_odd() const;

  // The "stroke" style colour.
  const std::optional<ThreadColor>& color() const;

  // ------------------------------------------------------------ geometry
  // Subpaths of parse_path that flatten to more than one point.
  const std::vector<host::CspSubpath>& csp() const;
  const std::vector<std::vector<Point>>& flattened_csp() const;
  const std::vector<std::size_t>& rail_indices() const;
  // In document order, swapped by swap_satin_rails.
  std::vector<host::CspSubpath> rails() const;
  // Drawn rungs, or synthesised ones for a path of exactly two subpaths.
  const std::vector<host::CspSubpath>& rungs() const;
  // Which rails are sewn backwards (reverse_rails, automatic detection).
  std::pair<bool, bool> rails_to_reverse() const;
  // Flattened, snapped to a 1e-5 grid and oriented.
  const std::vector<std::vector<Point>>& flattened_rails() const;
  const std::vector<std::vector<Point>>& flattened_rungs() const;
  // The rails cut at the rungs: (piece of rail 1, piece of rail 2).
  const std::vector<std::pair<std::vector<Point>, std::vector<Point>>>& flattened_sections() const;

  const geos::Geometry& shape() const override;
  // The outline the top-layer stitches reach (pull compensation and random
  // width included): two lines.
  const geos::Geometry& compensated_shape() const;
  const std::vector<Point>& center_line() const;
  // The running stitch along the line at running_stitch_position.
  const std::vector<Point>& offset_center_line() const;
  // The document's minimum stitch length in user units.
  double min_stitch_len() const;
  std::optional<Point> first_stitch() const override;

  // One pair of needle positions per spacing along the column. Offsets are
  // given per side (rail 1, rail 2); negative values move inward.
  SatinPairs plot_points_on_rails(double spacing, std::pair<double, double> offset_px = {0, 0},
                                  std::pair<double, double> offset_proportional = {0, 0},
                                  bool randomize = false) const;

  // The pair of points (rail 1, rail 2) at which to cut the column near a
  // point, or at a fraction of its length.
  SatinPair find_cut_points(const Point& point) const;
  SatinPair find_cut_points(double fraction) const;

  using SatinPtr = std::unique_ptr<SatinColumn>;
  // (before, after); either may be absent.
  std::pair<SatinPtr, SatinPtr> split(std::variant<Point, double> split_point,
                                      std::optional<SatinPair> cut_points = std::nullopt) const;
  // This satin continued by `other`.
  SatinPtr merge(const SatinColumn& other) const;
  SatinPtr reverse() const;
  // The same column with its transforms applied to the path data.
  SatinPtr apply_transform() const;

  // ------------------------------------------------------------ stitching
  std::vector<StitchGroup> to_stitch_groups(const StitchGroup* last_stitch_group,
                                            const EmbroideryElement* next_element) override;
  bool uses_previous_stitch() const override;
  bool uses_next_element() const override;
  std::optional<Point> start_point(const StitchGroup* last_stitch_group) const;
  std::optional<Point> end_point(const std::optional<Point>& next_stitch) const;

  // Stitches at `position` percent between the rails.
  std::vector<Point> get_center_line_stitches(double position) const;
  // Appends `next`; a gap longer than max_stitch_length is split first.
  void connect_and_add(StitchGroup& group, const StitchGroup& next) const;

  std::vector<StitchGroup> do_center_walk(const std::optional<Point>& end_point) const;
  std::vector<StitchGroup> do_contour_underlay(const std::optional<Point>& end_point) const;
  std::vector<StitchGroup> do_zigzag_underlay(const std::optional<Point>& end_point) const;

  // ------------------------------------------------------------ top layer
  StitchGroup do_top_layer_stitch_group() const;
  StitchGroup do_satin() const;
  StitchGroup do_e_stitch() const;
  StitchGroup do_s_stitch() const;
  StitchGroup do_zigzag() const;
  struct SplitPoints {
    std::vector<Point> points;
    std::optional<int> count;
  };
  SplitPoints get_split_points(const Point& a, const Point& b, const Point& a_short, const Point& b_short,
                               std::optional<double> max_stitch_length, std::optional<int> count = std::nullopt,
                               double jitter = 0.0, bool random_phase = false,
                               std::optional<double> min_split_length = std::nullopt,
                               std::optional<std::string> seed = std::nullopt, int row_num = 0,
                               bool from_end = false) const;
  SatinPairs inset_short_stitches_sawtooth(const SatinPairs& pairs) const;

  // ------------------------------------------------------------ validation
  ValidationMessages validation_errors() const override;
  ValidationMessages validation_warnings() const override;

 private:
  // A new satin from straight point lists, carrying this node's parameters.
  SatinPtr lines_to_satin(const std::vector<std::vector<Point>>& lines) const;
  SatinPtr csp_to_satin(const host::CubicSuperPath& path) const;
  std::pair<std::vector<Point>, std::vector<Point>> split_line_at_end_point(const std::vector<Point>& line,
                                                                             const Point& end_point) const;
  std::vector<StitchGroup> split_top_layer(const StitchGroup& top, const Point& end_point) const;
  StitchGroup connect_with_point(const StitchGroup& first_group, const Point& point,
                                 const std::optional<Point>& end_point) const;
  // The distance along offset_center_line nearest to the cut line through p.
  double center_line_distance_at(const Point& p) const;
  StitchGroup zigzag_underlay_group(const std::vector<Point>& points) const;
  Point point_on_rail(std::size_t rail) const;
  std::string split_seed(int row) const;

  std::shared_ptr<host::OwnedElement> detached_;
  mutable std::optional<std::optional<ThreadColor>> color_;
  mutable std::optional<std::vector<host::CspSubpath>> csp_;
  mutable std::optional<std::vector<std::vector<Point>>> flattened_csp_;
  mutable std::optional<std::vector<std::size_t>> rail_indices_;
  mutable std::optional<std::vector<host::CspSubpath>> rungs_;
  mutable std::optional<std::pair<bool, bool>> rails_to_reverse_;
  mutable std::optional<std::vector<std::vector<Point>>> flattened_rails_;
  mutable std::optional<std::vector<std::vector<Point>>> flattened_rungs_;
  mutable std::optional<std::vector<std::pair<std::vector<Point>, std::vector<Point>>>> sections_;
  mutable std::optional<geos::Geometry> shape_;
  mutable std::optional<geos::Geometry> compensated_shape_;
  mutable std::optional<std::vector<Point>> center_line_;
  mutable std::optional<std::vector<Point>> offset_center_line_;
  mutable std::optional<MeasuredLine> offset_center_measure_;
  mutable std::optional<SatinPairs> zigzag_pairs_;
  mutable std::optional<double> min_stitch_len_;
  // The stitches without neighbours, made once by validation.
  mutable std::optional<std::vector<StitchGroup>> plain_groups_;
};

}  // namespace velunda
