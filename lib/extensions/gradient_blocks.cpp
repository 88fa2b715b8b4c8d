#include "extensions/gradient_blocks.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <numbers>
#include <optional>

#include "elements/fill_stitch.hpp"
#include "geos/errors.hpp"
#include "host/color.hpp"
#include "host/document.hpp"
#include "host/numbers.hpp"
#include "i18n.hpp"
#include "stitches/gradient_blocks.hpp"
#include "svg/document.hpp"
#include "svg/path_data.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

constexpr double MIN_BLOCK_AREA = 15.0;

// A linear gradient as it applies to one element: its line in the
// element's own coordinates and its stops. Attributes missing on the
// gradient come from the gradients it refers to (href), as SVG inherits
// them; the stops come from the first gradient in the chain that has any.
struct LinearGradient {
  Point start;
  Point end;
  std::vector<GradientStop> stops;
};

std::optional<std::string> chain_attribute(host::Element gradient, std::string_view name) {
  for (int depth = 0; gradient && depth < 32; ++depth, gradient = gradient.href_target()) {
    if (auto value = gradient.get(name)) return value;
  }
  return std::nullopt;
}

double coordinate(host::Element gradient, std::string_view name, double fallback, bool bounding_box_units) {
  auto text = chain_attribute(gradient, name);
  if (!text) return fallback;
  std::string value = *text;
  bool percent = !value.empty() && value.back() == '%';
  if (percent) value.pop_back();
  auto number = host::parse_number(value);
  if (!number) return fallback;
  return percent && bounding_box_units ? *number / 100.0 : *number;
}

std::vector<GradientStop> stops_of(host::Element gradient) {
  std::vector<GradientStop> stops;
  for (int depth = 0; gradient && depth < 32 && stops.empty(); ++depth, gradient = gradient.href_target()) {
    for (host::Element child : gradient.children()) {
      if (!child.is(host::Tag::Stop)) continue;
      std::string offset_text = child.get("offset", "0");
      bool percent = !offset_text.empty() && offset_text.back() == '%';
      if (percent) offset_text.pop_back();
      double offset = host::parse_number(offset_text).value_or(0.0) / (percent ? 100.0 : 1.0);
      // Offsets never go back (SVG's rule) and stay within the line.
      offset = std::clamp(offset, stops.empty() ? 0.0 : stops.back().offset, 1.0);
      std::string color = child.cascaded_style().get("stop-color", "black");
      stops.push_back({offset, color});
    }
  }
  return stops;
}

// The element's linear gradient in its own coordinates, when its fill is one.
std::optional<LinearGradient> linear_gradient_of(host::Element node) {
  auto fill = node.specified_style().get("fill");
  if (!fill) return std::nullopt;
  auto paint = host::Color::try_parse(*fill);
  if (!paint || paint->kind != host::Color::Kind::url) return std::nullopt;
  host::Element gradient = node.document().get_element_by_id(paint->url_id);
  if (!gradient || !gradient.is(host::Tag::LinearGradient)) return std::nullopt;

  const bool bounding_box_units = chain_attribute(gradient, "gradientUnits").value_or("objectBoundingBox") !=
                                  "userSpaceOnUse";
  Point start(coordinate(gradient, "x1", 0.0, bounding_box_units), coordinate(gradient, "y1", 0.0, bounding_box_units));
  Point end(coordinate(gradient, "x2", 1.0, bounding_box_units), coordinate(gradient, "y2", 0.0, bounding_box_units));
  host::Transform transform = host::Transform::parse_lenient(chain_attribute(gradient, "gradientTransform").value_or(""));
  if (bounding_box_units) {
    host::BoundingBox box = node.path().bounding_box();
    if (box.empty()) return std::nullopt;
    transform = host::Transform(box.width(), 0, 0, box.height(), box.left(), box.top()) * transform;
  }
  LinearGradient result;
  host::Vector2d a = transform.apply(start.x, start.y), b = transform.apply(end.x, end.y);
  result.start = Point(a.x, a.y);
  result.end = Point(b.x, b.y);
  result.stops = stops_of(gradient);
  if (result.stops.empty()) return std::nullopt;
  return result;
}

