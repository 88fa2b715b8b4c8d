// Conversion of the program's option map into WriteSettings.
#include "embroidery/settings.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace velunda::embroidery {

namespace {

// The whole string must be consumed. "12.5" gives 12.5, while "12mm", "12 " or an empty string
// throw invalid_argument naming the key. The three listed infinity spellings return +infinity
// without going through strtod.
double parse_number(const std::string& key, const std::string& s) {
    if (s == "inf" || s == "infinity" || s == "Infinity") return std::numeric_limits<double>::infinity();
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || end == s.c_str() || *end != '\0') throw std::invalid_argument("setting " + key + ": not a number: " + s);
    return v;
}

// A bool counts as 1 or 0, so needles=true means one needle. Text is parsed with parse_number, and
// a pair throws.
double as_number(const std::string& key, const SettingValue& v) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (const auto* s = std::get_if<std::string>(&v)) return parse_number(key, *s);
    throw std::invalid_argument("setting " + key + ": expected a number");
}

// A number is true when non-zero, so 0.5 is true. Text is accepted only in the six listed
// spellings, so "yes", " true" or a pair throw.
bool as_bool(const std::string& key, const SettingValue& v) {
    if (const auto* b = std::get_if<bool>(&v)) return *b;
    if (const auto* d = std::get_if<double>(&v)) return *d != 0;
    if (const auto* s = std::get_if<std::string>(&v)) {
        if (*s == "true" || *s == "True" || *s == "1") return true;
        if (*s == "false" || *s == "False" || *s == "0") return false;
    }
    throw std::invalid_argument("setting " + key + ": expected true or false");
}

// A single number is used for both axes, so scale=2 gives (2, 2). Text splits at the first comma:
// "1.5,-3" gives (1.5, -3), while "1,2,3" throws because "2,3" is not a number. A bool throws.
std::pair<double, double> as_pair(const std::string& key, const SettingValue& v) {
    if (const auto* p = std::get_if<std::pair<double, double>>(&v)) return *p;
    if (const auto* d = std::get_if<double>(&v)) return {*d, *d};
    if (const auto* s = std::get_if<std::string>(&v)) {
        auto comma = s->find(',');
        if (comma == std::string::npos) {
            double d = parse_number(key, *s);
            return {d, d};
        }
        return {parse_number(key, s->substr(0, comma)), parse_number(key, s->substr(comma + 1))};
    }
    throw std::invalid_argument("setting " + key + ": expected a pair of numbers");
}

}  // namespace

// Builds the settings by starting from the struct's defaults and overwriting only the keys
// present. std::map iterates in key order, and each key is handled on its own. The first unusable
// value throws std::invalid_argument, so no settings object is returned for that map. Keys not
// listed here are copied unchanged into extra.
WriteSettings WriteSettings::from_map(const SettingsMap& map) {
    WriteSettings s;
    for (const auto& [key, value] : map) {
        if (key == "translate") {
            std::tie(s.translate_x, s.translate_y) = as_pair(key, value);
        } else if (key == "scale") {
            std::tie(s.scale_x, s.scale_y) = as_pair(key, value);
        } else if (key == "encode") {
            s.encode = as_bool(key, value);
        } else if (key == "full_jump") {
            s.full_jump = as_bool(key, value);
        } else if (key == "explicit_trim") {
            s.explicit_trim = as_bool(key, value);
        } else if (key == "max_stitch") {
            s.max_stitch = as_number(key, value);
        } else if (key == "max_jump") {
            s.max_jump = as_number(key, value);
        } else if (key == "jumps_per_trim") {
            // The negated range test also rejects NaN, which parse_number lets through from
            // strtod. The cast truncates, so 3.7 becomes 3.
            const double v = as_number(key, value);
            if (!(v >= 1 && v <= 32)) throw std::invalid_argument("setting jumps_per_trim out of range");
            s.jumps_per_trim = static_cast<int>(v);
        } else if (key == "needles") {
            const double v = as_number(key, value);
            // Same rule as jumps_per_trim, with limits 1 to 15. For example, 15.9 passes and
            // becomes 15.
            if (!(v >= 1 && v <= 15)) throw std::invalid_argument("setting needles out of range");
            s.needles = static_cast<int>(v);
        } else if (key == "pes_version") {
            const double v = as_number(key, value);
            // Exact comparison: 6 or "6" pass, while 6.5 or NaN throw.
            if (v != 1 && v != 6) throw std::invalid_argument("setting pes_version must be 1 or 6");
            s.pes_version = static_cast<int>(v);
        } else if (key == "long_stitch") {
            // Only text is accepted here, so a number or bool throws even though the other keys
            // convert them.
            const auto* t = std::get_if<std::string>(&value);
            if (t && *t == "jump") s.long_stitch = LongStitch::JUMP;
            else if (t && *t == "subdivide") s.long_stitch = LongStitch::SUBDIVIDE;
            else throw std::invalid_argument("setting long_stitch must be jump or subdivide");
        } else {
            s.extra.emplace(key, value);
        }
    }
    // Checked after the loop and only when the key was given. "inf" passes because infinity >= 1,
    // while NaN, 0 or 0.5 throw.
    if (s.max_stitch && !(*s.max_stitch >= 1)) throw std::invalid_argument("setting max_stitch must be at least 1");
    if (s.max_jump && !(*s.max_jump >= 1)) throw std::invalid_argument("setting max_jump must be at least 1");
    return s;
}

}  // namespace velunda::embroidery
