/*
 * Splits the selected strokes into cutwork pieces, one set per needle, by the direction of their
 * segments. The constructor declares an option page per entry of the needle table: a start angle,
 * an end angle and a colour. effect checks every needle's angles and colour before touching the
 * document, hands each stroke path with the needle list to cutwork_pieces, and turns every piece
 * into a new path carrying its needle number. The pieces go into a new group placed where the last
 * stroke sits. They are sorted into one subgroup per needle when that option is set, and the
 * source strokes are removed unless they are to be kept.
 */
#include "extensions/cutwork_segmentation.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <map>

#include "elements/stroke.hpp"
#include "host/color.hpp"
#include "host/errors.hpp"
#include "i18n.hpp"
#include "svg/document.hpp"
#include "svg/new_element.hpp"
#include "svg/path_data.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"

namespace velunda {

namespace {

// Defaults of one needle's page; the letter prefixes its three option names, as in a_start, a_end
// and a_color.
struct NeedleOption {
  const char* letter;
  int start;
  int end;
  const char* color;
};

// The order of this table gives the needle numbers: entry i is needle i + 1 both on the dialog
// pages and in the list passed to cutwork_pieces.
constexpr NeedleOption NEEDLE_OPTIONS[] = {
    {"a", 112, 157, "#990000"},
    {"b", 158, 23, "#E5A50A"},
    {"c", 22, 68, "#009900"},
    {"d", 67, 113, "#000099"},
};

}  // namespace

CutworkSegmentation::CutworkSegmentation() {
  // Counts pages so the titles Needle 1 to Needle 4 match the numbers effect gives by table index.
  int number = 1;
  for (const NeedleOption& needle : NEEDLE_OPTIONS) {
    const std::string letter = needle.letter;
    const std::string page = "Needle " + std::to_string(number++);
    arg_parser.add_integer(letter + "_start", needle.start)
        .label("Start angle")
        .unit("°")
        .range(0, 180)
        .description("Directions from this angle on are cut by this needle; equal start and end angles switch it off.")
        .page(page);
    arg_parser.add_integer(letter + "_end", needle.end).label("End angle").unit("°").range(0, 180).page(page);
    arg_parser.add_string(letter + "_color", needle.color)
        .label("Color")
        .description("Color of this needle's pieces, for example #990000.")
        .page(page);
  }
  arg_parser.add_boolean("sort_by_color", true).short_name('s')
      .label("Sort elements by color")
      .description("Group the pieces by needle.")
      .page("Options");
  arg_parser.add_boolean("keep_original", false).short_name('k')
      .label("Keep original")
      .description("Leave the selected strokes in the document.")
      .page("Options");
}

// Whitespace is removed first, including whitespace between digits, so "12 34" is read as 1234.
std::string CutworkSegmentation::needle_color(const std::string& option) {
  std::string text = option;
  text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); }), text.end());
  host::Color color;
  // Text made only of digits is an RGBA integer. For example 0x990000FF is 2566914303: the shifts
  // by 24, 16 and 8 with the uint8_t casts keep the bytes 0x99, 0x00 and 0x00, and the alpha byte
  // is dropped.
  if (!text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    // Inkscape's colour fields pass 0xRRGGBBAA as a decimal number.
    unsigned long long rgba = 0;
    try {
      // stoull throws when the number does not fit an unsigned long long; that becomes the same
      // ValueError as any other bad colour.
      rgba = std::stoull(text);
    } catch (const std::exception&) {
      throw host::ValueError("not a colour: " + option);
    }
    // Values beyond 32 bits would lose their top bytes in the casts, so they are refused.
    if (rgba > 0xFFFFFFFFull) throw host::ValueError("not a colour: " + option);
    color = host::Color(static_cast<std::uint8_t>(rgba >> 24), static_cast<std::uint8_t>(rgba >> 16),
                        static_cast<std::uint8_t>(rgba >> 8));
  } else {
    color = host::Color::parse(text);
    // Only colours with RGB components can be written as "#RRGGBB".
    if (!color.is_rgb()) throw host::ValueError("not a colour: " + option);
  }
  // Seven characters plus the terminator. Each component up to 255 takes exactly two upper-case
  // hex digits, so "#990000" fills the buffer without truncation.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", color.red, color.green, color.blue);
  return hex;
}

