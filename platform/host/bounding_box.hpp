// An axis-aligned bounding box that may be empty (nothing measured yet).
#pragma once

#include <algorithm>
#include <limits>

#include "host/vector.hpp"

namespace velunda::host {

// Emptiness lives in the corners alone: the default box has left and top at +infinity and right
// and bottom at -infinity, so left_ > right_, and min or max against it yields the other operand.
class BoundingBox {
 public:
  // The empty box: union with it changes nothing; its sizes are 0.
  BoundingBox() = default;
  // Corners may come in either order: (10, 0, 0, 5) gives left 0, right 10, top 0 and bottom 5.
  BoundingBox(double left, double top, double right, double bottom)
      : left_(std::min(left, right)),
        top_(std::min(top, bottom)),
        right_(std::max(left, right)),
        bottom_(std::max(top, bottom)) {}
  static BoundingBox from_size(double x, double y, double width, double height) {
    return {x, y, x + width, y + height};
  }

  bool empty() const { return left_ > right_; }
  explicit operator bool() const { return !empty(); }

  double left() const { return left_; }
  double right() const { return right_; }
  double top() const { return top_; }
  double bottom() const { return bottom_; }
  // The check matters, because on the empty box right_ - left_ is -infinity.
  double width() const { return empty() ? 0.0 : right_ - left_; }
  double height() const { return empty() ? 0.0 : bottom_ - top_; }
  Vector2d center() const { return {(left_ + right_) / 2, (top_ + bottom_) / 2}; }
  Vector2d minimum() const { return {left_, top_}; }
  Vector2d maximum() const { return {right_, bottom_}; }

  // On the empty box the first point yields a zero-size box at that point, since min(+inf, x) is
  // x.
  void include(const Vector2d& p) {
    left_ = std::min(left_, p.x), right_ = std::max(right_, p.x);
    top_ = std::min(top_, p.y), bottom_ = std::max(bottom_, p.y);
  }
  BoundingBox& operator|=(const BoundingBox& o) {
    // An empty operand is skipped: including its corners (+inf, +inf) and (-inf, -inf) would make
    // this box infinite.
    if (!o.empty()) include(o.minimum()), include(o.maximum());
    return *this;
  }
  BoundingBox operator|(const BoundingBox& o) const {
    BoundingBox r = *this;
    return r |= o;
  }
  bool contains(const Vector2d& p) const {
    return p.x >= left_ && p.x <= right_ && p.y >= top_ && p.y <= bottom_;
  }
  bool operator==(const BoundingBox&) const = default;

 private:
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  double left_ = kInf, top_ = kInf, right_ = -kInf, bottom_ = -kInf;
};

}  // namespace velunda::host
