// A small element type for testing the base: a running line through the
// flattened path's points, and a document builder.
#pragma once

#include <memory>
#include <string>

#include "elements/element.hpp"
#include "host/document.hpp"
#include "svg/tags.hpp"

namespace velunda::testing {

// A test element whose shape, first stitch and stitches all come from the points of its first
// flattened path, and which counts how often it was stitched.
class PolylineElement : public EmbroideryElement {
 public:
  using EmbroideryElement::EmbroideryElement;
  std::string type_name() const override { return "PolylineElement"; }
  std::string element_name() const override { return "Polyline"; }
  // The base parameters plus a random seed parameter.
  std::vector<Param> get_params() const override {
    auto params = base_params();
    params.push_back(random_seed_param());
    return params;
  }
  // The line string is built on the first call and kept in shape_, which is mutable so this const
  // method can fill it; later calls return the kept line.
  const geos::Geometry& shape() const override {
    if (!shape_) {
      std::vector<geos::Coord> coords;
      for (const auto& p : paths().front()) coords.push_back({p.x, p.y});
      shape_ = geos::Geometry::line_string(coords);
    }
    return *shape_;
  }
  // Requires at least one path with at least one point.
  std::optional<Point> first_stitch() const override { return paths().front().front(); }
  std::vector<StitchGroup> to_stitch_groups(const StitchGroup*, const EmbroideryElement*) override {
    // Tests read this count to tell whether stitching actually ran.
    ++calls;
    StitchGroup group;
    // The thread colour comes from the stroke style, falling back to black when none is set.
    group.color = ThreadColor(get_style("stroke", std::string("black")).value_or("black"));
    for (const auto& p : paths().front()) group.add_stitch(p);
    return {group};
  }
  ValidationMessages validation_errors() const override {
    ValidationMessages out;
    // Only an element with class 'broken' reports an error: one TooShort at point (1, 2).
    if (node.get("class", "") == "broken") out.push_back(std::make_unique<TooShort>(Point(1, 2)));
    return out;
  }
  int calls = 0;

  VELUNDA_VALIDATION_MESSAGE(TooShort, ValidationError, "Too short", "This line is too short to be stitched.",
                             "* Make it longer")

 private:
  mutable std::optional<geos::Geometry> shape_;
};

// Wraps the body in a 100 x 100 SVG root that declares the namespaces elements read.
inline std::unique_ptr<host::Document> svg_document(const std::string& body) {
  register_velunda_namespace();
  return host::Document::load_string(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
      "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape' "
      "xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd' "
      "xmlns:velunda='http://velunda.org/namespace' width='100' height='100' viewBox='0 0 100 100'>" +
      body + "</svg>");
}

}  // namespace velunda::testing
