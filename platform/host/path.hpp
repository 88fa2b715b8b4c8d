// SVG path data: parsing, absolute and normalised forms, the cubic
// super-path form, geometry (transform, bounding box, points) and printing.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "host/bounding_box.hpp"
#include "host/transform.hpp"
#include "host/vector.hpp"

namespace velunda::host {

// One command of path data with its numbers: M/L/T (x y), H (x), V (y),
// C (x1 y1 x2 y2 x y), S/Q (x1 y1 x y), A (rx ry angle large sweep x y), Z.
struct PathCommand {
  char letter = 'Z';
  std::array<double, 7> args{};

  // Numbers taken by the command letter; -1 for a letter that is no command.
  static int arity(char letter);
  int arity() const { return arity(letter); }
  bool is_relative() const { return letter >= 'a' && letter <= 'z'; }
  char upper() const { return is_relative() ? static_cast<char>(letter - 32) : letter; }
  bool operator==(const PathCommand& o) const;
};

// One node of the cubic form: the point with its incoming and outgoing handle.
struct CspNode {
  Vector2d handle_in;
  Vector2d point;
  Vector2d handle_out;
  bool operator==(const CspNode&) const = default;
};
using CspSubpath = std::vector<CspNode>;
// Subpaths of cubic segments; a straight segment has handles equal to points.
using CubicSuperPath = std::vector<CspSubpath>;

class Path {
 public:
  Path() = default;
  explicit Path(std::vector<PathCommand> commands) : commands_(std::move(commands)) {}

  // Strict reading: throws PathError (with the byte position) for text that
  // breaks the path grammar: missing or surplus numbers ("M 10 10 L"), a
  // first command other than a moveto, unknown letters, bad arc flags, or a
  // number that is not finite ("M 1e999 0"). Empty text is the empty path.
  static Path parse(std::string_view d);
  // The reading used for element geometry, following SVG's error rule: the
  // commands before the first fault are kept, the rest is dropped.
  static Path parse_lenient(std::string_view d) noexcept;

  static Path from_superpath(const CubicSuperPath& csp);
  // A polyline through the points (polygon when `closed`).
  static Path from_points(const std::vector<Vector2d>& points, bool closed);

  const std::vector<PathCommand>& commands() const { return commands_; }
  std::vector<PathCommand>& commands() { return commands_; }
  bool empty() const { return commands_.empty(); }
  std::size_t size() const { return commands_.size(); }
  auto begin() const { return commands_.begin(); }
  auto end() const { return commands_.end(); }
  bool operator==(const Path&) const = default;

  Path& move_to(Vector2d p);
  Path& line_to(Vector2d p);
  Path& curve_to(Vector2d c1, Vector2d c2, Vector2d p);
  Path& close();

  // Same commands with absolute coordinates (shorthands H, V, S, T kept); a
  // drawing command straight after Z gets an explicit M at the subpath start.
  Path to_absolute() const;
  // Absolute, and only M, L, C, Q, A and Z (H, V as L; S as C; T as Q).
  Path to_normalized() const;
  // Arcs converted to cubic curves; quadratic curves raised to cubics.
  CubicSuperPath to_superpath() const;

  // The path mapped by `t` (normalised form; arcs stay arcs).
  Path transformed(const Transform& t) const;
  // Exact bounding box of the geometry (curve and arc extrema included).
  BoundingBox bounding_box() const;
  // The end point of every command (Z gives its subpath's start).
  std::vector<Vector2d> end_points() const;
  // Every point that defines the geometry: handles and end points.
  std::vector<Vector2d> control_points() const;
  // One path per subpath (absolute form).
  std::vector<Path> subpaths() const;
  // The path drawn backwards: subpaths in reverse order, each reversed.
  Path reversed() const;

  // "M 10 10 L 20 10 C ... Z" with compact numbers.
  std::string to_string(int precision = 12) const;

 private:
  std::vector<PathCommand> commands_;
};

// The cubic segments (handle1, handle2, end) approximating an SVG arc from
// `start` (at most a quarter turn each). Empty when start equals end; a
// single straight "cubic" when a radius is zero.
std::vector<std::array<Vector2d, 3>> arc_to_cubics(Vector2d start, double rx, double ry,
                                                   double x_axis_rotation, bool large_arc, bool sweep,
                                                   Vector2d end);

}  // namespace velunda::host
