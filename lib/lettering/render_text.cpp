// Setting text with a font: lines, words and glyphs with kerning, word
// spacing and leading, alignment, back-and-forth sewing order, automatic
// satin routing, stroke styles, trims and symbol definitions.
#include <algorithm>
#include <random>

#include "commands.hpp"
#include "elements/discovery.hpp"
#include "elements/satin_column.hpp"
#include "elements/stroke.hpp"
#include "i18n.hpp"
#include "lettering/auto_satin_hook.hpp"
#include "lettering/font.hpp"
#include "lettering/glyph_placement.hpp"
#include "lettering/letter_groups.hpp"
#include "lettering/unicode.hpp"
#include "marker.hpp"
#include "svg/tags.hpp"
#include "utils/string_utils.hpp"

namespace velunda::lettering {

namespace {

std::string translate_text(double x, double y) {
  return "translate(" + shortest_number_text(x) + ", " + shortest_number_text(y) + ")";
}

// Splits at every separator and keeps empty parts. For example, "a  b" split on a space gives "a",
// "", "b", and empty text gives one empty part. So consecutive spaces each make an empty word, and
// a blank line still yields a part.
std::vector<std::u32string> split(const std::u32string& text, char32_t separator) {
  std::vector<std::u32string> parts(1);
  for (char32_t c : text) {
    if (c == separator) parts.emplace_back();
    else parts.back().push_back(c);
  }
  return parts;
}

std::u32string reversed(std::u32string text) {
  std::reverse(text.begin(), text.end());
  return text;
}

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Appending a child that is already in the group moves it to the end. Appending them from last to
// first therefore leaves the children in reverse order, which is how a line or word is sewn
// backwards.
void reverse_children(host::Element group) {
  std::vector<host::Element> children = group.child_list();
  for (auto it = children.rbegin(); it != children.rend(); ++it) group.append(*it);
}

// Keeps the pen position and the list of laid-out lines for one render call. pen_y_ and lines_ are
// only ever added to, never reset, so each renderer serves a single text.
class TextRenderer {
 public:
  // Direction, spacing, leading, case and fallback glyph are read once here. For an installed
  // font, render later replaces spacing and leading with the outline source's values.
  TextRenderer(Font& font, host::Element destination, const RenderOptions& options)
      : font_(font), destination_(destination), options_(options), random_(std::random_device{}()) {
    rtl_ = font.text_direction() == "rtl";
    word_spacing_ = font.word_spacing();
    leading_ = font.leading();
    letter_case_ = font.letter_case();
    default_glyph_ = font.default_glyph();
  }

  void render(const std::string& text) {
    const FontVariant* even = nullptr;
    const FontVariant* odd = nullptr;
    std::string variant(LEFT_TO_RIGHT);
    bool back_and_forth = false;
    // Installed fonts load no variants, so variant stays LEFT_TO_RIGHT and back_and_forth stays
    // false, and their lines are never reversed below.
    if (font_.is_installed()) {
      outline_ = font_.outline_source();
      word_spacing_ = outline_->word_spacing();
      leading_ = outline_->leading();
    } else {
      font_.load_variants();
      variant = options_.variant.value_or(font_.default_variant());
      even = &font_.get_variant(variant);
      odd = even;
      // Odd lines switch to the reversed variant's glyphs only when the font is reversible and
      // reversed_variant finds one; otherwise both pointers share one glyph set.
      back_and_forth = options_.back_and_forth && font_.reversible();
      if (back_and_forth) {
        if (const auto reverse = reversed_variant(variant)) odd = &font_.get_variant(*reverse);
      }
    }
    const std::vector<std::u32string> lines = split(to_u32(text), U'\n');
    line_count_ = lines.size();
    double widest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::u32string line = strip(lines[i]);
      // For a right-to-left font the stripped line is reversed before layout_line, which reverses
      // each word back for glyph lookup. The shaped path instead takes the unreversed line,
      // because shaping and is_right_to_left decide the order.
      if (rtl_) line = reversed(std::move(line));
      host::Element line_group;
      if (outline_) {
        line_group = layout_shaped_line(strip(lines[i]), i);
      } else {
        const FontVariant& glyph_set = (back_and_forth && i % 2 == 1) ? *odd : *even;
        line_group = layout_line(glyph_set, line, i);
      }
      const bool odd_line = back_and_forth && i % 2 == 1;
      // The requested variant decides: "→" text sews its odd lines backwards
      // (with the "←" glyphs), "←" text every other line.
      bool reversed_order = false;
      if (variant == LEFT_TO_RIGHT) reversed_order = odd_line;
      else if (variant == RIGHT_TO_LEFT) reversed_order = !odd_line;
      if (reversed_order) {
        reverse_children(line_group);
        for (host::Element word : marked_children(line_group, "word")) reverse_children(word);
      }
      pen_x_ = 0;
      // The pen drops only after the line is laid out, so the first line sits at y 0 and each
      // later line one leading lower.
      pen_y_ += leading_;

      host::BoundingBox box;
      // A line whose box cannot be computed is still kept for trims and block alignment. It gets
      // no alignment transform and does not count toward the widest line.
      try {
        box = line_group.bounding_box(host::Transform());
      } catch (const std::exception&) {
        lines_.push_back({line_group, i});
        continue;
      }
      // An empty box, such as that of a blank line, removes the group, so trims and alignment
      // never see it.
      if (box.empty()) {
        line_group.remove();
        continue;
      }
      lines_.push_back({line_group, i});
      const double w = box.width();
      widest = std::max(widest, w);
      // Alignment 1 shifts a line left by half its width and 2 by its whole width, so lines centre
      // on or end at x 0. For example, a 120 wide line at alignment 1 gets translate(-60, 0).
      if (options_.text_align == 1) line_group.set("transform", translate_text(-w / 2, 0));
      else if (options_.text_align == 2) line_group.set("transform", translate_text(-w, 0));
    }
    // Alignments 3 and 4 spread every line to the widest width, so they can only run after all
    // lines have been measured in the loop above.
    if (options_.text_align == 3 || options_.text_align == 4) block_align(widest);
    if (font_.auto_satin() && !lines_.empty()) auto_satin();
    set_stroke_styles();
    if (options_.trim_option > 0) add_trims();
    ensure_command_symbols(destination_);
    ensure_marker_symbols(destination_);
    if (options_.color_sort != 0 && font_.sortable()) do_color_sort(font_, destination_, options_.color_sort);
  }

