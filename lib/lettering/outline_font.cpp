// Installed outline fonts: the fontconfig list, shaping with HarfBuzz and
// glyph outlines from FreeType turned into embroidery elements.
#include "lettering/outline_font.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "exceptions.hpp"
#include "i18n.hpp"
#include "svg/tags.hpp"
#include "utils/string_utils.hpp"

namespace velunda::lettering {

namespace {

// CSS pixels: 96 per inch over 25.4 mm per inch, about 3.78 px per mm.
constexpr double PIXELS_PER_MM = 96.0 / 25.4;

// ------------------------------------------------------------ fontconfig

struct FcConfigDeleter {
  // These deleters let unique_ptr free each fontconfig object on every return path; a string list
  // is released with FcStrListDone.
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct FcPatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FcObjectSetDeleter {
  void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
};
struct FcFontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct FcStrSetDeleter {
  void operator()(FcStrSet* s) const { FcStrSetDestroy(s); }
};
struct FcStrListDeleter {
  void operator()(FcStrList* l) const { FcStrListDone(l); }
};

// The first string value of `object`, copied out of the pattern; a missing value gives "".
std::string text_of(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) return "";
  return reinterpret_cast<const char*>(value);
}

// The font categories of the scripts of a font's languages.
std::vector<std::string> scripts_of(const std::set<std::string>& languages) {
  // A font counts for a script when its languages include that code: {"en", "ru"} gives latin then
  // cyrillic, in table order, and scripts outside the table are never reported.
  static const std::vector<std::pair<std::string, std::string>> witnesses = {
      {"latin", "en"}, {"greek", "el"}, {"cyrillic", "ru"}, {"arabic", "ar"}, {"hebrew", "he"}, {"japanese", "ja"}};
  std::vector<std::string> scripts;
  for (const auto& [script, language] : witnesses) {
    if (languages.count(language) != 0) scripts.push_back(script);
  }
  return scripts;
}

// Loads a fresh fontconfig configuration each call and lists outline, scalable fonts, keeping only
// TrueType and CFF formats; a failed load or listing gives an empty list.
std::vector<InstalledFont> list_installed_fonts() {
  std::vector<InstalledFont> fonts;
  std::unique_ptr<FcConfig, FcConfigDeleter> config(FcInitLoadConfigAndFonts());
  if (!config) return fonts;
  std::unique_ptr<FcPattern, FcPatternDeleter> pattern(FcPatternCreate());
  FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  std::unique_ptr<FcObjectSet, FcObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_LANG, FC_FONTFORMAT, nullptr));
  std::unique_ptr<FcFontSet, FcFontSetDeleter> set(FcFontList(config.get(), pattern.get(), objects.get()));
  if (!set) return fonts;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    const std::string format = text_of(font, FC_FONTFORMAT);
    if (format != "TrueType" && format != "CFF") continue;
    InstalledFont entry;
    entry.family = text_of(font, FC_FAMILY);
    entry.style = text_of(font, FC_STYLE);
    entry.file = text_of(font, FC_FILE);
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    if ((index >> 16) != 0) continue;  // a named instance of a variable font
    entry.index = index;
    if (entry.family.empty() || entry.file.empty()) continue;
    std::set<std::string> languages;
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch && langs != nullptr) {
      std::unique_ptr<FcStrSet, FcStrSetDeleter> codes(FcLangSetGetLangs(langs));
      std::unique_ptr<FcStrList, FcStrListDeleter> list(FcStrListCreate(codes.get()));
      while (FcChar8* code = FcStrListNext(list.get())) languages.insert(reinterpret_cast<const char*>(code));
    }
    entry.scripts = scripts_of(languages);
    entry.languages.assign(languages.begin(), languages.end());
    fonts.push_back(std::move(entry));
  }
  // Sorting by family then style puts equal pairs next to each other, which std::unique needs; the
  // entry kept is the one with the smallest file path and index.
  std::sort(fonts.begin(), fonts.end(), [](const InstalledFont& a, const InstalledFont& b) {
    return std::tie(a.family, a.style, a.file, a.index) < std::tie(b.family, b.style, b.file, b.index);
  });
  // The same family and style from several files counts once.
  fonts.erase(std::unique(fonts.begin(), fonts.end(),
                          [](const InstalledFont& a, const InstalledFont& b) {
                            return a.family == b.family && a.style == b.style;
                          }),
              fonts.end());
  return fonts;
}

