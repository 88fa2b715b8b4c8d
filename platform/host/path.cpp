// Path data reading, printing and the absolute and normalised forms.
#include "host/path.hpp"

#include <algorithm>

#include "host/errors.hpp"
#include "host/numbers.hpp"

namespace velunda::host {

// Number of values each command letter takes, the same for both cases; the reader treats -1 as an
// unknown character and 0 as a command without numbers.
int PathCommand::arity(char letter) {
  switch (letter) {
    case 'M':
    case 'm':
    case 'L':
    case 'l':
    case 'T':
    case 't':
      return 2;
    case 'H':
    case 'h':
    case 'V':
    case 'v':
      return 1;
    case 'C':
    case 'c':
      return 6;
    case 'S':
    case 's':
    case 'Q':
    case 'q':
      return 4;
    case 'A':
    case 'a':
      return 7;
    case 'Z':
    case 'z':
      return 0;
    default:
      return -1;
  }
}

// Compares only the arguments the letter uses, so stale values in unused slots never make two
// commands differ.
bool PathCommand::operator==(const PathCommand& o) const {
  if (letter != o.letter) return false;
  for (int i = 0; i < arity(); ++i)
    if (args[i] != o.args[i]) return false;
  return true;
}

namespace {

// The most commands one path may hold. Each takes 64 bytes and is copied a
// few times on its way to stitches, so a path text of a few bytes per
// command could otherwise turn a 10 MB file into gigabytes. Real drawings,
// even traced photographs, stay far below; the reading ends here like at a
// fault in the data.
constexpr std::size_t MAX_PATH_COMMANDS = 1'000'000;

// Reads path text in one left-to-right pass over pos_, appending each command as it completes, so
// after a thrown PathError the vector holds every command before the fault.
class PathReader {
 public:
  PathReader(std::string_view text, std::vector<PathCommand>& out) : text_(text), out_(out) {}

  void read() {
    // Every command takes at least two characters: no growth on the way.
    out_.reserve(std::min(text_.size() / 2 + 1, MAX_PATH_COMMANDS));
    skip_spaces();
    bool first = true;
    // Each outer pass reads one command letter and every number group that follows it: "L 1 2 3 4"
    // yields two L commands.
    while (pos_ < text_.size()) {
      const char letter = text_[pos_];
      const int arity = PathCommand::arity(letter);
      if (arity < 0) fail(std::string("unexpected character '") + letter + "'");
      if (first && letter != 'M' && letter != 'm') fail("path data must start with a moveto (M or m)");
      first = false;
      ++pos_;
      if (arity == 0) {
        check_room();
        out_.push_back(PathCommand{letter, {}});
        skip_spaces();
        continue;
      }
      char current = letter;
      // The letter may be left out for repeats, so groups continue until the next letter or the
      // end of the text.
      do {
        check_room();
        PathCommand command{current, {}};
        for (int i = 0; i < arity; ++i) {
          // A comma is accepted only between numbers, not between the letter and its first number,
          // so "M,1 2" fails.
          if (i > 0)
            skip_separator();
          else
            skip_spaces();
          // Arc flags are single characters, so the packed "a 5 5 0 11 10 10" gives flags 1 and 1.
          if ((current == 'A' || current == 'a') && (i == 3 || i == 4))
            command.args[i] = read_flag();
          else
            command.args[i] = read_value(current);
        }
        out_.push_back(command);
        // Numbers after a moveto's pair are implicit linetos.
        if (current == 'M')
          current = 'L';
        else if (current == 'm')
          current = 'l';
        skip_separator();
      } while (pos_ < text_.size() && starts_number());
    }
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw PathError("invalid path data at position " + std::to_string(pos_) + ": " + what, pos_);
  }

  // Called before every push, so the vector never passes MAX_PATH_COMMANDS; reaching the limit
  // fails like any fault, which parse_lenient turns into truncation.
  void check_room() const {
    if (out_.size() >= MAX_PATH_COMMANDS)
      fail("a path may hold at most " + std::to_string(MAX_PATH_COMMANDS) + " commands");
  }

  void skip_spaces() {
    while (pos_ < text_.size() && is_svg_space(text_[pos_])) ++pos_;
  }

  void skip_separator() {
    skip_spaces();
    if (pos_ < text_.size() && text_[pos_] == ',') {
      ++pos_;
      skip_spaces();
    }
  }

