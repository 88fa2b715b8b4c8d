// Tartan as separate SVG elements (see tartan_svg_group.hpp).
#include "extensions/tartan_svg_group.hpp"

#include <chrono>
#include <cstdio>

#include "elements/fill_stitch.hpp"
#include "host/document.hpp"
#include "svg/document.hpp"
#include "svg/path_data.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "stitches/tartan_fill.hpp"
#include "tartan/stripes_to_shapes.hpp"
#include "utils/geometry.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

std::string number_text(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

struct ColorPaths {
  std::vector<geos::Geometry> bands;
  std::vector<double> angles;  // degrees, per band
  std::vector<geos::Geometry> lines;
};
using ColorElements = std::vector<std::pair<std::string, ColorPaths>>;

ColorPaths& paths_of(ColorElements& elements, const std::string& color) {
  for (auto& entry : elements) {
    if (entry.first == color) return entry.second;
  }
  elements.emplace_back(color, ColorPaths{});
  return elements.back().second;
}

}  // namespace

bool is_tartan_group(host::Element node) {
  return node && node.get("id", "").rfind(TARTAN_GROUP_PREFIX, 0) == 0;
}

TartanSvgGroup::TartanSvgGroup(const TartanSettings& settings) : settings_(settings) {
  palette_ = tartan_palette(settings_);
  auto stripes = get_tartan_stripes(settings_);
  warp_ = std::move(stripes.first);
  weft_ = std::move(stripes.second);
}

host::Element TartanSvgGroup::generate(host::Element shape) const {
  host::Element group = shape.parent();
  if (is_tartan_group(group)) {
    for (host::Element child : group.child_list()) {
      if (child != shape) child.remove();
    }
  } else {
    host::OwnedElement owned = shape.document().create_element(SVG_GROUP_TAG);
    std::string id = std::string(TARTAN_GROUP_PREFIX) + "-" +
                     std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
    if (shape.document().get_element_by_id(id)) id = generate_unique_id(shape, id + "-");
    owned->set_id(id);
    group = shape.parent().insert(shape.index(), std::move(owned));
  }
  const std::string transform = get_correction_transform(shape);

  FillStitch fill(shape);
  ColorElements fills_and_lines;
  const geos::Geometry& outline = fill.shape();
  for (const auto& polygon : outline.is_empty() ? std::vector<geos::GeometryView>{} : outline.members()) {
    const geos::Bounds bounds = polygon.bounds();
    const Point center((bounds.minx + bounds.maxx) / 2.0, (bounds.miny + bounds.maxy) / 2.0);
    const Point origin = tartan_sett_origin(polygon, settings_);
    StripeRegion region{origin.x, origin.y, bounds.maxx, bounds.maxy};
    if (settings_.rotate != 0.0) {
      const double r = polygon.minimum_bounding_radius();
      region.maxx = center.x + r;
      region.maxy = center.y + r;
    }
    for (int weft = 0; weft < 2; ++weft) {
      const ColorShapes shapes =
          stripes_to_shapes(weft ? weft_ : warp_, region, polygon, settings_.rotate, center, palette_.symmetry,
                            settings_.scale, settings_.min_stripe_width, weft == 1, true);
      const double angle = (weft ? settings_.angle_weft : settings_.angle_warp) - settings_.rotate;
      for (const auto& [color, stripe_shapes] : shapes) {
        ColorPaths& paths = paths_of(fills_and_lines, color);
        for (const auto& band : stripe_shapes.polygons) {
          paths.bands.push_back(band.clone());
          paths.angles.push_back(angle);
        }
        for (const auto& line : stripe_shapes.lines) paths.lines.push_back(line.clone());
      }
    }
  }

  // Fills colour by colour, then lines; the colour shared by the last fill
  // and the first line sits between them.
  std::vector<std::pair<std::string, const ColorPaths*>> fills, lines;
  for (const auto& [color, paths] : fills_and_lines) {
    if (!paths.bands.empty()) fills.emplace_back(color, &paths);
    if (!paths.lines.empty()) lines.emplace_back(color, &paths);
  }
  sort_fills_and_strokes(fills, lines);

  for (const auto& [color, paths] : fills) {
    for (std::size_t i = 0; i < paths->bands.size(); ++i) {
      host::Element path = group.add_child(SVG_PATH_TAG);
      path.set_id(generate_unique_id(shape, "path"));
      path.set("d", polylines_to_path_data(polygon_rings({paths->bands[i].clone()}), true));
      path.set("style", "fill:" + color + ";fill-opacity:0.6;");
      if (!transform.empty()) path.set("transform", transform);
      if (settings_.stitch_type == "auto_fill") {
        path.set("velunda:fill_method", "auto_fill");
        path.set("velunda:underpath", "False");
      } else {
        path.set("velunda:fill_method", "legacy_fill");
      }
      path.set("velunda:fill_underlay", "False");
      path.set("velunda:row_spacing_mm", number_text(settings_.row_spacing));
      path.set("velunda:angle", number_text(paths->angles[i]));
    }
  }
  for (const auto& [color, paths] : lines) {
    for (const auto& line : paths->lines) {
      std::vector<Point> points;
      for (const auto& c : line.coords()) points.emplace_back(c.x, c.y);
      if (points.size() < 2) continue;
      host::Element path = group.add_child(SVG_PATH_TAG);
      path.set_id(generate_unique_id(shape, "path"));
      path.set("d", polylines_to_path_data({points}, false));
      path.set("style", "fill:none;stroke:" + color + ";stroke-opacity:0.6;");
      if (!transform.empty()) path.set("transform", transform);
      if (settings_.bean_stitch_repeats > 0) {
        path.set("velunda:bean_stitch_repeats", std::to_string(settings_.bean_stitch_repeats));
      }
    }
  }

  host::Style style = shape.style();
  style.set("display", "none");
  shape.set("style", style.to_string());
  group.append(shape);
  return group;
}

}  // namespace velunda
