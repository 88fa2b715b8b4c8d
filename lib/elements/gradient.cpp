// Reading a linear gradient fill (see gradient.hpp).
#include "elements/gradient.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "elements/element.hpp"
#include "geos/prepared.hpp"
#include "host/document.hpp"
#include "host/transform.hpp"

namespace velunda {

namespace {

// Gradients that refer to each other in a loop end the chain here.
constexpr std::size_t MAX_CHAIN = 32;

// A number, or a percentage as a fraction; absent when unreadable.
std::optional<double> read_number(const std::optional<std::string>& text) {
  // A missing attribute gives no value, so each caller's default applies.
  if (!text) return std::nullopt;
  const char* begin = text->c_str();
  char* end = nullptr;
  // strtod reads only the leading number and ignores any text after it, so "0.5px" reads as 0.5.
  double value = std::strtod(begin, &end);
  // No digits at all (end == begin) or a non-finite result such as "inf" or "nan" counts as
  // unreadable.
  if (end == begin || !std::isfinite(value)) return std::nullopt;
  while (*end == ' ') ++end;
  // Spaces between the number and a percent sign are skipped, so both "50%" and "50 %" give 0.5.
  if (*end == '%') value /= 100.0;
  return value;
}

// The chain runs from the named gradient to the gradients it refers to, so a gradient's own
// attribute wins over one it inherits.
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
    // A fully transparent stop becomes "none". Any other stop colour is rewritten as a hex string
    // through ThreadColor.
    spec.colors.push_back(stop.opacity == 0.0 ? std::string("none") : ThreadColor(stop.color).to_hex_str());
  }
  return spec;
}

// The angle is in radians in document coordinates; for example, a start of (0,0) and an end of
// (0,10) give pi/2.
double LinearGradient::angle() const { return std::atan2(end.y - start.y, end.x - start.x); }

namespace {

// The gradient the element's fill names, with the gradients it refers to
// (href) in order; empty for a fill that names no gradient.
std::vector<host::Element> fill_gradient_chain(const EmbroideryElement& element) {
  std::vector<host::Element> chain;
  auto fill = element.get_style("fill");
  // The fill must begin with "url". Plain colours and missing fills give an empty chain.
  if (!fill || fill->rfind("url", 0) != 0) return chain;
  host::Element gradient = element.node.document().get_element_by_id(*fill);
  // Two guards stop a reference loop: the MAX_CHAIN cap and the duplicate check below.
  for (host::Element e = gradient; e && chain.size() < MAX_CHAIN; e = e.href_target()) {
    // The walk ends at the first target that is not a linear or radial gradient.
    if (!e.is(host::Tag::LinearGradient) && !e.is(host::Tag::RadialGradient)) break;
    if (std::find(chain.begin(), chain.end(), e) != chain.end()) break;
    chain.push_back(e);
  }
  return chain;
}

// The stops of the first gradient in the chain that has any.
std::vector<LinearGradientStop> read_stops(const std::vector<host::Element>& chain) {
  std::vector<LinearGradientStop> stops;
  for (const host::Element& e : chain) {
    // Offsets are clamped to 0..1 and never fall below the previous stop's offset, so offsets 0.6
    // then 0.3 become 0.6 and 0.6.
    double floor = 0.0;
    for (host::Element child : e.children()) {
      if (!child.is(host::Tag::Stop)) continue;
      LinearGradientStop stop;
      double offset = read_number(child.get("offset")).value_or(0.0);
      stop.offset = std::max(std::clamp(offset, 0.0, 1.0), floor);
      floor = stop.offset;
      stop.color = child.style_value("stop-color").value_or("#000000");
      // ThreadColor is built only to test the colour; an unreadable one falls back to black.
      try {
        (void)ThreadColor(stop.color);
      } catch (const InvalidColorError&) {
        stop.color = "#000000";
      }
      stop.opacity = std::clamp(read_number(child.style_value("stop-opacity")).value_or(1.0), 0.0, 1.0);
      stops.push_back(std::move(stop));
    }
    // A gradient with no stops passes on to the one it refers to. Once stops are found, later
    // gradients are ignored.
    if (!stops.empty()) break;
  }
  return stops;
}

// The stop nearest to position t (0..1) along the gradient.
std::size_t nearest_stop(const std::vector<LinearGradientStop>& stops, double t) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < stops.size(); ++i)
    if (std::abs(stops[i].offset - t) < std::abs(stops[best].offset - t)) best = i;
  return best;
}

}  // namespace