// ------------------------------------------------------------ outlines

struct PathWriter {
  // Collects one outline twice: as SVG path text in `d`, and as polylines in `rings` for
  // measuring. Both scale font units by `scale` and negate y, since font y grows upwards and SVG y
  // downwards; last_x and last_y keep the unscaled end point where the next curve starts.
  std::string d;
  std::vector<std::vector<std::pair<double, double>>> rings;  // flattened, for measuring
  double scale = 1;
  double last_x = 0, last_y = 0;

  // Rounds to thousandths: with scale 0.05, point (1234, 500) writes "61.7 -25".
  std::string point(double x, double y) const {
    return shortest_number_text(std::round(x * scale * 1000) / 1000) + " " +
           shortest_number_text(std::round(-y * scale * 1000) / 1000);
  }
  void add_flat(double x, double y) {
    rings.back().emplace_back(x * scale, -y * scale);
    last_x = x, last_y = y;
  }
};

// Each new contour closes the previous one with Z and starts a new ring; the last contour's Z is
// added by the caller.
int move_to(const FT_Vector* to, void* user) {
  auto* w = static_cast<PathWriter*>(user);
  if (!w->d.empty()) w->d += " Z ";
  w->d += "M " + w->point(to->x, to->y);
  w->rings.emplace_back();
  w->add_flat(to->x, to->y);
  return 0;
}
int line_to(const FT_Vector* to, void* user) {
  auto* w = static_cast<PathWriter*>(user);
  w->d += " L " + w->point(to->x, to->y);
  w->add_flat(to->x, to->y);
  return 0;
}
// Besides writing Q, samples the quadratic curve from the last point at t = 1/8 to 8/8 into the
// ring; t = 1 is the end point, so last_x and last_y end there for the next segment.
int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* w = static_cast<PathWriter*>(user);
  w->d += " Q " + w->point(c->x, c->y) + " " + w->point(to->x, to->y);
  const double x0 = w->last_x, y0 = w->last_y;
  for (int k = 1; k <= 8; ++k) {
    const double t = k / 8.0, u = 1 - t;
    w->add_flat(u * u * x0 + 2 * u * t * c->x + t * t * to->x, u * u * y0 + 2 * u * t * c->y + t * t * to->y);
  }
  return 0;
}
// The cubic counterpart, with the same eight samples.
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* w = static_cast<PathWriter*>(user);
  w->d += " C " + w->point(c1->x, c1->y) + " " + w->point(c2->x, c2->y) + " " + w->point(to->x, to->y);
  const double x0 = w->last_x, y0 = w->last_y;
  for (int k = 1; k <= 8; ++k) {
    const double t = k / 8.0, u = 1 - t;
    w->add_flat(u * u * u * x0 + 3 * u * u * t * c1->x + 3 * u * t * t * c2->x + t * t * t * to->x,
                u * u * u * y0 + 3 * u * u * t * c1->y + 3 * u * t * t * c2->y + t * t * t * to->y);
  }
  return 0;
}

// The x where the rings cross the horizontal line at `y`, sorted.
std::vector<double> crossings(const PathWriter& outline, double y) {
  std::vector<double> xs;
  for (const auto& ring : outline.rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const auto& [x0, y0] = ring[i];
      const auto& [x1, y1] = ring[(i + 1) % ring.size()];
      // Half-open test: an edge counts only when exactly one end has y at or below the line, so a
      // vertex on the line counts once and a horizontal edge is skipped, never dividing by zero.
      if ((y0 <= y) == (y1 <= y)) continue;
      // A ring around x 0 to 10, y -5 to 5, cut at y 0, gives 0 and 10; callers read consecutive
      // sorted pairs as spans inside the outline.
      xs.push_back(x0 + (y - y0) / (y1 - y0) * (x1 - x0));
    }
  }
  std::sort(xs.begin(), xs.end());
  return xs;
}

}  // namespace