// "{: .2f}": two decimals, a blank where a minus sign would stand.
std::string signed_text(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "% .2f", value);
  return text;
}

}  // namespace

GradientBlocks::GradientBlocks() {
  arg_parser.ignore("info");
  arg_parser.add_decimal("end-row-spacing", 0.0)
      .label("End row spacing")
      .unit("mm")
      .range(0, 100)
      .precision(2)
      .description("Row spacing where a color fades out; 0 uses twice the row spacing of the element.");
}

void GradientBlocks::effect() {
  if (document->selection().empty()) {
    std::cerr << _("Please select at least one object with a gradient fill.") << "\n";
    return;
  }
  if (!get_elements()) return;
  bool any = false;
  for (const auto& element : elements) {
    const auto* fill = dynamic_cast<const FillStitch*>(element.get());
    if (fill == nullptr || !linear_gradient_of(fill->node)) continue;
    any = true;
    try {
      convert(*fill, fill->node);
    } catch (const geos::GeosError& error) {
      std::cerr << format_text(_("%s: the gradient blocks could not be computed; the shape was left unchanged (%s)."),
                               {fill->display_name(), error.what()})
                << "\n";
    }
  }
  if (!any) std::cerr << _("Please select at least one object with a gradient fill.") << "\n";
}

void GradientBlocks::convert(const FillStitch& fill, host::Element node) {
  const LinearGradient gradient = *linear_gradient_of(node);
  // The gradient's line in the coordinates the shape is in.
  const host::Transform to_document = correction_transform(node, true).inverse();
  host::Vector2d a = to_document.apply(gradient.start.x, gradient.start.y);
  host::Vector2d b = to_document.apply(gradient.end.x, gradient.end.y);
  const double unit_factor = std::min(1.0, document->to_user_units("1px"));
  std::vector<GradientBlock> blocks =
      gradient_blocks(fill.shape(), Point(a.x, a.y), Point(b.x, b.y), gradient.stops, unit_factor);
  std::reverse(blocks.begin(), blocks.end());
  std::erase_if(blocks, [](const GradientBlock& block) { return !(block.shape.area() >= MIN_BLOCK_AREA); });
  if (blocks.empty()) {
    std::cerr << format_text(_("%s: no part of this shape is large enough for gradient blocks; it was left "
                               "unchanged."),
                             {fill.display_name()})
              << "\n";
    return;
  }

  const double option = options.decimal("end-row-spacing");
  const std::string end_row_spacing = signed_text(option != 0.0 ? option : fill.row_spacing() / PIXELS_PER_MM * 2);
  std::vector<std::pair<std::string, std::string>> params;
  for (const auto& [name, value] : node.attributes()) {
    if (name.rfind("velunda:", 0) == 0) params.emplace_back(name, value);
  }
  const std::string transform = get_correction_transform(node);

  host::OwnedElement owned_group = document->create_element(SVG_GROUP_TAG);
  owned_group->set(INKSCAPE_LABEL, _("Color Gradient Blocks"));
  host::Element group = node.parent().insert(node.index(), std::move(owned_group));
  for (const GradientBlock& block : blocks) {
    host::Element path = group.add_child(SVG_PATH_TAG);
    path.set_id(generate_unique_id(node, "path"));
    host::Style style = node.style();
    style.set("fill", block.color);
    path.set("style", style.to_string());
    path.set("transform", transform);
    path.set("d", polylines_to_path_data(polygon_rings({block.shape.clone()}), true));
    for (const auto& [name, value] : params) path.set(name, value);
    const std::string angle = signed_text(block.angle * 180.0 / std::numbers::pi);
    path.set("velunda:angle", angle);
    path.set("velunda:fill_underlay", "False");
    path.set("velunda:underpath", "False");
    if (block.blended) {
      path.set("velunda:end_row_spacing_mm", end_row_spacing);
    } else {
      path.remove_attribute("velunda:end_row_spacing_mm");
      path.set("velunda:fill_underlay", "True");
      path.set("velunda:fill_underlay_angle", angle);
      path.set("velunda:fill_underlay_row_spacing_mm", end_row_spacing);
    }
  }
  node.remove();
}

}  // namespace velunda