void CutworkSegmentation::effect() {
  if (document->selection().empty()) {
    std::cerr << _("Please select one or more stroke elements.") << "\n";
    return;
  }
  // Nothing is done when get_elements reports failure.
  if (!get_elements()) return;

  std::vector<CutworkNeedle> needles;
  std::map<int, std::string> colors;
  // The angles are checked again here, and any bad needle stops the run before the document
  // changes.
  for (std::size_t i = 0; i < std::size(NEEDLE_OPTIONS); ++i) {
    const std::string letter = NEEDLE_OPTIONS[i].letter;
    const int number = static_cast<int>(i) + 1;
    const auto start = options.integer(letter + "_start");
    const auto end = options.integer(letter + "_end");
    if (start < 0 || start > 180 || end < 0 || end > 180) {
      std::cerr << format_text(_("The angles of needle %s must lie between 0 and 180 degrees."),
                               {std::to_string(number)})
                << "\n";
      return;
    }
    try {
      // Colours are kept by needle number and looked up for each piece when its style is written.
      colors[number] = needle_color(options.string(letter + "_color"));
    } catch (const host::ValueError&) {
      std::cerr << format_text(_("The colour of needle %s is not a colour: %s"),
                               {std::to_string(number), options.string(letter + "_color")})
                << "\n";
      return;
    }
    needles.push_back({number, static_cast<int>(start), static_cast<int>(end)});
  }

  // Only Stroke elements are cut; the other selected elements are passed over and stay as they
  // are.
  std::vector<const Stroke*> strokes;
  for (const auto& element : elements) {
    if (const auto* stroke = dynamic_cast<const Stroke*>(element.get())) strokes.push_back(stroke);
  }
  if (strokes.empty()) {
    std::cerr << _("Please select at least one element with a stroke color.") << "\n";
    return;
  }
  // Every piece goes beside the last stroke, whatever group its source sat
  // in: the paths are in document coordinates, so one correction for that
  // place puts each piece exactly over its source.
  const std::string transform = get_correction_transform(strokes.back()->node);

  // Each new node is paired with its needle number and is owned here until it is appended to a
  // group.
  std::vector<std::pair<int, host::OwnedElement>> pieces;
  std::vector<host::Element> processed;
  for (const Stroke* stroke : strokes) {
    host::Element source = stroke->node;
    // A stroke is recorded even when it yields no pieces, so it is removed with the others.
    processed.push_back(source);
    for (const auto& path : stroke->paths()) {
      for (CutworkPiece& piece : cutwork_pieces(path, needles)) {
        host::OwnedElement node = new_element(*document, SVG_PATH_TAG);
        // Each piece keeps the source's style except its stroke width and colour.
        host::Style style = source.style();
        style.set("stroke-width", "1");
        style.set("stroke", colors[piece.needle]);
        node->set("style", style.to_string());
        if (!transform.empty()) node->set("transform", transform);
        node->set("velunda:ties", "3");
        node->set("velunda:running_stitch_length_mm", "1");
        node->set("velunda:cutwork_needle", std::to_string(piece.needle));
        // false writes an open path for the piece's polyline.
        node->set("d", polylines_to_path_data({piece.points}, false));
        pieces.emplace_back(piece.needle, std::move(node));
      }
    }
  }

  // processed cannot be empty here, since strokes was checked to be non-empty.
  host::Element last = processed.back();
  host::OwnedElement owned_group = document->create_element(SVG_GROUP_TAG);
  owned_group->set(INKSCAPE_LABEL, _("Cutwork Group"));
  owned_group->set_id(generate_unique_id(last, "__velunda_cutwork_group__"));
  // The group is inserted at the last stroke's index in its parent. The strokes are removed only
  // afterwards, so that index is still valid.
  host::Element group = last.parent().insert(last.index(), std::move(owned_group));
  if (options.boolean("sort_by_color")) {
    // The stable sort groups the pieces by needle number and keeps their creation order within
    // each needle.
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    host::Element needle_group;
    int current = 0;
    for (auto& [needle, node] : pieces) {
      // The pieces are sorted, so each needle that has pieces gets exactly one subgroup. A needle
      // without pieces gets none. The null check starts the first subgroup whatever current holds.
      if (!needle_group || needle != current) {
        current = needle;
        needle_group = group.add_child(SVG_GROUP_TAG);
        needle_group.set(INKSCAPE_LABEL, format_text(_("Needle #%s"), {std::to_string(needle)}));
        needle_group.set_id(generate_unique_id(group, "__velunda_cutwork_needle_group__"));
      }
      needle_group.append(std::move(node));
    }
  } else {
    // Without sorting, the pieces stay in the order they were made, stroke by stroke and path by
    // path.
    for (auto& [needle, node] : pieces) group.append(std::move(node));
  }
  if (!options.boolean("keep_original")) {
    for (host::Element node : processed) node.remove();
  }
}

}  // namespace velunda
