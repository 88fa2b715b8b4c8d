// Settings for writing and reading. The design program passes its export
// options as a string-keyed map; WriteSettings::from_map picks out the keys
// the library understands and keeps the rest in `extra`.
//
// Keys understood by from_map (values: number, boolean, text or a pair):
//   translate      pair/"x,y"  added to every coordinate before scaling
//   scale          pair/"sx,sy" or number  factors applied after translate
//   encode         bool (true)   run the encoder; false writes records as they
//                                are (only translate/scale and rounding)
//   full_jump      bool (false)  true: every JUMP is travelled to its own
//                                position; false: consecutive JUMPs collapse
//                                into one move made before the next stitch
//   explicit_trim  bool (true)   write a trim before every colour change
//   max_stitch     number        longest stitch per axis (capped at the
//                                format's limit; "inf" allowed)
//   max_jump       number        longest jump per axis (same)
//   jumps_per_trim int (3)       DST/TAP: records in a trimming jump run
//   needles        int (15)      needle formats: needles to cycle through
//   pes_version    int (6)       1 or 6
//   long_stitch    "jump" | "subdivide"  how over-long stitches are split
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace velunda::embroidery {

using SettingValue = std::variant<bool, double, std::string, std::pair<double, double>>;
using SettingsMap = std::map<std::string, SettingValue>;

enum class LongStitch { JUMP, SUBDIVIDE };

struct WriteSettings {
    double translate_x = 0, translate_y = 0;
    double scale_x = 1, scale_y = 1;
    bool encode = true;
    bool full_jump = false;
    bool explicit_trim = true;
    std::optional<double> max_stitch;
    std::optional<double> max_jump;
    int jumps_per_trim = 3;
    int needles = 15;
    int pes_version = 6;
    LongStitch long_stitch = LongStitch::JUMP;
    SettingsMap extra;

    // Throws std::invalid_argument for a known key with an unusable value.
    static WriteSettings from_map(const SettingsMap& map);
};

struct ReadSettings {
    // DST/TAP/JEF: this many consecutive jumps mean "trim here"; 0 disables.
    int jumps_per_trim = 3;
};

}  // namespace velunda::embroidery
