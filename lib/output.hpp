// Writing a stitch plan as an embroidery machine file: the origin of the
// design, the conversion of the plan into a pattern of the embroidery file
// library, the write settings every file gets, and the messages for the two
// failures a user can run into (an unwritable file, too many colour changes).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "embroidery/pattern.hpp"
#include "embroidery/settings.hpp"
#include "host/element.hpp"
#include "stitch_plan/color_block.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "utils/point.hpp"
#include "utils/units.hpp"

namespace velunda {

// Machine files count in 0.1 mm; stitch plans in user units.
inline constexpr double MACHINE_UNITS_PER_USER_UNIT = 10.0 / PIXELS_PER_MM;

// The page of the online documentation linked from the too-many-colour-
// changes message.
inline constexpr const char* TOO_MANY_COLOR_CHANGES_URL = "https://velunda.org/docs/faq/too-many-color-changes";

// The point of the design that becomes (0, 0) in a machine file: the
// document's `origin` command symbol, else the centre of `bounding_box`.
// Several origin symbols end the process (see global_command).
Point get_origin(host::Element svg, const StitchBounds& bounding_box);

// The centre of `bounding_box`, moved by less than 0.05 mm so that it lies
// a whole number of 0.1 mm steps from the box's corner. A design read from
// a machine file has its stitches on that grid; when its extent is an odd
// number of steps its centre falls between two grid lines, every stitch
// would be rounded half a step away from the centre on both sides, and the
// design would grow by a step each time it is written.
Point centre_on_stitch_grid(const StitchBounds& bounding_box);

// The library command a stitch is written as; the first flag that is set of
// jump, trim, colour change and stop decides, otherwise a needle point.
embroidery::Command get_command(const Stitch& stitch);

// The document's name without its extension (from sodipodi:docname,
// "embroidery" when there is none).
std::string document_name(host::Element svg);

// The pattern of a stitch plan, still in user units and absolute document
// coordinates (translation and scaling are write settings): one thread per
// colour block, each stitch as its command, and END at the last stitch
// written ((0, 0) for an empty plan). With `stop_position`, every stop is
// preceded by a jump there (the frame-out position). The extra value
// "name" holds `name`.
embroidery::Pattern stitch_plan_to_pattern(const StitchPlan& stitch_plan, const std::string& name,
                                           const std::optional<Point>& stop_position = std::nullopt);

// `settings` with the entries every machine file gets: the translation of
// `origin` to (0, 0), the scale to 0.1 mm and full jumps; no encoding for
// the colour-only formats (col, edr, inf); unlimited stitch and jump
// lengths without explicit trims for csv.
embroidery::SettingsMap machine_file_settings(const std::filesystem::path& file_path, const Point& origin,
                                              embroidery::SettingsMap settings);

// Writes the stitch plan to `file_path`, whose extension selects the format.
// The library encodes the whole file before it opens the path, so a failed
// write never leaves a partial file. `settings` are extra library settings
// (every export option of the save dialog); this call works on its own
// copy. On a file system error or too many colour changes the message goes
// to the error stream and the process ends with status 1 (SystemExit); an
// unknown format or an unusable setting value is a UsageError.
void write_embroidery_file(const std::filesystem::path& file_path, const StitchPlan& stitch_plan, host::Element svg,
                           embroidery::SettingsMap settings = {});

// The message for a design with more colour changes than the format holds;
// the count is the first run of digits in the library's error text.
std::string too_many_color_changes_message(std::string_view library_error);

// A fresh directory in the system's temporary directory, removed with all
// its contents when the object goes.
class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(std::string_view prefix = "velunda-");
  TemporaryDirectory(TemporaryDirectory&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TemporaryDirectory& operator=(TemporaryDirectory&&) = delete;
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole file as bytes; std::system_error when it cannot be read.
std::string read_file_bytes(const std::filesystem::path& path);

}  // namespace velunda
