// Stitch plan to machine file: origin, pattern, write settings and the
// failures the user is told about.
#include "output.hpp"

#include <stdlib.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "commands.hpp"
#include "embroidery/embroidery.hpp"
#include "exceptions.hpp"
#include "i18n.hpp"
#include "utils/regular_file.hpp"

namespace velunda {

namespace fs = std::filesystem;

namespace {

std::string replace_all(std::string text, std::string_view what, std::string_view with) {
  // The search resumes after the inserted text, so a replacement that contains `what` is not
  // scanned again; "{n}" replaced by "x{n}" happens once.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

std::string lower(std::string text) {
  // The cast to unsigned char keeps bytes above 0x7F from reaching std::tolower as negative
  // values.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool ends_with_any(const std::string& text, std::initializer_list<std::string_view> endings) {
  for (std::string_view ending : endings) {
    if (text.ends_with(ending)) return true;
  }
  return false;
}

}  // namespace

Point get_origin(host::Element svg, const StitchBounds& bounding_box) {
  // A global origin command wins, and its point is used as is, without snapping to the stitch
  // grid.
  if (std::optional<StandaloneCommand> origin = global_command(svg, "origin")) return origin->point;
  const auto& [min_x, min_y, max_x, max_y] = bounding_box;
  return {(min_x + max_x) / 2, (min_y + max_y) / 2};
}

Point centre_on_stitch_grid(const StitchBounds& bounding_box) {
  const auto& [min_x, min_y, max_x, max_y] = bounding_box;
  auto half_in_steps = [](double low, double high) {
    // Half the extent is rounded to whole 0.1 mm steps; for an extent of 7 steps, 3.5 rounds away
    // from zero to 4, so the centre sits 4 steps from the minimum.
    return std::round((high - low) / 2 * MACHINE_UNITS_PER_USER_UNIT) / MACHINE_UNITS_PER_USER_UNIT;
  };
  return {min_x + half_in_steps(min_x, max_x), min_y + half_in_steps(min_y, max_y)};
}

embroidery::Command get_command(const Stitch& stitch) {
  // The order of the checks decides for a stitch with several flags; jump plus trim is written as
  // JUMP only.
  if (stitch.jump) return embroidery::Command::JUMP;
  if (stitch.trim) return embroidery::Command::TRIM;
  if (stitch.color_change) return embroidery::Command::COLOR_CHANGE;
  if (stitch.stop) return embroidery::Command::STOP;
  return embroidery::Command::NEEDLE_AT;
}

std::string document_name(host::Element svg) {
  // stem drops the directories and the last extension: "designs/rose.svg" becomes "rose", and the
  // fallback becomes "embroidery".
  std::string name = svg.get("sodipodi:docname", "embroidery.svg");
  return fs::path(name).stem().string();
}

embroidery::Pattern stitch_plan_to_pattern(const StitchPlan& stitch_plan, const std::string& name,
                                           const std::optional<Point>& stop_position) {
  embroidery::Pattern pattern;
  pattern.metadata["name"] = name;
  Point last{0, 0};
  for (const ColorBlock& block : stitch_plan) {
    // A block without a colour gets a default-constructed ThreadColor.
    pattern.add_thread(block.color.value_or(ThreadColor()).to_embroidery_thread());
    for (const Stitch& stitch : block) {
      if (stitch.stop && stop_position) {
        // The jump to the stop position comes before the stop, which is then written at its own
        // coordinates.
        pattern.add_stitch_absolute(embroidery::Command::JUMP, stop_position->x, stop_position->y);
      }
      pattern.add_stitch_absolute(get_command(stitch), stitch.x, stitch.y);
      // Only planned stitches update `last`, so END lands on the final stitch and never on a
      // stop-position jump.
      last = stitch.position();
    }
  }
  pattern.add_stitch_absolute(embroidery::Command::END, last.x, last.y);
  return pattern;
}

embroidery::SettingsMap machine_file_settings(const fs::path& file_path, const Point& origin,
                                              embroidery::SettingsMap settings) {
  // Lower-cased so that the extension checks ignore case: "ROSE.COL" counts as colour-only.
  const std::string path = lower(file_path.string());
  // These entries replace any of the same name that the caller passed in.
  settings["translate"] = std::pair{-origin.x, -origin.y};
  settings["scale"] = std::pair{MACHINE_UNITS_PER_USER_UNIT, MACHINE_UNITS_PER_USER_UNIT};
  // A jump at the start and after every trim, even where the needle is
  // already close enough to stitch there.
  settings["full_jump"] = true;
  // Colour-only formats carry no stitches to encode.
  settings["encode"] = !ends_with_any(path, {".col", ".edr", ".inf"});
  if (path.ends_with(".csv")) {
    // The text format lists the stitches exactly as planned.
    settings["max_stitch"] = std::numeric_limits<double>::infinity();
    settings["max_jump"] = std::numeric_limits<double>::infinity();
    settings["explicit_trim"] = false;
  }
  return settings;
}

std::string too_many_color_changes_message(std::string_view library_error) {
  std::string count;
  std::size_t i = 0;
  while (i < library_error.size() && !std::isdigit(static_cast<unsigned char>(library_error[i]))) ++i;
  while (i < library_error.size() && std::isdigit(static_cast<unsigned char>(library_error[i]))) {
    count += library_error[i++];
  }
  return _("Couldn't save embrodiery file.") + "\n\n" +
         replace_all(_("There are {num_color_changes} color changes in your design. This is way too many."),
                     "{num_color_changes}", count) +
         "\n" + _("Please reduce color changes. Find more information on our website:") + "\n\n" +
         TOO_MANY_COLOR_CHANGES_URL;
}

void write_embroidery_file(const fs::path& file_path, const StitchPlan& stitch_plan, host::Element svg,
                           embroidery::SettingsMap settings) {
  // The origin symbol is where the user put it; the centre is ours to place.
  const StitchBounds bounds = stitch_plan.bounding_box();
  const Point origin = global_command(svg, "origin") ? get_origin(svg, bounds) : centre_on_stitch_grid(bounds);
  std::optional<Point> stop_position;
  if (std::optional<StandaloneCommand> stop = global_command(svg, "stop_position")) stop_position = stop->point;
  const embroidery::Pattern pattern = stitch_plan_to_pattern(stitch_plan, document_name(svg), stop_position);
  // The caller's settings go in first, so the entries every file needs override them.
  settings = machine_file_settings(file_path, origin, std::move(settings));

  try {
    embroidery::write(pattern, file_path.string(), settings);
  } catch (const embroidery::IoError& e) {
    std::string message = _("Error writing to %(path)s: %(error)s");
    message = replace_all(std::move(message), "%(path)s", file_path.string());
    message = replace_all(std::move(message), "%(error)s", e.what());
    std::cerr << message << "\n";
    throw SystemExit(1);
  } catch (const embroidery::TooManyColorChangesError& e) {
    std::cerr << too_many_color_changes_message(e.what()) << "\n";
    throw SystemExit(1);
  } catch (const embroidery::UnsupportedFormatError& e) {
    throw UsageError(e.what());
  } catch (const embroidery::FormatError& e) {
    // The design itself, not the program: a stitch far beyond any hoop
    // (an absurd size, pull compensation or width) or another value the
    // format cannot hold.
    if (std::string_view(e.what()).starts_with("coordinate out of range")) {
      std::cerr << _("Velunda cannot write this design: a stitch lies more than 100 m from the origin, beyond what "
                     "an embroidery file can hold. Look for objects far outside the page or with a huge size, pull "
                     "compensation or width.")
                << "\n";
    } else {
      std::cerr << format_text(_("Velunda cannot write this design as %s: %s"),
                               {file_path.extension().string(), e.what()})
                << "\n";
    }
    throw SystemExit(1);
  } catch (const std::invalid_argument& e) {
    // An export option the library knows, with a value it cannot use.
    throw UsageError(e.what());
  }
}

TemporaryDirectory::TemporaryDirectory(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp rewrites its argument in place, so the pattern is copied into a writable buffer ending
  // in NUL; the trailing XXXXXX becomes the unique part of the name.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    // errno comes from the failed mkdtemp call.
    throw std::system_error(errno, std::generic_category(), "cannot create a temporary directory");
  }
  // path_ is set only after success; when the constructor throws, no object exists and nothing
  // gets removed.
  path_ = buffer.data();
}

TemporaryDirectory::~TemporaryDirectory() {
  // A moved-from object has an empty path and removes nothing.
  if (path_.empty()) return;
  // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string read_file_bytes(const fs::path& path) {
  std::string error;
  std::optional<std::string> bytes = read_regular_file(path, &error);
  // The message that read_regular_file wrote into `error` becomes the exception's text.
  if (!bytes) throw std::runtime_error(error);
  return std::move(*bytes);
}

}  // namespace velunda