std::optional<LinearGradient> linear_gradient_of(const EmbroideryElement& element) {
  const std::vector<host::Element> chain = fill_gradient_chain(element);
  // A radial gradient, or a fill with no gradient, gives no linear gradient.
  if (chain.empty() || !chain.front().is(host::Tag::LinearGradient)) return std::nullopt;

  LinearGradient result;
  result.element = chain.front();
  result.stops = read_stops(chain);
  if (result.stops.empty()) return std::nullopt;

  const bool bounding_box_units = first_attribute(chain, "gradientUnits").value_or("objectBoundingBox") !=
                                  "userSpaceOnUse";
  Point p1(read_number(first_attribute(chain, "x1")).value_or(0.0),
           read_number(first_attribute(chain, "y1")).value_or(0.0));
  // When x2 is missing it defaults to 1 in bounding-box units, which is the full width of the box.
  // In user space it defaults to 0.
  Point p2(read_number(first_attribute(chain, "x2")).value_or(bounding_box_units ? 1.0 : 0.0),
           read_number(first_attribute(chain, "y2")).value_or(0.0));
  const host::Transform own =
      host::Transform::parse_lenient(first_attribute(chain, "gradientTransform").value_or(""));
  // The gradientTransform is applied first. The points are mapped to the box or to the document
  // only afterwards.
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
    // A unit-box point is scaled into the shape's bounds; with minx 10, width 100 and p.x 0.5, x
    // becomes 60.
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
  // A transform that yields non-finite points gives no gradient instead of bad coordinates.
  if (!std::isfinite(result.start.x) || !std::isfinite(result.start.y) || !std::isfinite(result.end.x) ||
      !std::isfinite(result.end.y)) {
    return std::nullopt;
  }
  return result;
}

std::optional<std::string> gradient_thread_color(const EmbroideryElement& element) {
  const std::vector<host::Element> chain = fill_gradient_chain(element);
  if (chain.empty()) return std::nullopt;
  std::vector<LinearGradientStop> stops = read_stops(chain);
  // A transparent stop leaves fabric bare: it gives no thread.
  std::erase_if(stops, [](const LinearGradientStop& stop) { return stop.opacity == 0.0; });
  if (stops.empty()) return std::nullopt;
  // With one visible stop there is nothing to weigh, so its colour is returned directly.
  if (stops.size() == 1) return stops.front().color;

  // How much of the shape each stop colours: along a linear gradient by
  // sampling the shape; for other gradients by the share of the radius each
  // stop is nearest to, weighted by the ring area it spans.
  std::vector<double> weight(stops.size(), 0.0);
  // If no linear gradient can be read, for example because the shape is empty, the weights come
  // from the offsets below.
  const std::optional<LinearGradient> linear =
      chain.front().is(host::Tag::LinearGradient) ? linear_gradient_of(element) : std::nullopt;
  const geos::Geometry& shape = element.shape();
  // Requiring start != end keeps length2 from being zero in the projection.
  if (linear && !shape.is_empty() && linear->start != linear->end) {
    const geos::PreparedGeometry prepared(shape);
    const geos::Bounds b = shape.bounds();
    const Point axis = linear->end - linear->start;
    const double length2 = axis.x * axis.x + axis.y * axis.y;
    // The shape's bounds are sampled on a 40 by 40 grid of cell centres, 1600 points in all. Only
    // points inside the shape vote for a stop.
    constexpr int SAMPLES = 40;
    for (int i = 0; i < SAMPLES; ++i) {
      for (int j = 0; j < SAMPLES; ++j) {
        const Point p(b.minx + (i + 0.5) * b.width() / SAMPLES, b.miny + (j + 0.5) * b.height() / SAMPLES);
        if (!prepared.contains(geos::Geometry::point(p.x, p.y))) continue;
        const Point d = p - linear->start;
        // Each point is projected onto the gradient axis. Points before the start or past the end
        // count for the first or last stop.
        const double t = std::clamp((d.x * axis.x + d.y * axis.y) / length2, 0.0, 1.0);
        weight[nearest_stop(stops, t)] += 1.0;
      }
    }
  }
  // This fallback also covers a linear gradient when no sample fell inside the shape.
  if (std::all_of(weight.begin(), weight.end(), [](double w) { return w == 0.0; })) {
    const bool radial = chain.front().is(host::Tag::RadialGradient);
    for (std::size_t i = 0; i < stops.size(); ++i) {
      // Each stop owns the span between the midpoints to its neighbours. Stops at 0, 0.5 and 1
      // give linear weights of 0.25, 0.5 and 0.25, and radial ring areas of 0.0625, 0.5 and
      // 0.4375.
      const double from = i == 0 ? 0.0 : (stops[i - 1].offset + stops[i].offset) / 2;
      const double to = i + 1 == stops.size() ? 1.0 : (stops[i].offset + stops[i + 1].offset) / 2;
      weight[i] = radial ? to * to - from * from : to - from;
    }
  }
  // Stops of one colour (a band written as two stops) count together.
  std::vector<std::pair<std::string, double>> by_color;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    // Colours that convert to the same hex string merge their weights.
    const std::string hex = ThreadColor(stops[i].color).to_hex_str();
    auto it = std::find_if(by_color.begin(), by_color.end(), [&](const auto& c) { return c.first == hex; });
    if (it == by_color.end())
      by_color.emplace_back(hex, weight[i]);
    else
      it->second += weight[i];
  }
  // max_element keeps the first of equal maxima, so a tie goes to the colour whose stop came
  // first. The list is never empty here, because stops is not.
  return std::max_element(by_color.begin(), by_color.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

}  // namespace velunda
