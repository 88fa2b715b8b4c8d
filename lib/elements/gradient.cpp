// Reading a linear gradient fill (see gradient.hpp).
#include "elements/gradient.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "elements/element.hpp"
#include "host/document.hpp"
#include "host/transform.hpp"

namespace velunda {

namespace {

// Gradients that refer to each other in a loop end the chain here.
constexpr std::size_t MAX_CHAIN = 32;

// A number, or a percentage as a fraction; absent when unreadable.
std::optional<double> read_number(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const char* begin = text->c_str();
  char* end = nullptr;
  double value = std::strtod(begin, &end);
  if (end == begin || !std::isfinite(value)) return std::nullopt;
  while (*end == ' ') ++end;
  if (*end == '%') value /= 100.0;
  return value;
}

std::optional<std::string> first_attribute(const std::vector<host::Element>& chain, std::string_view name) {
  for (const host::Element& e : chain) {
    if (auto value = e.get(name)) return value;
  }
  return std::nullopt;
}

}  // namespace

GradientSpec LinearGradient::spec() const {
  GradientSpec spec;
  spec.start = start;
  spec.end = end;
  for (const LinearGradientStop& stop : stops) {
    spec.offsets.push_back(stop.offset);
    spec.colors.push_back(stop.opacity == 0.0 ? std::string("none") : ThreadColor(stop.color).to_hex_str());
  }
  return spec;
}

double LinearGradient::angle() const { return std::atan2(end.y - start.y, end.x - start.x); }

std::optional<LinearGradient> linear_gradient_of(const EmbroideryElement& element) {
  auto fill = element.get_style("fill");
  if (!fill || fill->rfind("url", 0) != 0) return std::nullopt;
  host::Element gradient = element.node.document().get_element_by_id(*fill);
  if (!gradient || !gradient.is(host::Tag::LinearGradient)) return std::nullopt;

  std::vector<host::Element> chain;
  for (host::Element e = gradient; e && chain.size() < MAX_CHAIN; e = e.href_target()) {
    if (!e.is(host::Tag::LinearGradient) && !e.is(host::Tag::RadialGradient)) break;
    if (std::find(chain.begin(), chain.end(), e) != chain.end()) break;
    chain.push_back(e);
  }

  LinearGradient result;
  result.element = gradient;
  for (const host::Element& e : chain) {
    bool any = false;
    double floor = 0.0;
    for (host::Element child : e.children()) {
      if (!child.is(host::Tag::Stop)) continue;
      any = true;
      LinearGradientStop stop;
      double offset = read_number(child.get("offset")).value_or(0.0);
      stop.offset = std::max(std::clamp(offset, 0.0, 1.0), floor);
      floor = stop.offset;
      stop.color = child.style_value("stop-color").value_or("#000000");
      try {
        (void)ThreadColor(stop.color);
      } catch (const InvalidColorError&) {
        stop.color = "#000000";
      }
      stop.opacity = std::clamp(read_number(child.style_value("stop-opacity")).value_or(1.0), 0.0, 1.0);
      result.stops.push_back(std::move(stop));
    }
    if (any) break;
  }
  if (result.stops.empty()) return std::nullopt;

  const bool bounding_box_units = first_attribute(chain, "gradientUnits").value_or("objectBoundingBox") !=
                                  "userSpaceOnUse";
  Point p1(read_number(first_attribute(chain, "x1")).value_or(0.0),
           read_number(first_attribute(chain, "y1")).value_or(0.0));
  Point p2(read_number(first_attribute(chain, "x2")).value_or(bounding_box_units ? 1.0 : 0.0),
           read_number(first_attribute(chain, "y2")).value_or(0.0));
  const host::Transform own =
      host::Transform::parse_lenient(first_attribute(chain, "gradientTransform").value_or(""));
  auto fold = [&](const Point& p) {
    auto v = own.apply(p.x, p.y);
    return Point(v.x, v.y);
  };
  p1 = fold(p1);
  p2 = fold(p2);
  if (bounding_box_units) {
    const geos::Geometry& shape = element.shape();
    if (shape.is_empty()) return std::nullopt;
    const geos::Bounds b = shape.bounds();
    auto place = [&](const Point& p) { return Point(b.minx + p.x * b.width(), b.miny + p.y * b.height()); };
    result.start = place(p1);
    result.end = place(p2);
  } else {
    const host::Transform& to_document = element.transform();
    auto v1 = to_document.apply(p1.x, p1.y);
    auto v2 = to_document.apply(p2.x, p2.y);
    result.start = Point(v1.x, v1.y);
    result.end = Point(v2.x, v2.y);
  }
  if (!std::isfinite(result.start.x) || !std::isfinite(result.start.y) || !std::isfinite(result.end.x) ||
      !std::isfinite(result.end.y)) {
    return std::nullopt;
  }
  return result;
}

}  // namespace velunda
