// FillStitch: the element of a filled SVG shape. It prepares the node's
// subpaths into a valid multipolygon, reads the fill parameters shared by all
// fill methods, and sews each polygon with underlay and the chosen method
// (auto-routed fill or the legacy row fill), starting and ending where the
// commands or the neighbouring elements ask.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "elements/element.hpp"
#include "i18n.hpp"
#include "threads/thread_color.hpp"

namespace velunda {

VELUNDA_VALIDATION_MESSAGE(SmallShapeWarning, ValidationWarning, "Small Fill",
                           "This fill object is so small that it would probably look better as running stitch or "
                           "satin column. For very small shapes, fill stitch is not possible, and Velunda will use "
                           "running stitch around the outline instead.")

VELUNDA_VALIDATION_MESSAGE(ExpandWarning, ValidationWarning, "Expand",
                           "The expand parameter for this fill object cannot be applied. Velunda will ignore it and "
                           "will use original size instead.")

VELUNDA_VALIDATION_MESSAGE(UnderlayInsetWarning, ValidationWarning, "Inset",
                           "The underlay inset parameter for this fill object cannot be applied. Velunda will ignore "
                           "it and will use the original size instead.")

VELUNDA_VALIDATION_MESSAGE(MissingGuideLineWarning, ValidationWarning, "Missing Guideline",
                           "This object is set to \"Guided Fill\", but has no guide line.",
                           "* Create a stroke object",
                           "* Select this object and run Extensions > Velunda > Edit > Selection to guide line")

VELUNDA_VALIDATION_MESSAGE(DisjointGuideLineWarning, ValidationWarning, "Disjointed Guide Line",
                           "The guide line of this object isn't within the object borders. The guide line works best, "
                           "if it is within the target element.",
                           "* Move the guide line into the element")

// MultipleGuideLineWarning is shared with the stroke (elements/stroke.hpp).

VELUNDA_VALIDATION_MESSAGE(UnconnectedWarning, ValidationWarning, "Unconnected",
                           "Fill: This object is made up of unconnected shapes. Velunda doesn't know what order to "
                           "stitch them in.  Please break this object up into separate shapes.",
                           "* Extensions > Velunda > Fill Tools > Break Apart Fill Objects")

VELUNDA_VALIDATION_MESSAGE(BorderCrossWarning, ValidationWarning, "Border crosses itself",
                           "Fill: The border crosses over itself. This may lead into unconnected shapes. Please break "
                           "this object into separate shapes to indicate in which order it should be stitched in.",
                           "* Extensions > Velunda > Fill Tools > Break Apart Fill Objects")

VELUNDA_VALIDATION_MESSAGE(StrokeAndFillWarning, ValidationWarning, "Fill and Stroke color",
                           "Element has both a fill and a stroke color. It is recommended to use two separate "
                           "elements instead.",
                           "* Duplicate the element. Remove stroke color from the first and fill color from the "
                           "second.",
                           "* Adapt the shape of the second element to compensate for push and pull fabric "
                           "distortion.")

VELUNDA_VALIDATION_MESSAGE(NoGradientWarning, ValidationWarning, "No linear gradient color",
                           "Linear Gradient has no linear gradient color.", "* Open the Fill and Stroke dialog.",
                           "* Set a linear gradient as a fill and adapt colors to your liking.")

VELUNDA_VALIDATION_MESSAGE(NoTartanStripeWarning, ValidationWarning, "No stripes to render",
                           "Tartan fill: There is no active fill stripe to render",
                           "Go to Extensions > Velunda > Fill Tools > Tartan and adjust stripe settings:",
                           "* Check if stripes are active",
                           "* Check the minimum stripe width setting and the scale factor")

VELUNDA_VALIDATION_MESSAGE(DefaultTartanStripeWarning, ValidationWarning, "No customized pattern",
                           "Tartan fill: Using default pattern",
                           "Go to Extensions > Velunda > Fill Tools > Tartan and adjust stripe settings:",
                           "* Customize your pattern")

VELUNDA_VALIDATION_MESSAGE(InvalidShapeError, ValidationError, "This shape is invalid",
                           "Fill: This shape cannot be stitched out. Please try to repair it with the \"Break Apart "
                           "Fill Objects\" extension.",
                           "* Extensions > Velunda > Fill Tools > Break Apart Fill Objects")

struct AutoFillParams;

class FillStitch : public EmbroideryElement {
 public:
  explicit FillStitch(host::Element node);

  std::string type_name() const override { return "FillStitch"; }
  std::string element_name() const override { return _("FillStitch"); }

  // The fill's own declarations, the underlay group, then the shared ones.
  std::vector<Param> get_params() const override;
  static std::vector<Param> fill_params();