 private:
  struct RenderedLine {
    host::Element group;
    std::size_t index;
  };

  // The glyphs of a word in reading order; null entries are gaps.
  std::vector<const Glyph*> word_glyphs(const FontVariant& glyph_set, const std::u32string& word) const {
    // Case forcing round-trips through UTF-8, so the font's letter case applies before any glyph
    // is looked up.
    std::u32string text = word;
    if (letter_case_ == "upper") text = to_u32(to_upper(to_utf8(word)));
    else if (letter_case_ == "lower") text = to_u32(to_lower(to_utf8(word)));
    std::vector<const Glyph*> glyphs;
    // The binding returned by each lookup is passed into the next one, starting as true at the
    // start of the word.
    bool binding = true;
    for (std::size_t position = 0; position < text.size();) {
      const NextGlyph next = glyph_set.get_next_glyph(text, position, binding);
      binding = next.binding;
      // Advancing by at least one character keeps a zero-length match from looping forever; a
      // two-character match consumes both characters.
      position += std::max<std::size_t>(next.length, 1);
      if (next.glyph != nullptr) glyphs.push_back(next.glyph);
      else if (default_glyph_ == " ") glyphs.push_back(nullptr);
      else glyphs.push_back(glyph_set[default_glyph_]);
    }
    return glyphs;
  }

  // Words split on single spaces. A gap glyph and each word end both advance the pen by the word
  // spacing, and resetting previous at a gap stops kerning across it.
  host::Element layout_line(const FontVariant& glyph_set, const std::u32string& line, std::size_t n) {
    host::Element line_group = destination_.add_child("svg:g");
    line_group.set_label(to_utf8(rtl_ ? reversed(line) : line));
    line_group.set(LETTER_GROUP, "line");
    const std::vector<std::u32string> words = split(line, U' ');
    for (std::size_t i = 0; i < words.size(); ++i) {
      host::Element word_group = line_group.add_child("svg:g");
      word_group.set_label(to_utf8(rtl_ ? reversed(words[i]) : words[i]));
      word_group.set(LETTER_GROUP, "word");
      std::vector<const Glyph*> glyphs;
      if (rtl_) {
        // The stored word is reversed, so lookup runs on the reading-order text, and the glyphs
        // are flipped back so they run left to right.
        glyphs = word_glyphs(glyph_set, reversed(words[i]));
        std::reverse(glyphs.begin(), glyphs.end());
      } else {
        glyphs = word_glyphs(glyph_set, words[i]);
      }
      const Glyph* previous = nullptr;
      for (std::size_t j = 0; j < glyphs.size(); ++j) {
        if (glyphs[j] == nullptr) {
          pen_x_ += word_spacing_;
          previous = nullptr;
          continue;
        }
        place_glyph(word_group, *glyphs[j], previous,
                    std::to_string(n) + "-" + std::to_string(i) + "-" + std::to_string(j));
        previous = glyphs[j];
      }
      pen_x_ += word_spacing_;
    }
    return line_group;
  }