// Listed once per process; fonts installed later are not seen by this process.
const std::vector<InstalledFont>& installed_fonts() {
  static const std::vector<InstalledFont> fonts = list_installed_fonts();
  return fonts;
}

// outline_style_from_key reverses this key; any other key gives nothing.
std::string outline_style_key(OutlineStyle style) { return style == OutlineStyle::Fill ? "fill" : "running"; }

std::string outline_style_label(OutlineStyle style) {
  return style == OutlineStyle::Fill ? _("fill") : _("running stitch");
}

std::optional<OutlineStyle> outline_style_from_key(std::string_view key) {
  if (key == "fill") return OutlineStyle::Fill;
  if (key == "running") return OutlineStyle::Running;
  return std::nullopt;
}

// Family "Serif", style "Bold" and Fill give the prefix followed by "Serif Bold/fill".
std::string installed_font_id(const InstalledFont& font, OutlineStyle style) {
  return std::string(INSTALLED_FONT_ID_PREFIX) + font.family + " " + font.style + "/" + outline_style_key(style);
}

std::string installed_font_name(const InstalledFont& font, OutlineStyle style) {
  return font.family + " " + font.style + " (" + outline_style_label(style) + ")";
}

// Owns the FreeType and HarfBuzz objects; the destructor frees them in reverse order of creation
// and skips any never made, so a constructor that throws part-way still releases what it opened.
struct OutlineSource::Handles {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  hb_blob_t* blob = nullptr;
  hb_face_t* hb_face = nullptr;
  hb_font_t* font = nullptr;
  ~Handles() {
    if (font) hb_font_destroy(font);
    if (hb_face) hb_face_destroy(hb_face);
    if (blob) hb_blob_destroy(blob);
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

OutlineSource::OutlineSource(const InstalledFont& font, OutlineStyle style)
    : handles_(std::make_unique<Handles>()), style_(style), scratch_(host::Document::create()) {
  register_velunda_namespace();
  const auto fail = [&] {
    return FontError(format_text(_("The font file %s cannot be read."), {font.file}));
  };
  // Either FreeType failure throws the same FontError naming the file.
  if (FT_Init_FreeType(&handles_->library) != 0) throw fail();
  if (FT_New_Face(handles_->library, font.file.c_str(), font.index, &handles_->face) != 0) throw fail();
  handles_->blob = hb_blob_create_from_file(font.file.c_str());
  handles_->hb_face = hb_face_create(handles_->blob, static_cast<unsigned>(font.index));
  handles_->font = hb_font_create(handles_->hb_face);  // scale: font units
  FT_Face face = handles_->face;

  // A font reporting 0 units per em is treated as 1000.
  const double units = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  double cap_height = 0.7 * units;
  // Cap height comes from the unscaled 'H' outline, its bottom raised to the baseline when below
  // it; without an 'H' it is 0.7 em.
  if (FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 && face->glyph->outline.n_contours > 0) {
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    cap_height = static_cast<double>(box.yMax - std::max<FT_Pos>(box.yMin, 0));
  }
  // Px per font unit that makes capitals INSTALLED_FONT_SIZE_MM high; for a size of 10 mm and an H
  // 700 units tall, 10 × 3.78 / 700 ≈ 0.054.
  scale_ = INSTALLED_FONT_SIZE_MM * PIXELS_PER_MM / cap_height;
  // Line height is the face's height, else 1.2 em, and word spacing the space glyph's advance,
  // else 0.3 em, both in px.
  leading_ = (face->height > 0 ? face->height : 1.2 * units) * scale_;
  hb_codepoint_t space = 0;
  word_spacing_ = hb_font_get_nominal_glyph(handles_->font, ' ', &space)
                      ? hb_font_get_glyph_h_advance(handles_->font, space) * scale_
                      : 0.3 * units * scale_;

  // Stem and counter widths at half the height of the x-height letters.
  auto measure = [&](char32_t c) -> std::optional<std::pair<PathWriter, double>> {
    if (FT_Load_Char(face, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return std::nullopt;
    if (face->glyph->outline.n_contours == 0) return std::nullopt;
    PathWriter writer;
    writer.scale = scale_;
    const FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &writer);
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    // The y in px, negative because y is flipped, halfway between the letter's top and the higher
    // of its bottom and the baseline: an 'l' from 0 to 730 units is cut at -365 × scale_.
    return std::make_pair(std::move(writer), -(box.yMax + std::max<FT_Pos>(box.yMin, 0)) / 2.0 * scale_);
  };
  stem_width_mm_ = 0;
  // Stem width is the narrowest span between consecutive crossing pairs of 'l', or of 'I' when 'l'
  // gives no pair; the 1e18 start shows whether any pair was found, and the width stays 0 if none
  // was.
  for (char32_t c : {U'l', U'I'}) {
    if (auto m = measure(c)) {
      const std::vector<double> xs = crossings(m->first, m->second);
      double thinnest = 1e18;
      for (std::size_t k = 0; k + 1 < xs.size(); k += 2) thinnest = std::min(thinnest, xs[k + 1] - xs[k]);
      if (thinnest < 1e17) {
        stem_width_mm_ = thinnest / PIXELS_PER_MM;
        break;
      }
    }
  }
  counter_width_mm_ = 0;
  if (auto m = measure(U'o')) {
    const std::vector<double> xs = crossings(m->first, m->second);
    // For an 'o' with a hole, mid-height crossings run outer left, inner left, inner right, outer
    // right, so xs[2] - xs[1] is the hole: 0, 1.2, 4.8, 6 px give 3.6 px, about 0.95 mm.
    if (xs.size() >= 4) counter_width_mm_ = (xs[2] - xs[1]) / PIXELS_PER_MM;
  }
}

OutlineSource::~OutlineSource() = default;

bool OutlineSource::has_character(char32_t character) const {
  return FT_Get_Char_Index(handles_->face, character) != 0;
}

// The slot is created before loading, so a glyph that fails to load or has no outline is
// remembered as absent and later calls return nullptr at once.
const Glyph* OutlineSource::glyph(unsigned index) {
  if (const auto it = glyphs_.find(index); it != glyphs_.end()) return it->second ? &*it->second : nullptr;
  std::optional<Glyph>& slot = glyphs_[index];
  FT_Face face = handles_->face;
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return nullptr;
  // Bitmap glyphs and empty outlines give no glyph; shape still advances the pen over them.
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_contours == 0) return nullptr;
  PathWriter writer;
  writer.scale = scale_;
  const FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &writer) != 0) return nullptr;
  // Closes the last contour; move_to closes only the earlier ones.
  writer.d += " Z";