  // An exponent letter cannot begin a number, so a stray "e" ends the group and is then rejected
  // as an unknown command.
  bool starts_number() const {
    const char c = text_[pos_];
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
  }

  // Parses from a copy of the position, so on failure pos_ still marks where the bad number
  // begins; a number-like start that read_number rejects is reported as malformed, anything else
  // as missing numbers.
  double read_value(char letter) {
    if (pos_ >= text_.size()) fail(std::string("command ") + letter + " is missing numbers");
    std::size_t probe = pos_;
    auto value = read_number(text_, probe);
    if (!value) {
      if (starts_number()) fail("number is malformed or not finite");
      fail(std::string("command ") + letter + " is missing numbers");
    }
    pos_ = probe;
    return *value;
  }

  double read_flag() {
    if (pos_ < text_.size() && (text_[pos_] == '0' || text_[pos_] == '1'))
      return text_[pos_++] == '1' ? 1.0 : 0.0;
    fail("arc flag must be 0 or 1");
  }

  std::string_view text_;
  std::vector<PathCommand>& out_;
  std::size_t pos_ = 0;
};

}  // namespace

// Any PathError reaches the caller; empty text gives the empty path because the loop never runs.
Path Path::parse(std::string_view d) {
  std::vector<PathCommand> commands;
  PathReader(d, commands).read();
  return Path(std::move(commands));
}

// Catches only PathError; the reader fills `commands` through its reference, so completed commands
// survive: "M 10 10 L 20" keeps only the M.
Path Path::parse_lenient(std::string_view d) noexcept {
  std::vector<PathCommand> commands;
  try {
    PathReader(d, commands).read();
  } catch (const PathError&) {
    // Commands completed before the fault are already in `commands`.
  }
  return Path(std::move(commands));
}

Path& Path::move_to(Vector2d p) {
  commands_.push_back({'M', {p.x, p.y}});
  return *this;
}

Path& Path::line_to(Vector2d p) {
  commands_.push_back({'L', {p.x, p.y}});
  return *this;
}

Path& Path::curve_to(Vector2d c1, Vector2d c2, Vector2d p) {
  commands_.push_back({'C', {c1.x, c1.y, c2.x, c2.y, p.x, p.y}});
  return *this;
}

Path& Path::close() {
  commands_.push_back({'Z', {}});
  return *this;
}

// No points give an empty path and `closed` then adds nothing; one point gives a lone moveto.
Path Path::from_points(const std::vector<Vector2d>& points, bool closed) {
  Path path;
  for (std::size_t i = 0; i < points.size(); ++i) i == 0 ? path.move_to(points[i]) : path.line_to(points[i]);
  if (closed && !points.empty()) path.close();
  return path;
}

// Empty subpaths are skipped; a segment becomes L only when both the previous outgoing handle and
// this incoming handle sit exactly on their points, otherwise C. No Z is ever written.
Path Path::from_superpath(const CubicSuperPath& csp) {
  Path path;
  for (const CspSubpath& subpath : csp) {
    if (subpath.empty()) continue;
    path.move_to(subpath.front().point);
    for (std::size_t i = 1; i < subpath.size(); ++i) {
      const CspNode& prev = subpath[i - 1];
      const CspNode& node = subpath[i];
      if (prev.handle_out == prev.point && node.handle_in == node.point)
        path.line_to(node.point);
      else
        path.curve_to(prev.handle_out, node.handle_in, node.point);
    }
  }
  return path;
}

// Relative numbers are added to the tracked current point, which starts at the origin, so a
// leading "m 5 5" becomes M 5 5.
Path Path::to_absolute() const {
  std::vector<PathCommand> out;
  out.reserve(commands_.size());
  Vector2d current, start;
  bool after_close = false;
  for (const PathCommand& command : commands_) {
    PathCommand abs{command.upper(), command.args};
    const char up = abs.letter;
    // After Z the current point is the subpath start, and a drawing command other than M gets an
    // explicit M there: "M 0 0 L 5 0 Z l 1 1" becomes "... Z M 0 0 L 1 1".
    if (after_close && up != 'M' && up != 'Z') out.push_back({'M', {start.x, start.y}});
    after_close = false;
    const Vector2d base = command.is_relative() ? current : Vector2d{};
    switch (up) {
      case 'M':
      case 'L':
      case 'T':
        abs.args[0] += base.x, abs.args[1] += base.y;
        current = {abs.args[0], abs.args[1]};
        if (up == 'M') start = current;
        break;
      case 'H':
        abs.args[0] += base.x;
        current.x = abs.args[0];
        break;
      case 'V':
        abs.args[0] += base.y;
        current.y = abs.args[0];
        break;
      case 'C':
        for (int i = 0; i < 6; i += 2) abs.args[i] += base.x, abs.args[i + 1] += base.y;
        current = {abs.args[4], abs.args[5]};
        break;
      case 'S':
      case 'Q':
        for (int i = 0; i < 4; i += 2) abs.args[i] += base.x, abs.args[i + 1] += base.y;
        current = {abs.args[2], abs.args[3]};
        break;
      // Only the end point is offset; radii, rotation and flags are not coordinates.
      case 'A':
        abs.args[5] += base.x, abs.args[6] += base.y;
        current = {abs.args[5], abs.args[6]};
        break;
      case 'Z':
        current = start;
        after_close = true;
        break;
    }
    out.push_back(abs);
  }
  return Path(std::move(out));
}

// Works on the absolute form, so `previous` holds upper-case letters; S and T reflect the last
// control point only after a command of their own family, otherwise the control point is the
// current point.
Path Path::to_normalized() const {
  const Path absolute = to_absolute();
  std::vector<PathCommand> out;
  out.reserve(absolute.size());
  Vector2d current, start;
  // The control point that S and T reflect; only set after C/S and Q/T.
  Vector2d last_cubic_control, last_quad_control;
  char previous = 'M';
  for (const PathCommand& command : absolute) {
    const auto& a = command.args;
    switch (command.letter) {
      case 'M':
        current = start = {a[0], a[1]};
        out.push_back(command);
        break;
      case 'L':
        current = {a[0], a[1]};
        out.push_back(command);
        break;
      case 'H':
        current.x = a[0];
        out.push_back({'L', {current.x, current.y}});
        break;
      case 'V':
        current.y = a[0];
        out.push_back({'L', {current.x, current.y}});
        break;
      case 'C':
        last_cubic_control = {a[2], a[3]};
        current = {a[4], a[5]};
        out.push_back(command);
        break;
      case 'S': {
        // Example: a C ending at (10,0) with second control (8,2), then S, gives first control
        // 2*(10,0) - (8,2) = (12,-2).
        const Vector2d c1 = (previous == 'C' || previous == 'S') ? current * 2 - last_cubic_control : current;
        out.push_back({'C', {c1.x, c1.y, a[0], a[1], a[2], a[3]}});
        last_cubic_control = {a[0], a[1]};
        current = {a[2], a[3]};
        break;
      }
      case 'Q':
        last_quad_control = {a[0], a[1]};
        current = {a[2], a[3]};
        out.push_back(command);
        break;
      case 'T': {
        const Vector2d c = (previous == 'Q' || previous == 'T') ? current * 2 - last_quad_control : current;
        out.push_back({'Q', {c.x, c.y, a[0], a[1]}});
        // The computed control is stored, so chained T commands keep reflecting it.
        last_quad_control = c;
        current = {a[0], a[1]};
        break;
      }
      case 'A':
        current = {a[5], a[6]};
        out.push_back(command);
        break;
      case 'Z':
        current = start;
        out.push_back(command);
        break;
    }
    previous = command.letter;
  }
  return Path(std::move(out));
}

// Arc flags print as the digit 0 or 1 and the other numbers go through append_number with
// `precision`; 24 bytes per command is only a reserve guess.
std::string Path::to_string(int precision) const {
  std::string out;
  out.reserve(commands_.size() * 24);
  for (const PathCommand& command : commands_) {
    if (!out.empty()) out += ' ';
    out += command.letter;
    const int n = command.arity();
    for (int i = 0; i < n; ++i) {
      out += ' ';
      if ((command.letter == 'A' || command.letter == 'a') && (i == 3 || i == 4))
        out += command.args[i] != 0 ? '1' : '0';
      else
        append_number(out, command.args[i], precision);
    }
  }
  return out;
}

}  // namespace velunda::host
