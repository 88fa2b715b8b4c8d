// Elements for things that are never embroidered (empty paths, images,
// texts, marker objects) and for element types this build does not offer.
// They produce no stitches and report why.
#pragma once

#include "elements/element.hpp"

namespace velunda {

class PlaceholderElement : public EmbroideryElement {
 public:
  using EmbroideryElement::EmbroideryElement;
  const geos::Geometry& shape() const override;
  std::optional<Point> first_stitch() const override { return std::nullopt; }
  std::vector<StitchGroup> to_stitch_groups(const StitchGroup*, const EmbroideryElement*) override { return {}; }
  std::vector<Param> get_params() const override { return {}; }
};

class EmptyDObject : public PlaceholderElement {
 public:
  using PlaceholderElement::PlaceholderElement;
  std::string type_name() const override { return "EmptyDObject"; }
  std::string element_name() const override;
  ValidationMessages validation_warnings() const override;
};

class ImageObject : public PlaceholderElement {
 public:
  using PlaceholderElement::PlaceholderElement;
  std::string type_name() const override { return "ImageObject"; }
  std::string element_name() const override;
  ValidationMessages validation_warnings() const override;
};

class TextObject : public PlaceholderElement {
 public:
  using PlaceholderElement::PlaceholderElement;
  std::string type_name() const override { return "TextObject"; }
  std::string element_name() const override;
  ValidationMessages validation_warnings() const override;
};

class MarkerObject : public PlaceholderElement {
 public:
  using PlaceholderElement::PlaceholderElement;
  std::string type_name() const override { return "MarkerObject"; }
  std::string element_name() const override;
  ValidationMessages validation_warnings() const override;
};

// A node of a type this build cannot stitch yet (`kind` is "FillStitch",
// "SatinColumn" ...): stitching it stops with a clear message.
class UnavailableElement : public PlaceholderElement {
 public:
  UnavailableElement(host::Element node, std::string kind) : PlaceholderElement(node), kind_(std::move(kind)) {}
  std::string type_name() const override { return kind_; }
  std::string element_name() const override { return kind_; }
  ValidationMessages validation_errors() const override;

 private:
  std::string kind_;
};

}  // namespace velunda
