/*
 * Builds a black knockdown fill under the selected embroidery. element_outlines turns each fill,
 * satin column, stroke or clone into the polygons its stitches will cover. effect unions those
 * polygons, grows or shrinks the union by the offset with the chosen join style and simplifies it.
 * It then writes either one path per resulting polygon or one path that cuts the whole union out
 * of a bounding rectangle or circle. Each new path gets the KNOCKDOWN_PARAMS attributes and the
 * correction transform of the first selected element, and goes in beside that element. A GEOS
 * error while computing the area prints a message and writes nothing.
 */
#include "extensions/knockdown_fill.hpp"

#include <algorithm>
#include <iostream>

#include "elements/clone.hpp"
#include "elements/fill_stitch.hpp"
#include "elements/satin_column.hpp"
#include "elements/stroke.hpp"
#include "exceptions.hpp"
#include "geos/errors.hpp"
#include "host/numbers.hpp"
#include "i18n.hpp"
#include "svg/document.hpp"
#include "svg/new_element.hpp"
#include "svg/path_data.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "utils/geometry.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

// Spacing passed to plot_points_on_rails when a satin's rails are sampled into its outline ring.
constexpr double SATIN_SAMPLE_SPACING = 0.3;
// Half-width, in mm, of the band given to strokes drawn as lines, so that they still cover an
// area: the band is twice this, 0.3 mm wide.
constexpr double THIN_LINE_WIDTH_MM = 0.15;
// Tolerance for simplifying the grown union; vertices that deviate less than this from a straight
// run are dropped, which keeps the written path short.
constexpr double SIMPLIFY_TOLERANCE = 0.3;

// The knockdown layer: sparse rows and a crossed underlay that flatten the
// fabric's pile without building up thread.
constexpr std::pair<const char*, const char*> KNOCKDOWN_PARAMS[] = {
    {"velunda:row_spacing_mm", "2.6"},
    {"velunda:fill_underlay_angle", "60 -60"},
    {"velunda:fill_underlay_max_stitch_length_mm", "3"},
    {"velunda:fill_underlay_row_spacing_mm", "2.6"},
    {"velunda:underlay_underpath", "False"},
    {"velunda:underpath", "False"},
    {"velunda:staggers", "2"},
};

// Flat caps keep a buffered line from reaching past its end points; the joins keep the library
// default.
geos::BufferParams flat_line_params() {
  geos::BufferParams params;
  params.cap = geos::CapStyle::Flat;
  return params;
}

// Turns each polyline into a band of half_width on each side and appends it to areas; a line of
// fewer than two points forms no line string, so it is skipped.
void add_buffered_lines(const std::vector<std::vector<Point>>& lines, double half_width,
                        std::vector<geos::Geometry>& areas) {
  for (const auto& line : lines) {
    if (line.size() < 2) continue;
    areas.push_back(geos::Geometry::line_string(point_list_to_coordinate_list(line)).buffer(half_width, flat_line_params()));
  }
}

// A join style number of the options (1 round, 2 mitre, 3 bevel).
std::optional<int> style_number(const std::string& text) {
  // Only whole numbers from 1 to 3 pass: "2" gives 2, while "2.5", "0", "4" or text that does not
  // parse give nullopt.
  auto number = host::parse_number(text);
  if (!number || *number != static_cast<int>(*number) || *number < 1 || *number > 3) return std::nullopt;
  return static_cast<int>(*number);
}

// One number is cast to both the join style and the cap style. The mitre limit only takes effect
// with mitre joins.
geos::BufferParams style_params(int style, double mitre_limit) {
  geos::BufferParams params;
  params.join = static_cast<geos::JoinStyle>(style);
  params.cap = static_cast<geos::CapStyle>(style);
  params.mitre_limit = mitre_limit;
  return params;
}

}  // namespace

KnockdownFill::KnockdownFill() {
  // The style numbers are GEOS's; the command itself rejects others.
  const std::vector<host::OptionChoice> join_styles = {{"1", "Round"}, {"2", "Mitre"}, {"3", "Bevel"}};
  // keep-holes is passed to polygon_rings when the rings are written.
  arg_parser.add_boolean("keep-holes", true).short_name('k')
      .label("Keep holes")
      .description("Leave the holes of the selected shapes out of the knockdown fill.")
      .page("Options");
  // The offset is in mm and becomes the buffer distance in effect.
  arg_parser.add_decimal("offset", 0.0).short_name('o')
      .label("Offset")
      .unit("mm")
      .range(-50, 50)
      .precision(2)
      .description("Grows the knockdown area beyond the embroidery (negative values shrink it).")
      .page("Options");
  // The choices are open, so any text can arrive here; effect checks it with style_number before
  // any geometry is built.
  arg_parser.add_string("join-style", "1").short_name('j')
      .label("Join style")
      .choices(join_styles)
      .open_choices()
      .page("Options");
  arg_parser.add_decimal("mitre-limit", 5.0).short_name('m')
      .label("Mitre limit")
      .range(0.1, 100)
      .precision(1)
      .description("How far mitred corners may reach, as a multiple of the offset.")
      .page("Options");
  // Empty means no frame. effect compares only with "rect", so any other non-empty value gives a
  // circle.
  arg_parser.add_string("shape", "").short_name('s')
      .label("Shape")
      .description("Cut the knockdown area out of a surrounding shape for an embossed look.")
      .choices({{"", "None"}, {"rect", "Rectangle"}, {"circle", "Circle"}})
      .open_choices()
      .page("Embossed");
  // Buffer distance of the frame around the knockdown area, in mm.
  arg_parser.add_decimal("shape-offset", 0.0).short_name('f')
      .label("Shape offset")
      .unit("mm")
      .range(-50, 50)
      .precision(2)
      .description("Distance between the knockdown area and the surrounding shape.")
      .page("Embossed");
  arg_parser.add_string("shape-join-style", "1").short_name('p')
      .label("Shape join style")
      .choices(join_styles)
      .open_choices()
      .page("Embossed");
}