  // ------------------------------------------------------------ parameters
  // Lengths are user units, angles radians unless noted.
  bool auto_fill() const;
  // The stored method id; "auto_fill" when missing.
  std::string fill_method() const;
  long long guided_fill_strategy() const;
  long long contour_strategy() const;
  long long join_style() const;
  bool avoid_self_crossing() const;
  bool clockwise() const;
  // The stored tile id; when missing, the id of the first tile by name (""
  // without tiles).
  std::string meander_pattern() const;
  double meander_angle() const;
  std::pair<double, double> meander_scale() const;  // factors, each at least 0.01
  bool clip() const;
  double smoothness() const;
  double expand() const;
  long long gap_fill_rows() const;
  double angle() const;
  double tartan_angle() const;  // degrees
  double max_stitch_length() const;  // at least 0.1 mm
  double row_spacing() const;        // at least 0.1 mm
  // Absent when missing, zero or negative.
  std::optional<double> end_row_spacing() const;
  double staggers() const;
  std::pair<double, double> pull_compensation_px() const;       // each at least 0
  std::pair<double, double> pull_compensation_percent() const;  // fractions, each at least 0
  bool skip_last() const;
  bool flip() const;
  bool reverse() const;
  bool stop_at_ending_point() const;
  bool underpath() const;
  double running_stitch_length() const;     // at least 0.01
  double running_stitch_tolerance() const;  // at least 0.01
  bool enable_random_stitch_length() const;
  double random_stitch_length_jitter() const;  // fraction, at least 0
  long long repeats() const;                   // at least 1
  std::vector<long long> bean_stitch_repeats() const;
  double zigzag_spacing() const;
  double zigzag_width() const;
  long long rows_per_thread() const;  // at least 1
  double herringbone_width() const;

  bool fill_underlay() const;
  // The underlay layers' angles; the default is the fill angle + pi/2.
  std::vector<double> fill_underlay_angle() const;
  double fill_underlay_row_spacing() const;
  double fill_underlay_max_stitch_length() const;
  double fill_underlay_inset() const;
  bool fill_underlay_skip_last() const;
  bool underlay_underpath() const;

  // ------------------------------------------------------------ geometry
  // The fill colour ("#000000" when unset).
  const ThreadColor& color() const;
  // Flattened subpaths; one of fewer than 3 points becomes a small triangle
  // on its first point.
  const std::vector<std::vector<Point>>& paths() const override;
  // One polygon: the largest subpath as exterior, every other as a hole
  // (possibly invalid).
  const geos::Geometry& original_shape() const;
  // The clipped, repaired multipolygon without slivers (may be empty).
  const geos::Geometry& shape() const override;
  std::optional<Point> first_stitch() const override;
  // The gradient's end points and stops, so that changing the gradient
  // sews the element anew.
  void add_cache_key_data(CacheKeyGenerator& key, const std::optional<Point>& previous_stitch,
                          const EmbroideryElement* next_element) const override;
  bool uses_previous_stitch() const override;
  bool uses_next_element() const override;

  std::optional<Point> get_starting_point(const StitchGroup* previous_group) const;
  std::optional<Point> get_ending_point(const std::optional<Point>& next_stitch) const;
  // The polygon buffered by `amount` (round joins); an empty result gives the
  // polygon itself unless `validate` is set. Always a multipolygon.
  geos::Geometry shrink_or_grow_shape(const geos::GeometryView& polygon, double amount, bool validate = false) const;
  geos::Geometry underlay_shape(const geos::GeometryView& polygon) const;
  geos::Geometry fill_shape(const geos::GeometryView& polygon) const;

  // ------------------------------------------------------------ stitching
  std::vector<StitchGroup> to_stitch_groups(const StitchGroup* last_stitch_group,
                                            const EmbroideryElement* next_element) override;
  std::vector<StitchGroup> do_legacy_fill() const;
  // The underlay layers of one polygon and the point where they end.
  std::pair<std::vector<StitchGroup>, std::optional<Point>> do_underlay(const geos::GeometryView& polygon,
                                                                        std::optional<Point> start) const;
  StitchGroup do_auto_fill(const geos::GeometryView& piece, std::optional<Point> start,
                           std::optional<Point> end) const;
  // Stops the element: the method of that id cannot be sewn by this build.
  [[noreturn]] void method_not_available(const std::string& method) const;
  // Groups of one colour together, colours in order of first appearance.
  static void color_sort(std::vector<StitchGroup>& groups);

  // ------------------------------------------------------------ validation
  ValidationMessages validation_errors() const override;
  ValidationMessages validation_warnings() const override;

 private:
  std::vector<Stitch> run_auto_fill(const geos::GeometryView& polygon, const AutoFillParams& params) const;

  mutable std::optional<ThreadColor> color_;
  mutable std::optional<std::vector<std::vector<Point>>> paths_;
  mutable std::optional<geos::Geometry> original_shape_;
  mutable std::optional<geos::Geometry> shape_;
};

}  // namespace velunda