  // A line of an installed font: every word shaped as a whole (kerning,
  // ligatures, contextual forms and marks come from the font); the words of
  // a right-to-left line run from right to left.
  host::Element layout_shaped_line(const std::u32string& line, std::size_t n) {
    // The ids and labels keep each word's reading index i, even when a right-to-left line visits
    // the words from last to first, putting the first word read at the right.
    host::Element line_group = destination_.add_child("svg:g");
    line_group.set_label(to_utf8(line));
    line_group.set(LETTER_GROUP, "line");
    std::vector<std::u32string> words = split(line, U' ');
    std::vector<std::size_t> order(words.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (is_right_to_left(line)) std::reverse(order.begin(), order.end());
    for (std::size_t i : order) {
      host::Element word_group = line_group.add_child("svg:g");
      word_group.set_label(to_utf8(words[i]));
      word_group.set(LETTER_GROUP, "word");
      const OutlineSource::ShapedWord shaped = outline_->shape(words[i]);
      for (std::size_t j = 0; j < shaped.glyphs.size(); ++j) {
        const OutlineSource::PlacedGlyph& placed = shaped.glyphs[j];
        lettering::place_glyph(word_group, *placed.glyph, pen_x_ + placed.x, pen_y_ + placed.y,
                               std::to_string(n) + "-" + std::to_string(i) + "-" + std::to_string(j),
                               [this] { return random_suffix(); });
      }
      // The shaped advance already includes the kerning inside the word; only the word spacing is
      // added between words.
      pen_x_ += shaped.advance + word_spacing_;
    }
    return line_group;
  }

  // Adds a random number from 0 to 9999 to ids, which keeps repeated glyphs and trimmed elements
  // apart.
  std::string random_suffix() { return std::to_string(std::uniform_int_distribution<int>(0, 9999)(random_)); }

  // Before a glyph with a predecessor, the pen moves by its min_x less the pair kerning. The
  // advance is width plus min_x unless the font gives a per-glyph or default horiz-adv-x. For
  // example, with min_x 2, width 10 and no override, the advance is 12 and the pen moves on by 10.
  void place_glyph(host::Element word_group, const Glyph& glyph, const Glyph* previous, const std::string& extension) {
    if (previous != nullptr) pen_x_ += glyph.min_x - font_.kerning(previous->name, glyph.name);
    lettering::place_glyph(word_group, glyph, pen_x_, pen_y_, extension, [this] { return random_suffix(); });
    double advance = glyph.width + glyph.min_x;
    if (const auto a = font_.horiz_adv_x(glyph.name)) advance = *a;
    else if (const auto d = font_.horiz_adv_x_default()) advance = *d;
    pen_x_ += advance - glyph.min_x;
  }

  void block_align(double widest) {
    for (const RenderedLine& line : lines_) {
      host::Element group = line.group;
      std::vector<host::Element> words = marked_children(group, "word");
      // With alignment 4, a line holding one word spreads that word's glyphs instead of its single
      // word.
      if (options_.text_align == 4 && words.size() == 1) group = words.front();
      const std::vector<host::Element> children = group.child_list();
      // A line with fewer than two children has no gap to widen, which also avoids dividing by
      // zero.
      if (children.size() < 2) continue;
      host::BoundingBox box;
      try {
        box = group.bounding_box(host::Transform());
      } catch (const std::exception&) {
        continue;
      }
      if (box.empty()) continue;
      const double gap = (widest - box.width()) / static_cast<double>(children.size() - 1);
      for (std::size_t k = 1; k < children.size(); ++k) {
        children[k].set_transform(host::Transform::translate(static_cast<double>(k) * gap, 0) *
                                  children[k].transform());
      }
    }
  }

  // Gathers every satin column and stroke under the destination. Routing runs only if at least one
  // satin column is among them.
  void auto_satin() {
    std::vector<host::Element> nodes;
    for (host::Element node : destination_.descendants()) {
      if (is_embroiderable(node)) nodes.push_back(node);
    }
    ElementList elements;
    bool has_satin = false;
    for (ElementPtr& element : nodes_to_elements(nodes)) {
      const bool satin = dynamic_cast<SatinColumn*>(element.get()) != nullptr;
      const bool stroke = dynamic_cast<Stroke*>(element.get()) != nullptr;
      if (!satin && !stroke) continue;
      has_satin = has_satin || satin;
      elements.push_back(std::move(element));
    }
    if (has_satin) auto_satin_lettering(elements);
  }

  // Each unfilled path gets a 1px stroke. Any dashed one gets a uniform "3, 1" dash and becomes
  // 0.5px when the font uses auto satin or the id marks an auto-satin run.
  void set_stroke_styles() {
    for (host::Element path : destination_.descendants()) {
      if (!path.is(host::Tag::Path)) continue;
      host::Style style = path.style();
      if (style.get("fill", "") != "none") continue;
      style.set("stroke-width", "1px");
      const std::string dash = style.get("stroke-dasharray", "none");
      if (dash != "none") {
        style.set("stroke-dasharray", "3, 1");
        if (font_.auto_satin() || starts_with(path.get("id", ""), "autosatinrun")) style.set("stroke-width", "0.5px");
      }
      path.set_style(style);
    }
  }

  // Trim option 3 trims after every glyph. Option 2 trims after each word's last glyph except at
  // the very end of the text. Option 1 trims after a line's last glyph only when another line
  // follows.
  void add_trims() {
    const bool sorting = options_.color_sort != 0 && font_.sortable();
    for (const RenderedLine& line : lines_) {
      // Indices count the original lines, so a blank line removed in render still counts as a
      // following line.
      const bool further_line = line.index + 1 < line_count_;
      const std::vector<host::Element> words = marked_children(line.group, "word");
      for (std::size_t w = 0; w < words.size(); ++w) {
        const std::vector<host::Element> glyphs = marked_children(words[w], "glyph");
        for (std::size_t g = 0; g < glyphs.size(); ++g) {
          const bool last_in_word = g + 1 == glyphs.size();
          bool trim = false;
          if (options_.trim_option == 3) trim = true;
          else if (options_.trim_option == 2) trim = last_in_word && (w + 1 < words.size() || further_line);
          else if (options_.trim_option == 1) {
            bool last_in_line = last_in_word;
            // A glyph ends its line if it ends its word and no later word on the line holds
            // glyphs.
            for (std::size_t later = w + 1; later < words.size() && last_in_line; ++later) {
              if (!marked_children(words[later], "glyph").empty()) last_in_line = false;
            }
            trim = last_in_line && further_line;
          }
          if (trim) trim_glyph(glyphs[g], sorting);
        }
      }
    }
  }

  static bool trimmable(host::Element node) {
    return is_embroiderable(node) && !has_marker(node) && !starts_with(node.get("id", ""), "command_connector");
  }

  // Without colour sorting, the loop returns on its first pass, so only the last trimmable node in
  // document order is trimmed. With sorting, the last node of each distinct colour sort index is
  // trimmed.
  void trim_glyph(host::Element glyph, bool sorting) {
    std::vector<host::Element> nodes;
    for (host::Element node : glyph.descendants()) {
      if (trimmable(node)) nodes.push_back(node);
    }
    if (!sorting) {
      for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        trim_element(*it);
        return;
      }
      return;
    }
    std::map<std::string, host::Element> last_by_index;
    // Later nodes overwrite earlier ones under the same index, so each key keeps its last node.
    // Nodes without the attribute all share one fallback key.
    for (host::Element node : nodes) last_by_index[node.get("velunda:color_sort_index", "\x01")] = node;
    for (auto& [index, node] : last_by_index) trim_element(node);
  }

