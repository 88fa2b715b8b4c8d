/*
 * Converts the first SVG font found in the document's top-level defs into glyph layers. effect
 * reads the font's baseline and its first font-face's metrics, sets the document width to the em
 * size and adds five horizontal guides. It then walks the glyph elements and gives each one a new
 * layer holding its outline, flipped into document coordinates. Only the first layer stays
 * visible, and the count option caps how many layers are made.
 */
#include "extensions/lettering_svg_font_to_layers.hpp"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "host/namespaces.hpp"
#include "i18n.hpp"
#include "lettering/guides.hpp"
#include "lettering/unicode.hpp"
#include "svg/tags.hpp"
#include "svg/units.hpp"
#include "utils/string_utils.hpp"

namespace velunda {

namespace {

// Missing, unparsable or non-finite attribute text counts as 0, so an absent metric puts its guide
// on the baseline.
double number(const std::optional<std::string>& text) {
  if (!text) return 0;
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  return std::isfinite(value) ? value : 0;
}

bool is_svg(host::Element node, std::string_view local_name) {
  return node.local_name() == local_name && node.namespace_uri() == host::SVG_NAMESPACE;
}

}  // namespace

LetteringSvgFontToLayers::LetteringSvgFontToLayers() {
  arg_parser.add_integer("count", 30)
      .label("Stop after")
      .range(1, 100000)
      .description("Stop making layers after this number of glyphs.");
}

void LetteringSvgFontToLayers::effect() {
  host::Element font;
  for (host::Element defs : svg().children()) {
    if (!defs.is(host::Tag::Defs)) continue;
    for (host::Element node : defs.descendants()) {
      if (is_svg(node, "font")) {
        font = node;
        break;
      }
    }
    if (font) break;
  }
  if (!font) {
    std::cerr << _("There are no svg fonts") << "\n";
    return;
  }
  const double baseline = number(font.get("horiz-origin-y"));
  // Guides are measured from the fourth viewBox value: with 1000 there and horiz-origin-y 200 the
  // baseline guide sits at 800, and an ascent of 700 puts the ascender at 100.
  const double guide_base = get_viewbox(svg())[3] - baseline;
  double em = 0, cap_height = 0, x_height = 0, ascent = 0, descent = 0;
  for (host::Element face : font.descendants()) {
    if (!is_svg(face, "font-face")) continue;
    em = number(face.get("units-per-em"));
    cap_height = number(face.get("cap-height"));
    x_height = number(face.get("x-height"));
    ascent = number(face.get("ascent"));
    descent = number(face.get("descent"));
    break;
  }
  svg().set("width", shortest_number_text(em));
  lettering::add_horizontal_guide(svg(), "baseline", guide_base);
  lettering::add_horizontal_guide(svg(), "ascender", guide_base - ascent);
  lettering::add_horizontal_guide(svg(), "caps", guide_base - cap_height);
  lettering::add_horizontal_guide(svg(), "xheight", guide_base - x_height);
  lettering::add_horizontal_guide(svg(), "decender", guide_base + descent);

  // Glyph outlines have y pointing up: the scale flips them and the shift moves them by em minus
  // baseline, so with em 1000 and baseline 0 a point at y 700 lands at 300.
  const host::Transform to_layer = host::Transform::translate(0, std::trunc(em) - std::trunc(baseline)) *
                                   host::Transform::scale(1, -1);
  const long long count = options.integer("count");
  long long converted = 0;
  for (host::Element glyph : font.descendants()) {
    if (converted >= count) break;
    if (!is_svg(glyph, "glyph")) continue;
    const std::string glyph_name = glyph.get("glyph-name", "");
    const auto dot = glyph_name.find('.');
    // A glyph-name with exactly one dot splits into character and feature, so "a.init" gives the
    // layer GlyphLayer-a.init; names with no dot or with several dots are used only when the glyph
    // has a unicode attribute, and skipped glyphs do not count toward the limit.
    const bool two_parts = dot != std::string::npos && glyph_name.find('.', dot + 1) == std::string::npos;
    std::string character;
    if (const auto unicode = glyph.get("unicode")) character = *unicode;
    else if (two_parts) character = glyph_name.substr(0, dot);
    else continue;
    std::string feature;
    const std::u32string form = lettering::to_u32(glyph.get("arabic-form", ""));
    if (two_parts) feature = glyph_name.substr(dot + 1);
    else if (form.size() > 4) feature = lettering::to_utf8(form.substr(0, 4));

    host::Element layer = svg().add_child("svg:g");
    layer.set(INKSCAPE_GROUPMODE, "layer");
    layer.set_label("GlyphLayer-" + character + (feature.empty() ? "" : "." + feature));
    layer.set_id(document->unique_id("GlyphLayer"));
    host::Element path = layer.add_child("svg:path");
    path.set("d", host::Path::parse_lenient(glyph.get("d", "")).transformed(to_layer).to_string());
    path.set_id(document->unique_id("path"));
    // Only the first converted glyph's layer stays visible; every later one is hidden.
    if (converted > 0) layer.set("style", "display:none");
    ++converted;
  }
}

}  // namespace velunda