// The element's dynamic type picks the branch. Elements of any other type add nothing, so the
// result is empty.
std::vector<geos::Geometry> KnockdownFill::element_outlines(const EmbroideryElement& element) {
  std::vector<geos::Geometry> areas;
  if (const auto* fill = dynamic_cast<const FillStitch*>(&element)) {
    // Empty members are skipped. fill_shape may return several polygons for one member, and each
    // becomes its own area.
    for (const geos::GeometryView& polygon : fill->shape().members()) {
      if (polygon.is_empty()) continue;
      geos::Geometry grown = fill->fill_shape(polygon);
      for (geos::Geometry& part : grown.geometries()) areas.push_back(std::move(part));
    }
  } else if (const auto* satin = dynamic_cast<const SatinColumn*>(&element)) {
    // The percentages become fractions, so 20 % is passed as 0.2.
    auto percent = satin->pull_compensation_percent();
    SatinPairs pairs = satin->plot_points_on_rails(SATIN_SAMPLE_SPACING, satin->pull_compensation_px(),
                                                   {percent.first / 100, percent.second / 100});
    // The ring runs forward along the first rail and back along the second: pairs (a1,b1),(a2,b2)
    // give a1, a2, b2, b1, closed by a1. make_valid repairs crossings where the rails swap sides.
    std::vector<geos::Coord> ring;
    for (const auto& pair : pairs) ring.push_back({pair.first.x, pair.first.y});
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) ring.push_back({pair->second.x, pair->second.y});
    if (ring.size() >= 3) {
      ring.push_back(ring.front());
      geos::Geometry repaired = ensure_multi_polygon(geos::Geometry::polygon(ring).make_valid());
      for (geos::Geometry& part : repaired.geometries()) areas.push_back(std::move(part));
    }
  } else if (const auto* stroke = dynamic_cast<const Stroke*>(&element)) {
    const double thin = THIN_LINE_WIDTH_MM * PIXELS_PER_MM;
    const std::string method = stroke->stroke_method();
    // A zigzag covers its stroke width plus both pull compensations. Width 2 with pulls 0.5 and
    // 0.5 gives a band radius of 1.5.
    if (method == "zigzag_stitch") {
      auto pull = stroke->pull_compensation();
      add_buffered_lines(stroke->paths(), (stroke->stroke_width() + pull.first + pull.second) / 2, areas);
    } else if (method == "ripple_stitch") {
      // The ripples cover more than the drawn line; where they cannot be
      // computed the line itself stands for them.
      std::vector<Point> stitches;
      try {
        // to_stitch_groups needs a non-const Stroke, so the const pointer is cast.
        auto& mutable_stroke = const_cast<Stroke&>(*stroke);
        for (const auto& group : mutable_stroke.to_stitch_groups(nullptr, nullptr)) {
          for (const auto& stitch : group.stitches) stitches.push_back(stitch.position());
        }
      } catch (const VelundaException&) {
        // Stitches gathered before the failure are dropped, so the drawn line is used instead of a
        // partial ripple.
        stitches.clear();
      }
      if (stitches.size() >= 2) {
        add_buffered_lines({stitches}, thin, areas);
      } else {
        add_buffered_lines(stroke->paths(), thin, areas);
      }
    } else {
      add_buffered_lines(stroke->paths(), thin, areas);
    }
  } else if (const auto* clone = dynamic_cast<const Clone*>(&element)) {
    // The copy is resolved recursively, so its elements are never clones of
    // clones; it leaves the document when `copy` goes out of scope.
    Clone::ClonedElements copy = clone->clone_elements();
    // Each cloned element goes through this same function.
    for (const ElementPtr& cloned : copy.elements) {
      for (geos::Geometry& area : element_outlines(*cloned)) areas.push_back(std::move(area));
    }
  }
  return areas;
}

