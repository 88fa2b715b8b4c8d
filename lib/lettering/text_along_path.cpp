// Placing a lettering group along a path.
#include "lettering/text_along_path.hpp"

#include <algorithm>
#include <cmath>

#include "elements/stroke.hpp"
#include "geos/geometry.hpp"
#include "i18n.hpp"
#include "lettering/font.hpp"
#include "lettering/letter_groups.hpp"
#include "lettering/lettering_settings.hpp"
#include "svg/transforms.hpp"

namespace velunda::lettering {

namespace {

// Returns the fallback when the key is missing or its value cannot be converted to T. For example,
// "scale": "big" read as a double yields the given default.
template <class T>
T setting(const nlohmann::json& settings, const char* key, T fallback) {
  const auto it = settings.find(key);
  if (it == settings.end()) return fallback;
  try {
    return it->get<T>();
  } catch (const nlohmann::json::exception&) {
    return fallback;
  }
}

// The offset curve may come back in several pieces; only the longest is kept. The input line is
// returned when it has fewer than two points, the distance is not finite, the offset throws, or
// the best piece has fewer than two points.
std::vector<Point> offset_line(const std::vector<Point>& line, double distance) {
  if (line.size() < 2 || !std::isfinite(distance)) return line;
  std::vector<geos::Coord> coords;
  for (const Point& p : line) coords.push_back({p.x, p.y});
  try {
    const geos::Geometry offset = geos::Geometry::line_string(coords).offset_curve(distance);
    std::vector<Point> best;
    for (const geos::GeometryView member : offset.members()) {
      std::vector<Point> points;
      for (const geos::Coord& c : member.coords()) points.push_back({c.x, c.y});
      if (polyline_length(points) > polyline_length(best)) best = std::move(points);
    }
    return best.size() >= 2 ? best : line;
  } catch (const std::exception&) {
    return line;
  }
}

// The direction of the segment of `line` at `distance` (clamped to the
// line), for glyphs too narrow to span two distinct points.
Point segment_direction(const std::vector<Point>& line, double distance) {
  // Stops at the first non-zero segment that reaches the distance. A distance past the end keeps
  // the last non-zero segment, and a line with no length gives (1, 0).
  Point direction{1, 0};
  for (std::size_t i = 1; i < line.size(); ++i) {
    const double segment = std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    if (segment <= 0) continue;
    direction = {line[i].x - line[i - 1].x, line[i].y - line[i - 1].y};
    if (distance <= segment) break;
    distance -= segment;
  }
  return direction;
}

}  // namespace

double polyline_length(const std::vector<Point>& line) {
  double length = 0;
  for (std::size_t i = 1; i < line.size(); ++i) length += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
  return length;
}

// Clamps to the ends. For example, along (0,0), (10,0), (10,10), a distance of 15 gives (10,5) and
// 30 gives (10,10).
Point point_along(const std::vector<Point>& line, double distance) {
  if (line.empty()) return {};
  if (distance <= 0) return line.front();
  for (std::size_t i = 1; i < line.size(); ++i) {
    const double segment = std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    if (distance <= segment && segment > 0) {
      const double t = distance / segment;
      return {line[i - 1].x + (line[i].x - line[i - 1].x) * t, line[i - 1].y + (line[i].y - line[i - 1].y) * t};
    }
    distance -= segment;
  }
  return line.back();
}

TextAlongPath::TextAlongPath(host::Element lettering_group, host::Element path, std::string text_position)
    : text_position_(std::move(text_position)) {
  Stroke stroke(path);
  const auto& paths = stroke.paths();
  // Only the first path of the stroke is used; a stroke with no paths leaves the line empty, so
  // every point_along call returns the origin.
  std::vector<Point> path_line = paths.empty() ? std::vector<Point>{} : paths.front();

  if (marked_descendants(lettering_group, "glyph").empty()) {
    throw VelundaException(_("The text doesn't contain any glyphs."));
  }
  nlohmann::json defaults = default_lettering_settings();
  const nlohmann::json settings = read_lettering_settings(lettering_group, defaults);
  const std::string font_id = setting<std::string>(settings, "font", "");
  std::unique_ptr<Font> font = get_font_by_id(font_id);
  if (!font) throw VelundaException(_("Couldn't identify the font specified in the lettering group."));
  // The scale setting is in percent, so 150 gives a factor of 1.5.
  font_scale_ = setting<double>(settings, "scale", 100.0) / 100.0;
  rtl_ = font->text_direction() == "rtl";

  host::Element destination;
  for (host::Element child : lettering_group.children()) {
    if (child.is(host::Tag::Group)) {
      destination = child;
      break;
    }
  }
  if (!destination) throw VelundaException(_("The text doesn't contain any glyphs."));
  // The first child group is emptied and re-rendered from the saved settings. Only back-and-forth
  // and trim options carry over, and other render options keep their defaults.
  for (host::Element child : destination.child_list()) child.remove();
  RenderOptions options;
  options.back_and_forth = setting<bool>(settings, "back_and_forth", false);
  options.trim_option = setting<int>(settings, "trim_option", 0);
  options.use_trim_symbols = setting<bool>(settings, "use_trim_symbols", false);
  font->render_text(setting<std::string>(settings, "text", ""), destination, options);

  // Displayed command groups inside glyphs are hidden while lines are measured and placed, then
  // set back to inline afterwards.
  std::vector<host::Element> hidden;
  for (host::Element glyph : marked_descendants(destination, "glyph")) {
    for (host::Element node : glyph.descendants()) {
      if (node.is(host::Tag::Group) && node.get("id", "").rfind("command_group", 0) == 0 && node.is_displayed()) {
        host::Style style = node.style();
        style.set("display", "none");
        node.set_style(style);
        hidden.push_back(node);
      }
    }
  }
  for (host::Element line : marked_children(destination, "line")) {
    place_line(line, path_line);
    // Each later line goes on the path offset by the font's leading from the path used for the
    // line before.
    path_line = offset_line(path_line, font->leading());
  }
  for (host::Element node : hidden) {
    host::Style style = node.style();
    style.set("display", "inline");
    node.set_style(style);
  }
}

void TextAlongPath::place_line(host::Element line_group, const std::vector<Point>& path_line) {
  const double length = polyline_length(path_line);
  const host::BoundingBox line_box = line_group.bounding_box(host::Transform());
  if (line_box.empty()) return;
  const double w = line_box.width();
  // The baseline is the bottom of the unscaled line box, scaled, and each glyph's bottom edge is
  // translated onto the path point.
  const double baseline = line_box.bottom() * font_scale_;
  const double scaled_width = w * font_scale_;

  std::vector<host::Element> words = marked_children(line_group, "word");
  if (rtl_) std::reverse(words.begin(), words.end());
  std::size_t glyph_count = 0;
  for (host::Element word : words) glyph_count += marked_children(word, "glyph").size();

  double extra = 0;
  if (text_position_ == "stretch") {
    // In stretch mode, both glyph gaps and word gaps share the spare length. For example, two
    // words of three glyphs have 5 + 1 = 6 gaps, and extra is (length minus scaled width) / 6.
    const double gaps = static_cast<double>(glyph_count) - 1 + static_cast<double>(words.size()) - 1;
    if (gaps > 0) extra = (length - scaled_width) / gaps;
  }
  double distance = 0;
  if (text_position_ == "center") distance = (length - scaled_width) / 2;
  else if (text_position_ == "right") distance = length - scaled_width;

  const double document_scale = host::Document::of(line_group).scale();
  std::optional<host::BoundingBox> previous;
  for (host::Element word : words) {
    std::vector<host::Element> glyphs = marked_children(word, "glyph");
    if (rtl_) std::reverse(glyphs.begin(), glyphs.end());
    for (host::Element glyph : glyphs) {
      const host::BoundingBox local = glyph.bounding_box(host::Transform());
      const host::BoundingBox box = glyph.bounding_box();
      if (local.empty() || box.empty()) continue;
      const double x0 = local.left();
      const double width = box.width() * document_scale;
      // Gaps come from the previous glyph's document box, scaled to path units, so the rendered
      // kerning and word spaces carry over before extra is added.
      if (previous) distance += (box.left() - previous->right()) * document_scale + extra;
      // Tolerances of 1e-6 keep rounding from counting a glyph that just touches a path end as off
      // the path.
      if (distance < -1e-6 || distance + width > length + 1e-6) ++glyphs_off_path_;
      const Point p1 = point_along(path_line, distance);
      const Point p2 = point_along(path_line, distance + width);
      // A glyph without width (an l drawn as one line) would otherwise stay
      // upright wherever the path turns.
      Point direction{p2.x - p1.x, p2.y - p1.y};
      if (std::hypot(direction.x, direction.y) < 1e-9) direction = segment_direction(path_line, distance);
      // The angle is brought into the range 0 to 360 degrees.
      double angle = std::fmod(std::atan2(direction.y, direction.x) * 180.0 / M_PI, 360.0);
      if (angle < 0) angle += 360.0;
      // Applied right to left: the glyph is scaled, its own transform applied, its left edge and
      // baseline moved to p1, rotated about p1, then corrected for the parent transforms.
      const host::Transform placed = correction_transform(glyph) * host::Transform::rotate(angle, p1.x, p1.y) *
                                     host::Transform::translate(p1.x - x0, p1.y - baseline) * glyph.transform() *
                                     host::Transform::scale(font_scale_);
      glyph.set_transform(placed);
      distance += width;
      previous = box;
    }
    // Extra is also added after each word, so in stretch mode a word gap gets two shares.
    distance += extra;
  }
}

}  // namespace velunda::lettering