  // Elements whose stroke shape is empty, or that cannot be read as a stroke, get no trim. Others
  // get a fresh random id suffix and then either trim commands or a trim_after attribute.
  void trim_element(host::Element node) {
    try {
      Stroke stroke(node);
      const geos::Geometry& shape = stroke.shape();
      if (shape.is_empty()) return;
      node.set_id(node.get("id", "path") + "_" + random_suffix());
      if (options_.use_trim_symbols) add_commands(node, shape, {"trim"});
      else node.set("velunda:trim_after", "true");
    } catch (const std::exception&) {
      // An element without usable geometry gets no trim.
    }
  }

  Font& font_;
  host::Element destination_;
  RenderOptions options_;
  std::mt19937 random_;
  bool rtl_ = false;
  std::shared_ptr<OutlineSource> outline_;
  double leading_ = 0;
  double word_spacing_ = 20;
  std::string letter_case_;
  std::string default_glyph_;
  double pen_x_ = 0;
  double pen_y_ = 0;
  std::size_t line_count_ = 0;
  std::vector<RenderedLine> lines_;
};

}  // namespace

host::Element Font::render_text(const std::string& text, host::Element destination, const RenderOptions& options) {
  // The namespace is registered before rendering, because the renderer writes velunda attributes.
  register_velunda_namespace();
  TextRenderer renderer(*this, destination, options);
  renderer.render(text);
  return destination;
}

}  // namespace velunda::lettering
