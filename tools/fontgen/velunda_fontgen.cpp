// velunda_fontgen: digitises Velunda's own embroidery fonts from free font
// data in Debian packages. Single-stroke Hershey fonts
// (hershey-fonts-data) become running, bean and satin stitch fonts; DejaVu
// outlines read with FreeType (fonts-dejavu-core) become fill fonts, with
// DejaVu's kerning; the Hershey fonts are kerned from their shapes. Each
// font folder gets the glyph file(s), font.json and LICENSE; the output is
// the same for the same input files (no time stamps, no randomness).
//
// Usage: velunda_fontgen <fonts folder>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "stroke_glyphs.hpp"

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

namespace velunda {
namespace {

constexpr double PIXELS_PER_MM = 3.7795275590551185;
const fs::path HERSHEY_DIR = "/usr/share/hershey-fonts";
const fs::path DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu";

using fontgen::Polyline;
using fontgen::Pt;
using fontgen::StrokeGlyph;
using fontgen::StrokeSet;

std::string num(double v) {
  if (std::fabs(v) < 5e-4) v = 0;
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.3f", v);
  std::string s = buffer;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string xml_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

double distance(const Pt& a, const Pt& b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::string polyline_data(const Polyline& line) {
  std::string d;
  for (std::size_t i = 0; i < line.size(); ++i) d += (i == 0 ? "M " : " L ") + num(line[i].x) + " " + num(line[i].y);
  return d;
}

// ------------------------------------------------------------ glyph files

// One glyph as SVG elements (already positioned: left bearing kept, baseline
// at y = 0) with its advance.
struct GlyphDrawing {
  char32_t character = 0;
  std::vector<std::string> elements;  // complete SVG element texts
  double advance = 0;
};

struct FontDescription {
  std::string id;
  std::string name;
  std::string description;
  std::vector<std::string> keywords;
  double size_mm = 10;
  double min_scale = 1, max_scale = 1;
  double leading = 100;
  double word_spacing = 20;
  bool reversible = true;
  bool auto_satin = false;
  std::string default_glyph = "?";
  std::map<std::string, double> kerning;
  std::string source;        // what the font was made from
  fs::path license_file;     // Debian copyright file of the source
};

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string glyph_file(const std::vector<GlyphDrawing>& glyphs, double height) {
  std::ostringstream svg;
  const double width = height * 1.5;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" "
         "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" "
         "xmlns:sodipodi=\"http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd\" "
         "xmlns:velunda=\"http://velunda.org/namespace\" "
      << "width=\"" << num(width) << "\" height=\"" << num(height) << "\" viewBox=\"0 " << num(-height * 0.75) << " "
      << num(width) << " " << num(height) << "\">\n"
      << "  <metadata><velunda:velunda_svg_version>3</velunda:velunda_svg_version></metadata>\n";
  bool first = true;
  for (const GlyphDrawing& glyph : glyphs) {
    const std::string name = xml_escape(utf8(glyph.character));
    char id[32];
    std::snprintf(id, sizeof(id), "glyph-%04X", static_cast<unsigned>(glyph.character));
    svg << "  <g inkscape:groupmode=\"layer\" id=\"" << id << "\" inkscape:label=\"GlyphLayer-" << name << "\""
        << (first ? "" : " style=\"display:none\"") << ">\n";
    for (const std::string& element : glyph.elements) svg << "    " << element << "\n";
    svg << "  </g>\n";
    first = false;
  }
  svg << "</svg>\n";
  return svg.str();
}

void write_font(const fs::path& folder, const FontDescription& font, std::vector<GlyphDrawing> forward,
                std::vector<GlyphDrawing> backward, double file_height) {
  const auto not_own_form = [](const GlyphDrawing& g) { return !fontgen::is_own_normal_form(g.character); };
  std::erase_if(forward, not_own_form);
  std::erase_if(backward, not_own_form);
  fs::create_directories(folder);
  write_file(folder / "→.svg", glyph_file(forward, file_height));
  if (!backward.empty()) write_file(folder / "←.svg", glyph_file(backward, file_height));

  ordered_json json;
  json["name"] = font.name;
  json["description"] = font.description;
  json["default_variant"] = "→";
  json["text_direction"] = "ltr";
  json["keywords"] = font.keywords;
  json["leading"] = std::round(font.leading * 1000) / 1000;
  json["auto_satin"] = font.auto_satin;
  json["reversible"] = font.reversible;
  json["sortable"] = false;
  json["combine_at_sort_indices"] = ordered_json::array();
  json["letter_case"] = "";
  json["default_glyph"] = font.default_glyph;
  json["size"] = font.size_mm;
  json["min_scale"] = font.min_scale;
  json["max_scale"] = font.max_scale;
  json["horiz_adv_x_space"] = std::round(font.word_spacing * 1000) / 1000;
  ordered_json advances = ordered_json::object();
  ordered_json names = ordered_json::array();
  for (const GlyphDrawing& glyph : forward) {
    advances[utf8(glyph.character)] = std::round(glyph.advance * 1000) / 1000;
    names.push_back(utf8(glyph.character));
  }
  json["horiz_adv_x"] = advances;
  ordered_json kerning = ordered_json::object();
  for (const auto& [pair, value] : font.kerning) kerning[pair] = std::round(value * 1000) / 1000;
  json["kerning_pairs"] = kerning;
  json["glyphs"] = names;
  write_file(folder / "font.json", json.dump(4) + "\n");

  std::ifstream in(font.license_file, std::ios::binary);
  std::stringstream license;
  license << in.rdbuf();
  write_file(folder / "LICENSE",
             "The font \"" + font.name + "\" was digitised by Velunda's font generator (tools/fontgen) from " +
                 font.source + ".\nThe licence of the source font data follows (Debian's copyright file " +
                 font.license_file.string() + ").\n\n" + license.str());
}

// ------------------------------------------------------------ Hershey fonts

double distance_to_segment(const Pt& p, const Pt& a, const Pt& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Whether a straight stitch from `from` to `to` stays on the glyph's lines
// (within about a thread's width and a half of them) all the way: then
// the lines sewn around it hide it. Connections under 0.5 mm count as
// hidden.
bool hidden_by(const std::vector<Polyline>& lines, const Pt& from, const Pt& to) {
  const double length = distance(from, to);
  if (length < 0.5 * PIXELS_PER_MM) return true;
  const int samples = static_cast<int>(std::ceil(length / (0.25 * PIXELS_PER_MM)));
  for (int k = 1; k < samples; ++k) {
    const double t = static_cast<double>(k) / samples;
    const Pt p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
    double nearest = 1e18;
    for (const Polyline& line : lines) {
      for (std::size_t i = 1; i < line.size(); ++i) nearest = std::min(nearest, distance_to_segment(p, line[i - 1], line[i]));
    }
    if (nearest > 0.6 * PIXELS_PER_MM) return false;
  }
  return true;
}

// The strokes of a glyph in sewing order: each next stroke is the one whose
// nearer end is closest to where the needle is, turned to start there;
// strokes that continue where the last one ended are joined into one line.
// A stroke that the needle reaches along the glyph's own lines (hidden)
// goes before any stroke that needs a stitch over bare fabric.
std::vector<Polyline> order_strokes(std::vector<Polyline> strokes) {
  std::vector<Polyline> ordered;
  if (strokes.empty()) return ordered;
  const std::vector<Polyline> all = strokes;
  // Start with the stroke end nearest to the bottom left.
  std::size_t best = 0;
  bool reverse = false;
  double best_score = 1e18;
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    for (bool r : {false, true}) {
      const Pt& p = r ? strokes[i].back() : strokes[i].front();
      const double score = p.x - 0.5 * p.y;
      if (score < best_score - 1e-9) best_score = score, best = i, reverse = r;
    }
  }
  Pt needle;
  bool first = true;
  while (!strokes.empty()) {
    if (!first) {
      best_score = 1e18;
      for (std::size_t i = 0; i < strokes.size(); ++i) {
        for (bool r : {false, true}) {
          const Pt& end = r ? strokes[i].back() : strokes[i].front();
          double d = distance(needle, end);
          if (d >= best_score - 1e-9) continue;
          if (!hidden_by(all, needle, end)) d += 1e6;
          if (d < best_score - 1e-9) best_score = d, best = i, reverse = r;
        }
      }
    }
    Polyline stroke = strokes[best];
    strokes.erase(strokes.begin() + static_cast<std::ptrdiff_t>(best));
    if (reverse) std::reverse(stroke.begin(), stroke.end());
    if (!first && distance(needle, stroke.front()) < 1e-6) {
      ordered.back().insert(ordered.back().end(), stroke.begin() + 1, stroke.end());
    } else {
      ordered.push_back(stroke);
    }
    needle = ordered.back().back();
    first = false;
  }
  return ordered;
}

enum class StrokeStyle { Running, Bean, Satin };

// Splits a line at corners sharper than `max_turn` degrees.
std::vector<Polyline> split_at_corners(const Polyline& line, double max_turn) {
  std::vector<Polyline> parts(1, Polyline{line.front()});
  for (std::size_t i = 1; i < line.size(); ++i) {
    parts.back().push_back(line[i]);
    if (i + 1 < line.size()) {
      const double a1 = std::atan2(line[i].y - line[i - 1].y, line[i].x - line[i - 1].x);
      const double a2 = std::atan2(line[i + 1].y - line[i].y, line[i + 1].x - line[i].x);
      double turn = std::fabs(a2 - a1) * 180.0 / M_PI;
      if (turn > 180) turn = 360 - turn;
      if (turn > max_turn) parts.push_back(Polyline{line[i]});
    }
  }
  return parts;
}

Polyline without_duplicates(const Polyline& line) {
  Polyline out;
  for (const Pt& p : line) {
    if (out.empty() || distance(out.back(), p) > 1e-6) out.push_back(p);
  }
  return out;
}

// A satin column along a centre line: two rails offset by half the width
// (mitred joins), the ends extended by a little so that joined pieces
// overlap, and a rung at every inner vertex.
std::string satin_column(const Polyline& centre, double width, const std::string& id) {
  Polyline line = without_duplicates(centre);
  if (line.size() < 2) return "";
  const double half = width / 2;
  auto unit = [](Pt a, Pt b) {
    const double l = std::max(distance(a, b), 1e-9);
    return Pt{(b.x - a.x) / l, (b.y - a.y) / l};
  };
  // Extend the ends so that neighbouring pieces cover their joints.
  const double extension = half * 0.6;
  {
    const Pt u = unit(line[1], line[0]);
    line[0] = {line[0].x + u.x * extension, line[0].y + u.y * extension};
    const std::size_t n = line.size();
    const Pt v = unit(line[n - 2], line[n - 1]);
    line[n - 1] = {line[n - 1].x + v.x * extension, line[n - 1].y + v.y * extension};
  }
  Polyline left, right;
  for (std::size_t i = 0; i < line.size(); ++i) {
    Pt normal;
    double scale = 1;
    if (i == 0 || i + 1 == line.size()) {
      const Pt u = i == 0 ? unit(line[0], line[1]) : unit(line[i - 1], line[i]);
      normal = {-u.y, u.x};
    } else {
      const Pt u1 = unit(line[i - 1], line[i]), u2 = unit(line[i], line[i + 1]);
      Pt n1{-u1.y, u1.x}, n2{-u2.y, u2.x};
      Pt sum{n1.x + n2.x, n1.y + n2.y};
      const double l = std::max(std::hypot(sum.x, sum.y), 1e-9);
      normal = {sum.x / l, sum.y / l};
      const double cosine = normal.x * n1.x + normal.y * n1.y;
      scale = 1 / std::max(cosine, 0.5);
    }
    left.push_back({line[i].x + normal.x * half * scale, line[i].y + normal.y * half * scale});
    right.push_back({line[i].x - normal.x * half * scale, line[i].y - normal.y * half * scale});
  }
  std::string d = polyline_data(left) + " " + polyline_data(right);
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    const Pt a = left[i], b = right[i];
    const Pt u = unit(a, b);
    const double over = width * 0.15;
    d += " M " + num(a.x - u.x * over) + " " + num(a.y - u.y * over) + " L " + num(b.x + u.x * over) + " " +
         num(b.y + u.y * over);
  }
  return "<path id=\"" + id +
         "\" style=\"fill:none;stroke:#000000;stroke-width:1px\" velunda:satin_column=\"True\" "
         "velunda:zigzag_spacing_mm=\"0.35\" velunda:contour_underlay=\"True\" d=\"" +
         d + "\"/>";
}

// Where the Greek and Cyrillic letters sit in the ASCII layout of the .jhf
// files of hershey-fonts-data.
struct ScriptTable {
  std::string file;
  std::string positions;
  std::u32string letters;
};

// greeks.jhf (simplex, the companion of futural) and greek.jhf.
const ScriptTable GREEK_SIMPLEX = {"greeks.jhf", "ABCDEFGHIJKLMNOPQRSTUVWXabcdefghijklmnopqrstuvwx",
                                   U"ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩαβγδεζηθικλμνξοπρστυφχψω"};
// timesg.jhf (the companion of timesr) in its phonetic layout.
const ScriptTable GREEK_TIMES = {"timesg.jhf", "ABCDEFGHIKLMNOPQRSTUWXYZabcdefghiklmnopqrstuwxyz",
                                 U"ΑΒΧΔΕΦΓΗΙΚΛΜΝΟΠΘΡΣΤΥΩΞΨΖαβχδεφγηικλμνοπθρστυωξψζ"};
// cyrillic.jhf (complex, drawn like timesr).
// Its small э is drawn as a capital: the generator builds one from с.
const ScriptTable CYRILLIC_COMPLEX = {"cyrillic.jhf", "ABVGD[HZIKLMNOPRSTYFX`JQW]$_CU^abvgd{hziklmnoprstyfx%jqw|&~u}e",
                                      U"АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзиклмнопрстуфхцчшщъыьюяй"};

struct HersheyFont {
  FontDescription description;
  std::string file;
  StrokeStyle style;
  std::vector<ScriptTable> scripts;  // further scripts from companion files
};

// Kerning of a single-stroke font from the shapes themselves: for each pair
// of letters the closest horizontal approach of the first glyph's right
// profile and the second one's left profile (rows of one font unit, each
// compared with its neighbours) is measured with the fonts' own advances,
// and the pair is moved closer by half of what its gap exceeds 1.3 times
// the spacing of "HH" (at most that spacing). Only kerns of at least half a
// unit are kept.
std::map<std::string, double> profile_kerning(const StrokeSet& glyphs, double unit) {
  constexpr int LOW = -20, HIGH = 20, ROWS = HIGH - LOW + 1;
  struct Profile {
    std::vector<double> left = std::vector<double>(ROWS, 1e9), right = std::vector<double>(ROWS, -1e9);
    double advance = 0;
  };
  auto profile_of = [&](const StrokeGlyph& glyph) {
    Profile p;
    p.advance = glyph.advance;
    for (const Polyline& stroke : glyph.strokes) {
      for (std::size_t k = 1; k < stroke.size(); ++k) {
        const double x0 = stroke[k - 1].x, y0 = stroke[k - 1].y;
        const double x1 = stroke[k].x, y1 = stroke[k].y;
        for (int step = 0; step <= 16; ++step) {
          const double t = step / 16.0;
          const double x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
          const int row = static_cast<int>(std::lround(y)) - LOW;
          if (row < 0 || row >= ROWS) continue;
          p.left[row] = std::min(p.left[row], x);
          p.right[row] = std::max(p.right[row], x);
        }
      }
    }
    return p;
  };
  auto closest = [&](const Profile& a, const Profile& b) {
    double gap = 1e9;
    for (int row = 0; row < ROWS; ++row) {
      if (a.right[row] < -1e8) continue;
      for (int d = -1; d <= 1; ++d) {
        const int other = row + d;
        if (other < 0 || other >= ROWS || b.left[other] > 1e8) continue;
        gap = std::min(gap, a.advance - a.right[row] + b.left[other]);
      }
    }
    return gap;
  };
  std::map<char32_t, Profile> profiles;
  for (const auto& [c, glyph] : glyphs) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == ',') profiles[c] = profile_of(glyph);
  }
  std::map<std::string, double> kerning;
  if (!profiles.count('H')) return kerning;
  // The designed spacing stays as it is except next to the letters whose
  // open sides leave holes (the classic kerning classes).
  const std::u32string open = U"AFLPTVWYfrvwy.,";
  const double reference = closest(profiles['H'], profiles['H']);
  for (const auto& [a, pa] : profiles) {
    for (const auto& [b, pb] : profiles) {
      if (open.find(a) == std::u32string::npos && open.find(b) == std::u32string::npos) continue;
      const double gap = closest(pa, pb);
      if (gap > 1e8) continue;
      const double kern = std::clamp((gap - 1.3 * reference) * 0.5, 0.0, reference);
      if (kern >= 0.5) kerning[utf8(a) + " " + utf8(b)] = kern * unit;
    }
  }
  return kerning;
}

void make_hershey_font(const fs::path& fonts, const HersheyFont& spec) {
  const std::vector<StrokeGlyph> ascii = fontgen::read_jhf((HERSHEY_DIR / spec.file).string());
  StrokeSet set;
  for (std::size_t i = 0; i < ascii.size() && i < 95; ++i) set[static_cast<char32_t>(32 + i)] = ascii[i];
  for (const ScriptTable& script : spec.scripts) {
    fontgen::add_script(set, fontgen::read_jhf((HERSHEY_DIR / script.file).string()), script.positions,
                        script.letters);
  }
  // Satin columns are about as wide as a small mark is long: their marks
  // are drawn larger so that they stay legible.
  fontgen::add_composed_letters(set, spec.style == StrokeStyle::Satin ? 1.6 : 1.0);

  // Hershey capitals span 21 units from y = -12 to the baseline at y = 9.
  const double unit = spec.description.size_mm * PIXELS_PER_MM / 21.0;
  FontDescription description = spec.description;
  description.leading = 32 * unit;
  description.license_file = "/usr/share/doc/hershey-fonts-data/copyright";
  description.kerning = profile_kerning(set, unit);
  std::vector<GlyphDrawing> forward, backward;
  for (const auto& [character, glyph] : set) {
    if (character == ' ') {
      description.word_spacing = glyph.advance * unit;
      continue;
    }
    std::vector<Polyline> strokes;
    for (const Polyline& stroke : glyph.strokes) {
      Polyline line;
      for (const Pt& p : stroke) line.push_back({p.x * unit, (p.y - 9) * unit});
      line = without_duplicates(line);
      if (line.size() >= 2) strokes.push_back(line);
    }
    if (strokes.empty()) continue;
    const std::vector<Polyline> ordered = order_strokes(strokes);
    char prefix[32];
    std::snprintf(prefix, sizeof(prefix), "g%04X", static_cast<unsigned>(character));
    GlyphDrawing fwd{character, {}, glyph.advance * unit};
    GlyphDrawing bwd{character, {}, fwd.advance};
    if (spec.style == StrokeStyle::Satin) {
      const double width = spec.description.size_mm * PIXELS_PER_MM * 0.13;
      int k = 0;
      for (Polyline line : ordered) {
        // A dot (a tiny loop in the single-stroke data) becomes one short
        // upright bar as wide as the columns.
        double min_x = 1e18, max_x = -1e18, min_y = 1e18, max_y = -1e18;
        for (const Pt& p : line) {
          min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
          min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
        }
        if (std::max(max_x - min_x, max_y - min_y) < 1.5 * width) {
          const Pt centre{(min_x + max_x) / 2, (min_y + max_y) / 2};
          line = {{centre.x, centre.y + width * 0.45}, {centre.x, centre.y - width * 0.45}};
        }
        for (const Polyline& piece : split_at_corners(line, 55)) {
          const std::string element = satin_column(piece, width, std::string(prefix) + "-" + std::to_string(k));
          if (!element.empty()) fwd.elements.push_back(element);
          Polyline reversed_piece(piece.rbegin(), piece.rend());
          const std::string back =
              satin_column(reversed_piece, width, std::string(prefix) + "-r" + std::to_string(k));
          if (!back.empty()) bwd.elements.insert(bwd.elements.begin(), back);
          ++k;
        }
      }
    } else {
      const std::string extra = spec.style == StrokeStyle::Bean
                                    ? " velunda:bean_stitch_repeats=\"1\" velunda:running_stitch_length_mm=\"2\""
                                    : " velunda:running_stitch_length_mm=\"1.5\"";
      // Parts of a glyph whose connecting stitch would lie on bare fabric
      // (the dot of an i, the dots of an umlaut, the two strokes of a
      // quotation mark) are separate paths with a trim between them; a
      // connection that runs along the glyph's own lines is hidden by them.
      std::vector<std::vector<Polyline>> parts;
      for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (i == 0 || !hidden_by(ordered, ordered[i - 1].back(), ordered[i].front())) parts.emplace_back();
        parts.back().push_back(ordered[i]);
      }
      const std::string style = "fill:none;stroke:#000000;stroke-width:1px;stroke-dasharray:3, 1";
      auto element = [&](const std::string& id, const std::vector<Polyline>& lines, bool trim) {
        std::string d;
        for (const Polyline& line : lines) d += (d.empty() ? "" : " ") + polyline_data(line);
        return "<path id=\"" + id + "\" style=\"" + style + "\"" + extra +
               (trim ? " velunda:trim_after=\"true\"" : "") + " d=\"" + d + "\"/>";
      };
      for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::string suffix = k == 0 ? "" : "-" + std::to_string(k);
        fwd.elements.push_back(element(std::string(prefix) + suffix, parts[k], k + 1 < parts.size()));
        std::vector<Polyline> back;
        for (auto it = parts[parts.size() - 1 - k].rbegin(); it != parts[parts.size() - 1 - k].rend(); ++it) {
          back.emplace_back(it->rbegin(), it->rend());
        }
        bwd.elements.push_back(element(std::string(prefix) + "-r" + suffix, back, k + 1 < parts.size()));
      }
    }
    forward.push_back(std::move(fwd));
    backward.push_back(std::move(bwd));
  }
  write_font(fonts / description.id, description, forward, backward, description.leading);
}

