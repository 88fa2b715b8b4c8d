/*
 * Rotates and mirrors the selected elements about the centre of the selection's bounding box.
 * effect() applies up to three operations to each node in turn: rotation, then horizontal flip,
 * then vertical flip. apply() rebuilds the node's transform relative to its parent, then
 * adapt_fill_angles() rewrites the fill angle attributes, or the tartan's rotate setting, so the
 * stitch direction follows the shape. Paths finally have their own transform applied into their
 * "d" data.
 */
#include "extensions/transform_elements.hpp"

#include <iostream>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "host/numbers.hpp"
#include "i18n.hpp"
#include "utils/number_text.hpp"
#include "utils/svg_number.hpp"

namespace velunda {

namespace {

// A missing fill counts as black, so filled; "none" or a fill-opacity of exactly "0" means
// unfilled, and such shapes keep their angles.
bool has_fill(host::Element node) {
  std::string fill = node.style_value("fill").value_or("black");
  return fill != "none" && fill != "None" && node.style_value("fill-opacity").value_or("") != "0";
}

// A mirror turns angles the other way round; a rotation by r turns the
// rows with the shape, which in the fill's angle convention is -r.
double adapted_angle(double angle, TransformElements::Operation operation, double degrees) {
  // Rotating by 30 turns an angle of 45 into 15; a flip turns 45 into -45.
  return operation == TransformElements::Operation::Rotate ? angle - degrees : -angle;
}

void adapt_tartan(host::Element node, TransformElements::Operation operation, double degrees) {
  auto text = node.get("velunda:tartan");
  if (!text) return;
  // Parsing with exceptions off gives a discarded value on bad text, which is not an object, so
  // broken settings are left alone.
  nlohmann::json settings = nlohmann::json::parse(*text, nullptr, false);
  if (!settings.is_object()) return;
  double rotate = 0.0;
  if (settings.contains("rotate") && settings["rotate"].is_number()) rotate = settings["rotate"].get<double>();
  // The tartan's rotation is measured the other way round from fill angles.
  rotate = operation == TransformElements::Operation::Rotate ? rotate + degrees : -rotate;
  settings["rotate"] = rotate;
  node.set("velunda:tartan", settings.dump());
}

}  // namespace

TransformElements::TransformElements() {
  arg_parser.add_decimal("rotate", 0.0).label(_("Rotate")).unit("°").range(-360.0, 360.0);
  arg_parser.add_boolean("flip-horizontally", false).label(_("Flip horizontally"));
  arg_parser.add_boolean("flip-vertically", false).label(_("Flip vertically"));
  arg_parser.ignore("notebook");
}

void TransformElements::adapt_fill_angles(host::Element node, Operation operation, double degrees) {
  // A clone turns its copy's angles from its own transform; an angle written
  // on it would become a fixed custom angle.
  if (!node.is_shape() || !has_fill(node)) return;
  if (auto underlay = node.get("velunda:fill_underlay_angle")) {
    if (auto angle = host::parse_number(*underlay); angle && std::isfinite(*angle)) {
      node.set("velunda:fill_underlay_angle", decimal_number_text(adapted_angle(*angle, operation, degrees)));
    }
  }
  // Without a fill_method the shape is treated as auto_fill, so velunda:angle is written even when
  // it was absent, starting from 0.
  const std::string method = node.get("velunda:fill_method", "auto_fill");
  if (method == "tartan_fill") {
    adapt_tartan(node, operation, degrees);
    return;
  }
  // Meander fill keeps its angle in its own attribute; every other method uses velunda:angle.
  const char* attribute = method == "meander_fill" ? "velunda:meander_angle" : "velunda:angle";
  double angle = host::parse_number(node.get(attribute, "0")).value_or(0.0);
  if (!std::isfinite(angle)) angle = 0.0;
  node.set(attribute, decimal_number_text(adapted_angle(angle, operation, degrees)));
}

// Builds the operation about the centre in document coordinates, then expresses it in the parent's
// frame as parent⁻¹ · op · composed, so the node's composed transform becomes op · composed.
void TransformElements::apply(host::Element node, Operation operation, double degrees, host::Vector2d center) {
  host::Transform about_center;
  switch (operation) {
    case Operation::Rotate:
      about_center = host::Transform::rotate(degrees, center.x, center.y);
      break;
    case Operation::FlipHorizontally:
      about_center = host::Transform::translate(center.x, center.y) * host::Transform::scale(-1, 1) *
                     host::Transform::translate(-center.x, -center.y);
      break;
    case Operation::FlipVertically:
      about_center = host::Transform::translate(center.x, center.y) * host::Transform::scale(1, -1) *
                     host::Transform::translate(-center.x, -center.y);
      break;
  }
  const host::Transform parent = node.parent_transform();
  // A zero or non-finite determinant means no inverse; the node is left unchanged, angles
  // included.
  const double det = parent.a * parent.d - parent.b * parent.c;
  if (det == 0.0 || !std::isfinite(det)) return;  // a collapsed group shows nothing to turn
  node.set_transform(parent.inverse() * about_center * node.composed_transform());
  // Runs once per operation, so combined operations compound: 45 rotated by 30 and then flipped
  // becomes -15.
  adapt_fill_angles(node, operation, degrees);
}

void TransformElements::effect() {
  const auto& selected = document->selection().elements();
  if (selected.empty()) {
    std::cerr << _("Please select one or more elements.") << "\n";
    skip_output();
    return;
  }
  std::vector<host::Element> nodes = get_nodes();
  if (nodes.empty()) {
    no_elements_error();
    skip_output();
    return;
  }
  host::BoundingBox box;
  // The centre belongs to the whole selection, so everything turns as one rather than each node
  // about its own centre.
  for (host::Element e : selected) box |= e.bounding_box();
  if (box.empty()) {
    no_elements_error();
    skip_output();
    return;
  }
  const host::Vector2d center = box.center();
  const double degrees = options.decimal("rotate");
  const bool flip_horizontally = options.boolean("flip-horizontally");
  const bool flip_vertically = options.boolean("flip-vertically");

  // done makes sure a node listed twice is transformed only once.
  std::unordered_set<host::Element> done;
  for (host::Element node : nodes) {
    if (!done.insert(node).second) continue;
    if (degrees != 0.0) apply(node, Operation::Rotate, degrees, center);
    if (flip_horizontally) apply(node, Operation::FlipHorizontally, 0.0, center);
    if (flip_vertically) apply(node, Operation::FlipVertically, 0.0, center);
    // For paths the own transform goes into the "d" data, written with SVG_NUMBER_DIGITS
    // precision, and is reset to identity; other elements keep their transform.
    if (node.is(host::Tag::Path)) {
      host::Transform own = node.transform();
      node.set("d", node.path().transformed(own).to_string(SVG_NUMBER_DIGITS));
      node.set_transform(host::Transform());
    }
  }
}

}  // namespace velunda
