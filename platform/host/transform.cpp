// Transform parsing, inversion and printing.
#include "host/transform.hpp"

#include <cctype>
#include <cmath>
#include <numbers>

#include "host/errors.hpp"
#include "host/numbers.hpp"

namespace velunda::host {

namespace {

// Converts an SVG angle in degrees to the radians that std::cos, std::sin and std::tan expect; for
// example, 90 becomes pi/2.
double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

// Skips white space and commas in any mix and number, so "1,2", "1 2" and "1 , 2" read alike, and
// "1,,2" also reads as two numbers.
void skip_separators(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && (is_svg_space(text[pos]) || text[pos] == ',')) ++pos;
}

// Skips white space only. It is used between a name and its '(', so a comma there is refused.
void skip_spaces(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && is_svg_space(text[pos])) ++pos;
}

// Every parse error message quotes the whole input text. The function never returns; it throws.
[[noreturn]] void fail(std::string_view text, const std::string& what) {
  throw ValueError("invalid transform \"" + std::string(text) + "\": " + what);
}

}  // namespace

// The matrix columns are (cos, sin) and (-sin, cos). At 90 degrees this is roughly {0, 1, -1, 0},
// which maps (1, 0) to about (0, 1), a clockwise turn when y points down.
Transform Transform::rotate(double degrees, double cx, double cy) {
  const double r = radians(degrees);
  const double cs = std::cos(r), sn = std::sin(r);
  const Transform rotation{cs, sn, -sn, cs, 0, 0};
  // Only an exact (0, 0) centre skips the two extra products.
  if (cx == 0 && cy == 0) return rotation;
  // The rightmost factor acts first: it moves the centre to the origin, rotates, then moves back.
  // For example, rotate(90, 1, 0) leaves (1, 0) in place.
  return translate(cx, cy) * rotation * translate(-cx, -cy);
}

// x' = x + tan(angle) * y; 45 degrees gives c of about 1.
Transform Transform::skew_x(double degrees) {
  return {1, 0, std::tan(radians(degrees)), 1, 0, 0};
}
Transform Transform::skew_y(double degrees) {
  return {1, std::tan(radians(degrees)), 0, 1, 0, 0};
}

// Each item is multiplied in on the right, so earlier items are outer. "translate(10) scale(2)"
// maps (1, 0) to (2, 0) first and then to (12, 0).
Transform Transform::parse(std::string_view text) {
  Transform result;
  std::size_t pos = 0;
  skip_separators(text, pos);
  while (pos < text.size()) {
    std::size_t name_start = pos;
    while (pos < text.size() && std::isalpha(static_cast<unsigned char>(text[pos]))) ++pos;
    const std::string_view name = text.substr(name_start, pos - name_start);
    // An empty name means the text at pos does not start with a letter, as in "(1)" or a stray
    // number.
    if (name.empty()) fail(text, "expected a transform name at position " + std::to_string(pos));
    skip_spaces(text, pos);
    if (pos >= text.size() || text[pos] != '(') fail(text, "expected '(' after " + std::string(name));
    ++pos;
    // Only the first count entries are set. Each branch below reads only indices that its count
    // check has allowed.
    double args[6];
    int count = 0;
    while (true) {
      skip_separators(text, pos);
      // An empty list "name()" ends here with count 0. Every name then fails its count check.
      if (pos < text.size() && text[pos] == ')') {
        ++pos;
        break;
      }
      auto value = read_number(text, pos);
      if (!value) fail(text, "expected a finite number or ')' at position " + std::to_string(pos));
      // This check comes after a seventh number has been read, so that case reports too many
      // numbers rather than a bad one.
      if (count == 6) fail(text, "too many numbers for " + std::string(name));
      args[count++] = *value;
    }
    Transform step;
    auto need = [&](bool ok) {
      if (!ok) fail(text, std::string(name) + " does not take " + std::to_string(count) + " numbers");
    };
    if (name == "matrix") {
      need(count == 6);
      step = {args[0], args[1], args[2], args[3], args[4], args[5]};
    } else if (name == "translate") {
      need(count == 1 || count == 2);
      // With one number the y offset is 0. A single scale number scales both axes.
      step = translate(args[0], count == 2 ? args[1] : 0);
    } else if (name == "scale") {
      need(count == 1 || count == 2);
      step = scale(args[0], count == 2 ? args[1] : args[0]);
    } else if (name == "rotate") {
      // rotate takes an angle alone, or an angle with a centre x and y; two numbers are refused.
      need(count == 1 || count == 3);
      step = count == 3 ? rotate(args[0], args[1], args[2]) : rotate(args[0]);
    } else if (name == "skewX") {
      need(count == 1);
      step = skew_x(args[0]);
    } else if (name == "skewY") {
      need(count == 1);
      step = skew_y(args[0]);
    } else {
      fail(text, "unknown transform " + std::string(name));
    }
    result *= step;
    // Separators after the ')' are consumed, so trailing spaces or commas end the loop cleanly.
    skip_separators(text, pos);
  }
  return result;
}

// Only ValueError is caught. Any text parse() refuses becomes the identity.
Transform Transform::parse_lenient(std::string_view text) noexcept {
  try {
    return parse(text);
  } catch (const ValueError&) {
    return {};
  }
}

// The adjugate divided by det. scale(2, 4) has det 8 and inverts to scale(0.5, 0.25). translate(3,
// 5) has det 1 and gives e = -3, f = -5. A NaN or infinite det throws as well.
Transform Transform::inverse() const {
  const double det = determinant();
  if (det == 0.0 || !std::isfinite(det))
    throw ValueError("transform " + to_matrix_string() + " cannot be inverted");
  return {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
}

// Absolute tolerance, applied to each of the six entries separately.
bool Transform::is_close(const Transform& o, double tolerance) const {
  return std::abs(a - o.a) <= tolerance && std::abs(b - o.b) <= tolerance && std::abs(c - o.c) <= tolerance &&
         std::abs(d - o.d) <= tolerance && std::abs(e - o.e) <= tolerance && std::abs(f - o.f) <= tolerance;
}

bool Transform::is_identity(double tolerance) const {
  return is_close(Transform{}, tolerance);
}

// The translation e and f is ignored; only the linear part must be the identity.
bool Transform::is_translation(double tolerance) const {
  return std::abs(a - 1) <= tolerance && std::abs(b) <= tolerance && std::abs(c) <= tolerance &&
         std::abs(d - 1) <= tolerance;
}

// Six numbers joined by commas with no spaces, in a, b, c, d, e, f order.
std::string Transform::to_matrix_string() const {
  std::string out = "matrix(";
  const double values[] = {a, b, c, d, e, f};
  for (int i = 0; i < 6; ++i) {
    if (i) out += ',';
    append_number(out, values[i]);
  }
  out += ')';
  return out;
}

std::string Transform::to_string() const {
  // A tolerance of 0 means exact tests, so an entry off by 1e-15 falls through to the later forms.
  if (is_identity(0)) return "";
  std::string out;
  // Checked before scale, so a pure offset prints as translate. translate(0, 0) never reaches this
  // point, because the identity returned earlier.
  if (is_translation(0)) {
    out = "translate(";
    append_number(out, e);
    out += ", ";
    append_number(out, f);
    return out + ")";
  }
  // An axis scale with any offset is left to matrix().
  if (b == 0 && c == 0 && e == 0 && f == 0) {
    out = "scale(";
    append_number(out, a);
    out += ", ";
    append_number(out, d);
    return out + ")";
  }
  return to_matrix_string();
}

}  // namespace velunda::host