// The steps must run in order: validate the options, gather outlines, union, buffer, orient, build
// the rings, then insert.
void KnockdownFill::effect() {
  // Nothing is done when get_elements returns false.
  if (!get_elements()) return;
  const auto join_style = style_number(options.string("join-style"));
  const auto shape_join_style = style_number(options.string("shape-join-style"));
  // Both style options are checked before any geometry is built, so a bad value writes nothing.
  if (!join_style || !shape_join_style) {
    std::cerr << _("The join style must be 1 (round), 2 (mitre) or 3 (bevel).") << "\n";
    return;
  }

  geos::Geometry knockdown;
  try {
    std::vector<geos::Geometry> areas;
    for (const auto& element : elements) {
      for (geos::Geometry& area : element_outlines(*element)) areas.push_back(std::move(area));
    }
    // Every selected element gave no area, for example strokes whose paths all have fewer than two
    // points.
    if (areas.empty()) {
      std::cerr << _("The selected objects cover no area: no knockdown fill was made.") << "\n";
      return;
    }
    // The union merges overlapping outlines, so adjacent elements form one polygon.
    geos::Geometry united = geos::unary_union(std::move(areas));
    const double offset = options.decimal("offset") * PIXELS_PER_MM;
    // The mitre limit is floored at 0.1, the lower end of its option range.
    const double mitre_limit = std::max(options.decimal("mitre-limit"), 0.1);
    // A negative offset shrinks the union and can remove small parts entirely;
    // ensure_multi_polygon lets the code below go over the members the same way in every case.
    knockdown = ensure_multi_polygon(
        united.buffer(offset, style_params(*join_style, mitre_limit)).simplify(SIMPLIFY_TOLERANCE));
  } catch (const geos::GeosError& error) {
    std::cerr << format_text(_("The knockdown fill could not be computed (%s)."), {error.what()}) << "\n";
    return;
  }
  // A shrinking offset can erase the whole area, which is only visible after the buffer.
  if (knockdown.is_empty()) {
    std::cerr << _("The selected objects cover no area: no knockdown fill was made.") << "\n";
    return;
  }

  // Counter-clockwise shells with clockwise holes; the frame runs the other
  // way round so that the non-zero rule cuts the shapes out of it.
  knockdown = knockdown.orient_polygons();
  // Without a shape, each polygon becomes its own path with its own rings.
  const bool keep_holes = options.boolean("keep-holes");
  std::vector<std::vector<std::vector<Point>>> paths;
  if (options.string("shape").empty()) {
    for (const geos::GeometryView& polygon : knockdown.members()) {
      paths.push_back(polygon_rings({polygon.clone()}, keep_holes));
    }
  } else {
    geos::Geometry frame;
    try {
      // rect takes the bounding box; any other value takes the minimum bounding circle.
      frame = options.string("shape") == "rect" ? knockdown.envelope() : knockdown.minimum_bounding_circle();
      // The frame uses the shape join style with a fixed mitre limit of 5. orient_polygons(true)
      // turns it against the knockdown shells.
      frame = ensure_polygon(frame.buffer(options.decimal("shape-offset") * PIXELS_PER_MM,
                                          style_params(*shape_join_style, 5.0)))
                  .orient_polygons(true);
    } catch (const geos::GeosError& error) {
      std::cerr << format_text(_("The knockdown fill could not be computed (%s)."), {error.what()}) << "\n";
      return;
    }
    std::vector<std::vector<Point>> rings;
    // The frame's exterior goes first, then all knockdown rings, so one path holds the frame with
    // the union cut out.
    if (!frame.is_empty()) rings.push_back(line_string_to_point_list(frame.exterior()));
    for (auto& ring : polygon_rings({knockdown.clone()}, keep_holes)) rings.push_back(std::move(ring));
    paths.push_back(std::move(rings));
  }

  // Without a selection the whole document was used: the knockdown goes
  // under its first element.
  host::Element first = document->selection().empty() ? elements.front()->node
                                                      : document->selection().rendering_order().front();
  // Each path is inserted at first's index in its parent, so it sits before first. A node without
  // a parent falls back to position 0 of the root.
  host::Element parent = first.parent();
  std::size_t position = parent ? first.index() : 0;
  if (!parent) parent = svg();
  // The correction transform of first keeps the new paths aligned with it inside the same parent.
  const std::string transform = get_correction_transform(first);
  for (const auto& rings : paths) {
    host::OwnedElement path = new_element(*document, SVG_PATH_TAG);
    // The label reuses the new element's id without its first four characters.
    path->set(INKSCAPE_LABEL, "Knockdown " + path->get("id", "").substr(4));
    path->set("transform", transform);
    for (const auto& [name, value] : KNOCKDOWN_PARAMS) path->set(name, value);
    path->set("style", "fill:black;");
    // The rings are written as closed subpaths of one path.
    path->set("d", polylines_to_path_data(rings, true));
    // Every path is inserted at the same position, so later paths end up before earlier ones, and
    // all of them before first.
    parent.insert(position, std::move(path));
  }
}

}  // namespace velunda