  // A temporary layer in the scratch document, labelled with the glyph-layer prefix so build_glyph
  // names the glyph "g<index>"; it is removed once build_glyph has made its own copy.
  host::Element layer = scratch_->root().add_child("svg:g");
  const std::string name = "g" + std::to_string(index);
  layer.set("inkscape:label", std::string(GLYPH_LAYER_PREFIX) + name);
  if (style_ == OutlineStyle::Fill) {
    host::Element fill = layer.add_child("svg:path");
    fill.set("id", name);
    fill.set("style", "fill:#000000;fill-rule:nonzero;stroke:none");
    fill.set("velunda:fill_underlay", "True");
    fill.set("velunda:row_spacing_mm", "0.3");
    fill.set("d", writer.d);
  }
  // The edge: after the fill it covers the rows' ragged ends; alone it
  // draws the letter.
  host::Element edge = layer.add_child("svg:path");
  edge.set("id", name + "-edge");
  edge.set("style", "fill:none;stroke:#000000;stroke-width:1px;stroke-dasharray:3, 1");
  edge.set("velunda:running_stitch_length_mm", style_ == OutlineStyle::Fill ? "2" : "1.5");
  edge.set("d", writer.d);
  // Baseline 0 and an identity transform: the outline is already in px with y down and its
  // baseline at 0, so build_glyph only shifts it to its left edge.
  slot = build_glyph(layer, 0, host::Transform());
  layer.remove();
  return slot ? &*slot : nullptr;
}

