// transform_elements: rotates and mirrors the selected embroidery about the
// centre of the selection, turning fill angles with the shapes so the rows
// keep their direction relative to each shape.
#pragma once

#include "extensions/base.hpp"
#include "host/transform.hpp"

namespace velunda {

class TransformElements : public VelundaExtension {
  VELUNDA_COMMAND(TransformElements)
 public:
  TransformElements();
  void effect() override;

  enum class Operation { Rotate, FlipHorizontally, FlipVertically };
  // Applies `operation` (`degrees` for a rotation) about `center`, both in
  // document coordinates, to the node's transform, then adapts its fill
  // angles.
  static void apply(host::Element node, Operation operation, double degrees, host::Vector2d center);
  // The fill angles of a filled node after the operation.
  static void adapt_fill_angles(host::Element node, Operation operation, double degrees);
};

}  // namespace velunda
