/*
 * Replaces each selected fill that has a linear gradient with a group of solid-colour block paths.
 * effect picks out those fills and calls convert on each, reporting GEOS errors per fill and going
 * on with the rest. convert gets the blocks from gradient_blocks and drops the small ones. It then
 * inserts a group where the fill stood, with one path per block copying the fill's style,
 * transform and velunda: attributes plus the block's colour and angle, and finally removes the
 * fill.
 */
#include "extensions/gradient_blocks.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <numbers>

#include "elements/fill_stitch.hpp"
#include "elements/gradient.hpp"
#include "geos/errors.hpp"
#include "host/document.hpp"
#include "i18n.hpp"
#include "stitches/gradient_blocks.hpp"
#include "svg/document.hpp"
#include "svg/path_data.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace {

// Blocks whose area is below this are not written.
constexpr double MIN_BLOCK_AREA = 15.0;

// "{: .2f}": two decimals, a blank where a minus sign would stand.
std::string signed_text(double value) {
  char text[64];
  // For example, 1.5 gives " 1.50" and -1.5 gives "-1.50".
  std::snprintf(text, sizeof text, "% .2f", value);
  return text;
}

}  // namespace

GradientBlocks::GradientBlocks() {
  arg_parser.ignore("info");
  arg_parser.add_decimal("end-row-spacing", 0.0).short_name('e')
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
  // If get_elements fails, the command returns without any further message.
  if (!get_elements()) return;
  bool any = false;
  for (const auto& element : elements) {
    const auto* fill = dynamic_cast<const FillStitch*>(element.get());
    // Fills without a linear gradient are skipped; when none qualify, the message at the end is
    // printed.
    if (fill == nullptr || !linear_gradient_of(*fill)) continue;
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
  // The gradient's line comes in document coordinates, like the shape.
  const LinearGradient gradient = *linear_gradient_of(fill);
  std::vector<GradientStop> stops;
  for (const LinearGradientStop& stop : gradient.stops) stops.push_back({stop.offset, stop.color});
  // The factor is capped at 1: if "1px" is 2 user units, 1 is used, while 0.5 stays 0.5.
  const double unit_factor = std::min(1.0, document->to_user_units("1px"));
  std::vector<GradientBlock> blocks =
      gradient_blocks(fill.shape(), gradient.start, gradient.end, stops, unit_factor);
  // The blocks are reversed, so the group's paths come in the reverse of the order gradient_blocks
  // returned.
  std::reverse(blocks.begin(), blocks.end());
  // Because the comparison is negated, blocks with an area below 15 or a NaN area are both
  // dropped.
  std::erase_if(blocks, [](const GradientBlock& block) { return !(block.shape.area() >= MIN_BLOCK_AREA); });
  if (blocks.empty()) {
    std::cerr << format_text(_("%s: no part of this shape is large enough for gradient blocks; it was left "
                               "unchanged."),
                             {fill.display_name()})
              << "\n";
    return;
  }

  const double option = options.decimal("end-row-spacing");
  // An option of 0 means twice the fill's row spacing in millimetres; for example, a row spacing
  // of 0.25 mm gives " 0.50".
  const std::string end_row_spacing = signed_text(option != 0.0 ? option : fill.row_spacing() / PIXELS_PER_MM * 2);
  std::vector<std::pair<std::string, std::string>> params;
  for (const auto& [name, value] : node.attributes()) {
    // Every velunda: attribute of the fill is copied onto each block path below.
    if (name.rfind("velunda:", 0) == 0) params.emplace_back(name, value);
  }
  const std::string transform = get_correction_transform(node);

  host::OwnedElement owned_group = document->create_element(SVG_GROUP_TAG);
  owned_group->set(INKSCAPE_LABEL, _("Color Gradient Blocks"));
  // The group is inserted at the fill's own index, ahead of it, so it takes the fill's place once
  // the fill is removed.
  host::Element group = node.parent().insert(node.index(), std::move(owned_group));
  for (const GradientBlock& block : blocks) {
    host::Element path = group.add_child(SVG_PATH_TAG);
    path.set_id(generate_unique_id(node, "path"));
    // Each path starts from the fill's whole style, with only its fill replaced by the block's
    // colour.
    host::Style style = node.style();
    style.set("fill", block.color);
    path.set("style", style.to_string());
    path.set("transform", transform);
    path.set("d", polylines_to_path_data(polygon_rings({block.shape.clone()}), true));
    for (const auto& [name, value] : params) path.set(name, value);
    // The block angle is converted from radians to degrees.
    const std::string angle = signed_text(block.angle * 180.0 / std::numbers::pi);
    path.set("velunda:angle", angle);
    path.set("velunda:fill_underlay", "False");
    path.set("velunda:underpath", "False");
    // Blended blocks keep the end-row spacing. Solid blocks drop it and turn on fill underlay at
    // the block's angle, using that spacing as the underlay row spacing.
    if (block.blended) {
      path.set("velunda:end_row_spacing_mm", end_row_spacing);
    } else {
      path.remove_attribute("velunda:end_row_spacing_mm");
      path.set("velunda:fill_underlay", "True");
      path.set("velunda:fill_underlay_angle", angle);
      path.set("velunda:fill_underlay_row_spacing_mm", end_row_spacing);
    }
  }
  // The fill is removed only here, so an early return or an exception before this point leaves it
  // in place.
  node.remove();
}

}  // namespace velunda