// The lock serialises shaping on one source, since glyph() fills the shared cache and scratch
// document; an empty word gives no glyphs and advance 0.
OutlineSource::ShapedWord OutlineSource::shape(const std::u32string& word) {
  const std::lock_guard<std::mutex> lock(mutex_);
  ShapedWord shaped;
  if (word.empty()) return shaped;
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(word.data()), static_cast<int>(word.size()), 0,
                      static_cast<int>(word.size()));
  // Direction, script and language are guessed from the word itself.
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(handles_->font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  double pen = 0;
  for (unsigned i = 0; i < count; ++i) {
    const Glyph* g = glyph(infos[i].codepoint);
    if (g != nullptr) {
      // The stored glyph starts at its left edge, so min_x is added back to draw it where the font
      // puts it: pen 20, no offset and min_x 1.5 give x 21.5. The y offset grows upwards in
      // HarfBuzz, hence the minus.
      shaped.glyphs.push_back({g, pen + positions[i].x_offset * scale_ + g->min_x, -positions[i].y_offset * scale_});
    }
    // The advance counts even for glyphs that gave no outline.
    pen += positions[i].x_advance * scale_;
  }
  hb_buffer_destroy(buffer);
  shaped.advance = pen;
  return shaped;
}

namespace {

std::mutex sources_mutex;
// Sources shared between callers, keyed by file, face index and style.
std::map<std::string, std::shared_ptr<OutlineSource>> sources;

}  // namespace

// Empties the cache; holders of a shared_ptr keep their source alive.
void forget_outline_sources() {
  const std::lock_guard<std::mutex> lock(sources_mutex);
  sources.clear();
}

std::shared_ptr<OutlineSource> outline_source(const InstalledFont& font, OutlineStyle style) {
  const std::string key = font.file + "#" + std::to_string(font.index) + "/" + outline_style_key(style);
  const std::lock_guard<std::mutex> lock(sources_mutex);
  std::shared_ptr<OutlineSource>& source = sources[key];
  // Built under the lock, so concurrent callers open a font once; if the constructor throws, the
  // entry stays empty and the next call tries again.
  if (!source) source = std::make_shared<OutlineSource>(font, style);
  return source;
}

// The first character of class R or AL gives true, of class L false; other classes such as digits,
// spaces and punctuation are skipped, and a line with no such character gives false.
bool is_right_to_left(const std::u32string& line) {
  for (char32_t c : line) {
    switch (u_charDirection(static_cast<UChar32>(c))) {
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC: return true;
      case U_LEFT_TO_RIGHT: return false;
      default: break;
    }
  }
  return false;
}

std::optional<std::string> small_text_warning(const OutlineSource& source, double scale) {
  // Fill needs strokes at least 1 mm wide and counters that stay open by
  // about a millimetre; a running outline only needs its counters open.
  constexpr double SMALLEST_MM = 1.0;
  // `needed` is the smallest scale factor (1 means 100 %) at which the narrowest measured width
  // reaches 1 mm: a stem of 0.5 mm needs 2.0. Widths of 0 were not measured and are ignored.
  double needed = 0;
  if (source.style() == OutlineStyle::Fill && source.stem_width_mm() > 0) {
    needed = std::max(needed, SMALLEST_MM / source.stem_width_mm());
  }
  if (source.counter_width_mm() > 0) needed = std::max(needed, SMALLEST_MM / source.counter_width_mm());
  // The small tolerance keeps a scale exactly at the limit from warning through rounding error.
  if (needed <= scale + 1e-9) return std::nullopt;
  // Rounded up to whole percent; the capital height is percent × INSTALLED_FONT_SIZE_MM / 100
  // rounded to hundredths of a millimetre, so 200 % gives twice the size.
  const int percent = static_cast<int>(std::ceil(needed * 100));
  return format_text(_("This text is too small to sew well in this font and style. The smallest size that sews "
                       "well is %s%% (capitals %s mm high)."),
                     {std::to_string(percent), shortest_number_text(std::round(percent * INSTALLED_FONT_SIZE_MM) / 100)});
}

}  // namespace velunda::lettering