// ------------------------------------------------------------ outline fonts

struct FreeTypeLibrary {
  FT_Library library = nullptr;
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType cannot start");
  }
  ~FreeTypeLibrary() { FT_Done_FreeType(library); }
};

struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

struct OutlineWriter {
  std::string d;
  double scale = 1;
  double shift_x = 0;
  std::string point(const FT_Vector* v) const {
    return num(static_cast<double>(v->x) * scale - shift_x) + " " + num(-static_cast<double>(v->y) * scale);
  }
};

int move_to(const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWriter*>(user);
  if (!w->d.empty()) w->d += " Z ";
  w->d += "M " + w->point(to);
  return 0;
}
int line_to(const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWriter*>(user);
  w->d += " L " + w->point(to);
  return 0;
}
int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWriter*>(user);
  w->d += " Q " + w->point(control) + " " + w->point(to);
  return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWriter*>(user);
  w->d += " C " + w->point(c1) + " " + w->point(c2) + " " + w->point(to);
  return 0;
}

struct OutlineFont {
  FontDescription description;
  std::string file;
  // A running stitch along the outline after the fill, for crisp edges.
  bool outline = true;
};

void make_outline_font(const fs::path& fonts, const FreeTypeLibrary& freetype, const OutlineFont& spec) {
  FT_Face raw = nullptr;
  const fs::path path = DEJAVU_DIR / spec.file;
  if (FT_New_Face(freetype.library, path.c_str(), 0, &raw) != 0) {
    throw std::runtime_error("cannot read " + path.string() + " (install fonts-dejavu-core)");
  }
  Face face(raw);
  FontDescription description = spec.description;
  description.license_file = "/usr/share/doc/fonts-dejavu-core/copyright";
  // Scale so that the capital H is `size_mm` tall.
  double cap_height = 0.72 * face->units_per_EM;
  if (FT_Load_Char(face.get(), 'H', FT_LOAD_NO_SCALE) == 0) {
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    cap_height = static_cast<double>(box.yMax - box.yMin);
  }
  const double scale = description.size_mm * PIXELS_PER_MM / cap_height;
  description.leading = static_cast<double>(face->height) * scale;

  std::vector<char32_t> characters;
  // ASCII, Latin-1, Latin Extended-A, the Romanian comma letters, Greek
  // and Cyrillic (Russian, Ukrainian, Belarusian, Bulgarian, Serbian,
  // Macedonian).
  for (char32_t c = 33; c < 127; ++c) characters.push_back(c);
  for (char32_t c = 0xA1; c <= 0x17F; ++c) characters.push_back(c);
  for (char32_t c = 0x218; c <= 0x21B; ++c) characters.push_back(c);
  for (char32_t c = 0x384; c <= 0x3CE; ++c) characters.push_back(c);
  for (char32_t c = 0x400; c <= 0x45F; ++c) characters.push_back(c);
  characters.push_back(0x490);
  characters.push_back(0x491);

  std::vector<GlyphDrawing> forward;
  std::map<char32_t, FT_UInt> indices;
  FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
  for (char32_t character : characters) {
    const FT_UInt index = FT_Get_Char_Index(face.get(), character);
    if (index == 0 || FT_Load_Glyph(face.get(), index, FT_LOAD_NO_SCALE) != 0) continue;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_contours == 0) continue;
    indices[character] = index;
    OutlineWriter writer;
    writer.scale = scale;
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &writer);
    writer.d += " Z";
    char prefix[32];
    std::snprintf(prefix, sizeof(prefix), "g%04X", static_cast<unsigned>(character));
    GlyphDrawing glyph{character, {}, static_cast<double>(face->glyph->metrics.horiAdvance) * scale};
    glyph.elements.push_back("<path id=\"" + std::string(prefix) +
                             "\" style=\"fill:#000000;fill-rule:nonzero;stroke:none\" "
                             "velunda:fill_underlay=\"True\" velunda:row_spacing_mm=\"0.3\" d=\"" +
                             writer.d + "\"/>");
    if (spec.outline) {
      glyph.elements.push_back("<path id=\"" + std::string(prefix) +
                               "-outline\" style=\"fill:none;stroke:#000000;stroke-width:1px;stroke-dasharray:3, 1\" "
                               "velunda:running_stitch_length_mm=\"2\" d=\"" +
                               writer.d + "\"/>");
    }
    forward.push_back(std::move(glyph));
  }
  if (const FT_UInt space = FT_Get_Char_Index(face.get(), ' ');
      space != 0 && FT_Load_Glyph(face.get(), space, FT_LOAD_NO_SCALE) == 0) {
    description.word_spacing = static_cast<double>(face->glyph->metrics.horiAdvance) * scale;
  }
  if (FT_HAS_KERNING(face)) {
    for (const auto& [a, ia] : indices) {
      for (const auto& [b, ib] : indices) {
        FT_Vector kern;
        if (FT_Get_Kerning(face.get(), ia, ib, FT_KERNING_UNSCALED, &kern) != 0 || kern.x == 0) continue;
        description.kerning[utf8(a) + " " + utf8(b)] = -static_cast<double>(kern.x) * scale;
      }
    }
  }
  write_font(fonts / description.id, description, forward, {}, description.leading);
}

}  // namespace
}  // namespace velunda

