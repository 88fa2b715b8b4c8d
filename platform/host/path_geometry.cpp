// Path geometry: arcs as cubics, the cubic super-path form, transforms,
// exact bounding boxes, point lists, subpaths and reversal.
#include <cmath>
#include <numbers>

#include "host/drawn_subpaths.hpp"
#include "host/path.hpp"

namespace velunda::host {

namespace {

constexpr double kPi = std::numbers::pi;

// An SVG arc in centre form.
struct CenterArc {
  Vector2d center;
  double rx, ry, cos_phi, sin_phi;
  double theta1, delta;  // start angle and signed sweep, radians

  // at() maps a parameter angle to the plane: the ellipse point (rx cos θ, ry sin θ), rotated by
  // the axis angle and moved to the centre; derivative() is its rate of change.
  Vector2d at(double theta) const {
    const double x = rx * std::cos(theta), y = ry * std::sin(theta);
    return {center.x + cos_phi * x - sin_phi * y, center.y + sin_phi * x + cos_phi * y};
  }
  Vector2d derivative(double theta) const {
    const double x = -rx * std::sin(theta), y = ry * std::cos(theta);
    return {cos_phi * x - sin_phi * y, sin_phi * x + cos_phi * y};
  }
};

// Signed angle from u to v in -π..π, taking the sign of the cross product.
double vector_angle(Vector2d u, Vector2d v) {
  return std::atan2(u.cross(v), u.dot(v));
}

// Endpoint to centre parameterisation, radii scaled up when too small.
// Returns false when the arc is a straight line (zero radius).
bool to_center_arc(Vector2d p0, double rx, double ry, double angle_degrees, bool large, bool sweep,
                   Vector2d p1, CenterArc& arc) {
  // Negative radii count as their size; a zero radius means a straight line, which callers draw
  // instead.
  rx = std::abs(rx), ry = std::abs(ry);
  if (rx == 0 || ry == 0) return false;
  const double phi = angle_degrees * kPi / 180.0;
  arc.cos_phi = std::cos(phi), arc.sin_phi = std::sin(phi);
  // Moves the chord midpoint to the origin and undoes the axis rotation, so (x1p, y1p) is p0 in
  // the ellipse's own frame.
  const double dx2 = (p0.x - p1.x) / 2, dy2 = (p0.y - p1.y) / 2;
  const double x1p = arc.cos_phi * dx2 + arc.sin_phi * dy2;
  const double y1p = -arc.sin_phi * dx2 + arc.cos_phi * dy2;
  // lambda above 1 means the ellipse cannot reach both ends, and scaling the radii by its root
  // makes it just fit. Example: p0 (0,0), p1 (10,0), rx = ry = 1 give x1p = -5, lambda 25, radii
  // 5, num 0, centre (5,0).
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  if (lambda > 1) {
    const double s = std::sqrt(lambda);
    rx *= s, ry *= s;
  }
  const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // The clamp absorbs a num slightly below zero from rounding; den is zero only when both end
  // points coincide.
  double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
  // The two candidate centres differ in sign; equal large-arc and sweep flags choose the minus
  // sign.
  if (large == sweep) coef = -coef;
  const double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
  arc.center = {arc.cos_phi * cxp - arc.sin_phi * cyp + (p0.x + p1.x) / 2,
                arc.sin_phi * cxp + arc.cos_phi * cyp + (p0.y + p1.y) / 2};
  arc.rx = rx, arc.ry = ry;
  const Vector2d u{(x1p - cxp) / rx, (y1p - cyp) / ry};
  const Vector2d v{(-x1p - cxp) / rx, (-y1p - cyp) / ry};
  arc.theta1 = vector_angle({1, 0}, u);
  double delta = vector_angle(u, v);
  // The sweep flag fixes the direction: a full turn is added or removed so delta is negative for
  // sweep 0 and positive for sweep 1.
  if (!sweep && delta > 0)
    delta -= 2 * kPi;
  else if (sweep && delta < 0)
    delta += 2 * kPi;
  arc.delta = delta;
  return true;
}

Vector2d point(const PathCommand& c, int i) {
  return {c.args[i], c.args[i + 1]};
}

// Degree elevation: each cubic handle lies two thirds of the way from an end point toward the
// quadratic control.
std::array<Vector2d, 3> quad_to_cubic(Vector2d p0, Vector2d c, Vector2d p1) {
  return {p0 + (c - p0) * (2.0 / 3.0), p1 + (c - p1) * (2.0 / 3.0), p1};
}

// Adds both ends, then the curve wherever one coordinate's derivative vanishes in 0..1; a, b and c
// are that derivative divided by three, a t² + b t + c.
void include_cubic(BoundingBox& box, Vector2d p0, Vector2d p1, Vector2d p2, Vector2d p3) {
  box.include(p0);
  box.include(p3);
  const CubicBezier curve{p0, p1, p2, p3};
  // Extrema where a coordinate's derivative (a quadratic) vanishes.
  for (int axis = 0; axis < 2; ++axis) {
    auto coord = [axis](Vector2d p) { return axis == 0 ? p.x : p.y; };
    const double a = -coord(p0) + 3 * coord(p1) - 3 * coord(p2) + coord(p3);
    const double b = 2 * (coord(p0) - 2 * coord(p1) + coord(p2));
    const double c = coord(p1) - coord(p0);
    for (double t : cubic_roots_in_unit_interval(0, a, b, c)) box.include(curve.point_at(t));
  }
}

// tx and ty are the parameter angles where the rotated ellipse's x and y derivatives vanish; with
// their half-turn partners and every full-turn copy between lo and hi they give all extrema of the
// sweep.
void include_arc(BoundingBox& box, const CenterArc& arc, Vector2d end) {
  box.include(arc.at(arc.theta1));
  box.include(end);
  const double tx = std::atan2(-arc.ry * arc.sin_phi, arc.rx * arc.cos_phi);
  const double ty = std::atan2(arc.ry * arc.cos_phi, arc.rx * arc.sin_phi);
  const double lo = std::min(arc.theta1, arc.theta1 + arc.delta);
  const double hi = std::max(arc.theta1, arc.theta1 + arc.delta);
  for (double base : {tx, tx + kPi, ty, ty + kPi}) {
    // Every turn of the candidate angle that falls inside the sweep.
    double theta = base + 2 * kPi * std::ceil((lo - base) / (2 * kPi));
    for (; theta <= hi; theta += 2 * kPi) box.include(arc.at(theta));
  }
}

// The 2x2 singular value decomposition of a linear map as
// rotate(phi) * scale(s1, s2) * rotate(theta); used to map ellipses.
void decompose(double p, double q, double r, double s, double& phi, double& s1, double& s2) {
  // Example: the identity (1, 0, 0, 1) gives E = 1, F = G = H = 0, so s1 = s2 = 1 and phi = 0.
  const double E = (p + s) / 2, F = (p - s) / 2, G = (r + q) / 2, H = (r - q) / 2;
  const double Q = std::hypot(E, H), R = std::hypot(F, G);
  s1 = Q + R;
  s2 = std::abs(Q - R);
  const double a1 = std::atan2(G, F), a2 = std::atan2(H, E);
  phi = (a2 + a1) / 2;
}

}  // namespace

std::vector<std::array<Vector2d, 3>> arc_to_cubics(Vector2d start, double rx, double ry,
                                                   double x_axis_rotation, bool large_arc, bool sweep,
                                                   Vector2d end) {
  std::vector<std::array<Vector2d, 3>> out;
  // Coincident ends draw nothing; a zero radius gives one straight cubic whose handles are start
  // and end.
  if (start == end) return out;
  CenterArc arc;
  if (!to_center_arc(start, rx, ry, x_axis_rotation, large_arc, sweep, end, arc)) {
    out.push_back({start, end, end});
    return out;
  }
  // One segment per started quarter turn; the epsilon keeps an exact half turn at two segments
  // when rounding lands just above. k times the derivative gives each handle for a segment of
  // angle step.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(arc.delta) / (kPi / 2) - 1e-9)));
  const double step = arc.delta / segments;
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  Vector2d from = start;
  for (int i = 0; i < segments; ++i) {
    const double t0 = arc.theta1 + step * i, t1 = t0 + step;
    // The last segment ends exactly on `end`, not on a computed point, so rounding leaves no gap
    // to the next command.
    const Vector2d to = i == segments - 1 ? end : arc.at(t1);
    out.push_back({from + arc.derivative(t0) * k, to - arc.derivative(t1) * k, to});
    from = to;
  }
  return out;
}

// Built from the normalised form: M opens a subpath with a node whose handles sit on its point,
// and each segment sets the previous node's outgoing handle and appends a node with its incoming
// handle. Commands before the first M are skipped.
CubicSuperPath Path::to_superpath() const {
  CubicSuperPath csp;
  Vector2d start;
  for (const PathCommand& c : to_normalized()) {
    if (c.letter == 'M') {
      start = point(c, 0);
      csp.push_back({{start, start, start}});
      continue;
    }
    if (csp.empty()) continue;
    CspSubpath& sub = csp.back();
    const Vector2d current = sub.back().point;
    switch (c.letter) {
      case 'L':
        sub.push_back({point(c, 0), point(c, 0), point(c, 0)});
        break;
      case 'C':
        sub.back().handle_out = point(c, 0);
        sub.push_back({point(c, 2), point(c, 4), point(c, 4)});
        break;
      case 'Q': {
        const auto cubic = quad_to_cubic(current, point(c, 0), point(c, 2));
        sub.back().handle_out = cubic[0];
        sub.push_back({cubic[1], cubic[2], cubic[2]});
        break;
      }
      case 'A':
        for (const auto& cubic : arc_to_cubics(current, c.args[0], c.args[1], c.args[2], c.args[3] != 0,
                                               c.args[4] != 0, point(c, 5))) {
          sub.back().handle_out = cubic[0];
          sub.push_back({cubic[1], cubic[2], cubic[2]});
        }
        break;
      case 'Z':
        // A closed subpath ends on its start; no zero-length closing segment.
        if (!current.is_close(start)) sub.push_back({start, start, start});
        // Drawing after Z starts again at the subpath start (to_absolute
        // inserted the M already).
        break;
    }
  }
  return csp;
}

// Maps every point of the normalised form through t; Z has no numbers and passes unchanged. Since
// H, V, S and T are gone, M, L, Q, C and A are the only cases needing work.
Path Path::transformed(const Transform& t) const {
  Path out = to_normalized();
  const Transform linear = t.linear();
  const double det = t.determinant();
  for (PathCommand& c : out.commands_) {
    auto map = [&](int i) {
      const Vector2d p = t.apply(point(c, i));
      c.args[i] = p.x, c.args[i + 1] = p.y;
    };
    switch (c.letter) {
      case 'M':
      case 'L':
        map(0);
        break;
      case 'Q':
        map(0), map(2);
        break;
      case 'C':
        map(0), map(2), map(4);
        break;
      case 'A': {
        // The arc's ellipse under the linear map, decomposed back into radii
        // and an axis angle; a mirror reverses the sweep.
        const double phi = c.args[2] * kPi / 180.0;
        const double cs = std::cos(phi), sn = std::sin(phi);
        const double rx = c.args[0], ry = c.args[1];
        // shape maps the unit circle onto the arc's ellipse, followed by t's linear part; its
        // singular values are the new radii.
        const Transform shape = linear * Transform{cs * rx, sn * rx, -sn * ry, cs * ry, 0, 0};
        double angle, s1, s2;
        decompose(shape.a, shape.c, shape.b, shape.d, angle, s1, s2);
        c.args[0] = s1, c.args[1] = s2, c.args[2] = angle * 180.0 / kPi;
        if (det < 0) c.args[4] = c.args[4] != 0 ? 0 : 1;
        map(5);
        break;
      }
      default:
        break;
    }
  }
  return out;
}

// Uses the exact curves: cubics and the cubic form of quadratics through their derivative roots,
// arcs through include_arc; an arc with a zero radius or coinciding ends adds only its end point.
BoundingBox Path::bounding_box() const {
  BoundingBox box;
  Vector2d current, start;
  for (const PathCommand& c : to_normalized()) {
    switch (c.letter) {
      case 'M':
        current = start = point(c, 0);
        box.include(current);
        break;
      case 'L':
        current = point(c, 0);
        box.include(current);
        break;
      case 'C':
        include_cubic(box, current, point(c, 0), point(c, 2), point(c, 4));
        current = point(c, 4);
        break;
      case 'Q': {
        const auto cubic = quad_to_cubic(current, point(c, 0), point(c, 2));
        include_cubic(box, current, cubic[0], cubic[1], cubic[2]);
        current = point(c, 2);
        break;
      }
      case 'A': {
        const Vector2d end = point(c, 5);
        CenterArc arc;
        if (current != end &&
            to_center_arc(current, c.args[0], c.args[1], c.args[2], c.args[3] != 0, c.args[4] != 0, end, arc))
          include_arc(box, arc, end);
        box.include(end);
        current = end;
        break;
      }
      case 'Z':
        current = start;
        break;
    }
  }
  return box;
}

// On the normalised form H and V already carry both coordinates; there is one point per command, Z
// included.
std::vector<Vector2d> Path::end_points() const {
  std::vector<Vector2d> points;
  Vector2d start;
  for (const PathCommand& c : to_normalized()) {
    switch (c.letter) {
      case 'M':
        start = point(c, 0);
        points.push_back(start);
        break;
      case 'L':
        points.push_back(point(c, 0));
        break;
      case 'C':
        points.push_back(point(c, 4));
        break;
      case 'Q':
        points.push_back(point(c, 2));
        break;
      case 'A':
        points.push_back(point(c, 5));
        break;
      case 'Z':
        points.push_back(start);
        break;
    }
  }
  return points;
}

// Arcs give only their end point and Z gives nothing, so unlike end_points the list does not
// follow the commands one to one.
std::vector<Vector2d> Path::control_points() const {
  std::vector<Vector2d> points;
  for (const PathCommand& c : to_normalized()) {
    switch (c.letter) {
      case 'M':
      case 'L':
        points.push_back(point(c, 0));
        break;
      case 'C':
        points.push_back(point(c, 0)), points.push_back(point(c, 2)), points.push_back(point(c, 4));
        break;
      case 'Q':
        points.push_back(point(c, 0)), points.push_back(point(c, 2));
        break;
      case 'A':
        points.push_back(point(c, 5));
        break;
      default:
        break;
    }
  }
  return points;
}

// Splits the absolute form at every M; as to_absolute puts an M after a Z that drawing follows,
// each part has one start. A path not starting with M still gets a first part.
std::vector<Path> Path::subpaths() const {
  std::vector<Path> out;
  for (const PathCommand& c : to_absolute()) {
    if (c.letter == 'M' || out.empty()) out.emplace_back();
    out.back().commands_.push_back(c);
  }
  return out;
}

// Each subpath is reversed on its own, then the parts are joined last first.
Path Path::reversed() const {
  std::vector<Path> parts;
  for (const Path& sub : to_normalized().subpaths()) {
    const auto& cs = sub.commands_;
    Path rev;
    // Start point of every drawing command (index i draws from starts[i]).
    std::vector<Vector2d> starts;
    // `current` ends on the last drawing point, taken from each command's last two numbers;
    // commands after the first Z are not read.
    Vector2d current = point(cs.front(), 0), start = current;
    bool closed = false;
    std::vector<PathCommand> drawing;
    for (std::size_t i = 1; i < cs.size(); ++i) {
      const PathCommand& c = cs[i];
      if (c.letter == 'Z') {
        closed = true;
        break;
      }
      starts.push_back(current);
      drawing.push_back(c);
      const int n = c.arity();
      current = {c.args[n - 2], c.args[n - 1]};
    }
    // A closed subpath restarts at its start, and the implicit closing segment from the last point
    // becomes an explicit line unless is_close with tolerance 0 finds that point on the start.
    if (closed) {
      rev.move_to(start);
      if (!current.is_close(start, 0)) rev.line_to(current);
    } else {
      rev.move_to(current);
    }
    // Walks the drawing commands backwards, ending each on the point it began from: C swaps its
    // handles, Q keeps its control, A flips its sweep flag.
    for (std::size_t i = drawing.size(); i-- > 0;) {
      PathCommand c = drawing[i];
      const Vector2d to = starts[i];
      switch (c.letter) {
        case 'L':
          c.args[0] = to.x, c.args[1] = to.y;
          break;
        case 'C':
          c = {'C', {c.args[2], c.args[3], c.args[0], c.args[1], to.x, to.y}};
          break;
        case 'Q':
          c.args[2] = to.x, c.args[3] = to.y;
          break;
        case 'A':
          c.args[4] = c.args[4] != 0 ? 0 : 1, c.args[5] = to.x, c.args[6] = to.y;
          break;
      }
      rev.commands_.push_back(c);
    }
    if (closed) rev.close();
    parts.push_back(std::move(rev));
  }
  Path out;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it)
    out.commands_.insert(out.commands_.end(), it->commands_.begin(), it->commands_.end());
  return out;
}

// Drops subpaths that are a lone moveto; "M a Z" stays, as Z counts as drawing. When nothing is
// dropped the caller's path comes back unchanged, not in absolute form.
Path drawn_subpaths(const Path& path) {
  const Path absolute = path.to_absolute();
  std::vector<PathCommand> out;
  out.reserve(absolute.size());
  bool dropped = false;
  const auto& cs = absolute.commands();
  for (std::size_t begin = 0; begin < cs.size();) {
    std::size_t end = begin + 1;
    while (end < cs.size() && cs[end].letter != 'M') ++end;
    // A moveto that no drawing command follows draws nothing. (A subpath
    // of no length that has a drawing command, "M a L a", stays: it is a
    // dot, and a single stitch in a manual stitch path.)
    const bool draws = end - begin > 1;
    if (draws)
      out.insert(out.end(), cs.begin() + static_cast<std::ptrdiff_t>(begin), cs.begin() + static_cast<std::ptrdiff_t>(end));
    else
      dropped = true;
    begin = end;
  }
  return dropped ? Path(std::move(out)) : path;
}

}  // namespace velunda::host