int main(int argc, char** argv) {
  using namespace velunda;
  if (argc != 2) {
    std::cerr << "usage: velunda_fontgen <fonts folder>\n";
    return 2;
  }
  const fs::path fonts = argv[1];
  try {
    const std::vector<HersheyFont> hershey = {
        {{"velunda_sans_running", "Velunda Sans Running",
          "A single-line sans serif font sewn in running stitch, for small lettering.",
          {"running_stitch", "sans_serif", "tiny", "latin", "greek"}, 10, 0.6, 3.0, 0, 0, true, false, "?", {},
          "the Hershey fonts \"futural\" (Roman simplex) and \"greeks\" (Greek simplex) of Debian's "
          "hershey-fonts-data", {}},
         "futural.jhf", StrokeStyle::Running, {GREEK_SIMPLEX}},
        {{"velunda_script_running", "Velunda Script Running",
          "A flowing single-line script font sewn in running stitch.",
          {"running_stitch", "handwriting", "italic", "latin"}, 10, 0.6, 3.0, 0, 0, true, false, "?", {},
          "the Hershey font \"scripts\" (Script simplex) of Debian's hershey-fonts-data", {}},
         "scripts.jhf", StrokeStyle::Running, {}},
        {{"velunda_serif_running", "Velunda Serif Running",
          "A serif font drawn with several strokes per letter, sewn in running stitch.",
          {"running_stitch", "serif", "latin", "greek", "cyrillic"}, 12, 0.6, 3.0, 0, 0, true, false, "?", {},
          "the Hershey fonts \"timesr\" (Times Roman), \"timesg\" (Times Greek) and \"cyrillic\" (Cyrillic "
          "complex) of Debian's hershey-fonts-data", {}},
         "timesr.jhf", StrokeStyle::Running, {GREEK_TIMES, CYRILLIC_COMPLEX}},
        {{"velunda_sans_bean", "Velunda Sans Bean",
          "A single-line sans serif font sewn in bean stitch (each stitch three times) for a bolder line.",
          {"running_stitch", "sans_serif", "latin", "greek"}, 12, 0.7, 3.0, 0, 0, true, false, "?", {},
          "the Hershey fonts \"futural\" (Roman simplex) and \"greeks\" (Greek simplex) of Debian's "
          "hershey-fonts-data", {}},
         "futural.jhf", StrokeStyle::Bean, {GREEK_SIMPLEX}},
        {{"velunda_sans_satin", "Velunda Sans Satin",
          "A sans serif satin stitch font: the centre lines of a single-stroke font digitised as satin columns.",
          {"sans_serif", "display", "latin", "greek"}, 15, 0.7, 2.0, 0, 0, true, true, "?", {},
          "the Hershey fonts \"futural\" (Roman simplex) and \"greeks\" (Greek simplex) of Debian's "
          "hershey-fonts-data", {}},
         "futural.jhf", StrokeStyle::Satin, {GREEK_SIMPLEX}},
    };
    for (const HersheyFont& font : hershey) make_hershey_font(fonts, font);

    const FreeTypeLibrary freetype;
    const std::vector<OutlineFont> outline = {
        {{"velunda_sans_fill", "Velunda Sans Fill",
          "A bold sans serif fill font with a running outline, for large lettering.",
          {"sans_serif", "display", "latin", "greek", "cyrillic"}, 20, 0.5, 2.5, 0, 0, false, false, "?", {},
          "the outline font \"DejaVu Sans Bold\" of Debian's fonts-dejavu-core (read with FreeType)", {}},
         "DejaVuSans-Bold.ttf", true},
        {{"velunda_serif_fill", "Velunda Serif Fill",
          "A bold serif fill font with a running outline, for large lettering.",
          {"serif", "display", "latin", "greek", "cyrillic"}, 20, 0.5, 2.5, 0, 0, false, false, "?", {},
          "the outline font \"DejaVu Serif Bold\" of Debian's fonts-dejavu-core (read with FreeType)", {}},
         "DejaVuSerif-Bold.ttf", true},
    };
    for (const OutlineFont& font : outline) make_outline_font(fonts, freetype, font);
  } catch (const std::exception& e) {
    std::cerr << "velunda_fontgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
