// The input command: a machine file read into a stitch plan and drawn into
// a new SVG document.
#include "extensions/input.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <ostream>

#include "embroidery/embroidery.hpp"
#include "exceptions.hpp"
#include "host/numbers.hpp"
#include "i18n.hpp"
#include "metadata.hpp"
#include "svg/rendering.hpp"
#include "svg/tags.hpp"
#include "update.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void append_utf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The drawing is the machine's stitches, each one meant, and is stitched
// again as it is drawn: a second penetration in the same hole (a tie-in,
// also right after a trim) must not be taken for a duplicate, so the paths
// get a negative minimum stitch length, which keeps every stitch. A run of
// one stitch is drawn as a line from that stitch to itself and keeps the
// ordinary minimum, which makes it one stitch again; a run of two stitches
// in one hole is drawn the same way, so the runs are told apart by the
// plan, not by the drawing. The paths carry the threads' own colours, also
// those too light to be seen well on white.
void keep_every_stitch(host::Element layer, const StitchPlan& plan) {
  std::vector<host::Element> groups = layer.child_list();
  for (std::size_t i = 0; i < groups.size() && i < plan.color_blocks.size(); ++i) {
    const ThreadColor color = plan.color_blocks[i].color.value_or(ThreadColor());
    const std::string drawn = "stroke: " + color.visible_on_white().to_hex_str() + ";";
    const std::string exact = "stroke: " + color.to_hex_str() + ";";
    const std::vector<std::vector<Point>> runs = color_block_to_point_lists(plan.color_blocks[i], true);
    std::size_t run = 0;
    for (host::Element path : groups[i].child_list()) {
      if (!path.is(host::Tag::Path)) continue;
      std::string style = path.get("style", "");
      if (std::size_t at = style.find(drawn); at != std::string::npos && drawn != exact) {
        path.set("style", style.replace(at, drawn.size(), exact));
      }
      const bool one_stitch = run < runs.size() && runs[run].size() == 1;
      ++run;
      if (!one_stitch) path.set(VELUNDA_ATTRIBS.at("min_stitch_length_mm"), "-1");
    }
  }
}

// A page around the design, at least this big (in user units) either way:
// a design of one straight row would otherwise get a page of no height,
// which nothing can draw.
constexpr double MINIMUM_PAGE = 10 * PIXELS_PER_MM;

}  // namespace

std::string replace_character_references(std::string_view xml) {
  std::string out;
  out.reserve(xml.size());
  std::size_t i = 0;
  while (i < xml.size()) {
    if (xml.compare(i, 2, "&#") != 0) {
      out += xml[i++];
      continue;
    }
    const bool hex = i + 2 < xml.size() && (xml[i + 2] == 'x' || xml[i + 2] == 'X');
    std::size_t j = i + (hex ? 3 : 2);
    unsigned long code = 0;
    bool digits = false;
    while (j < xml.size() && (hex ? std::isxdigit(static_cast<unsigned char>(xml[j]))
                                  : std::isdigit(static_cast<unsigned char>(xml[j])))) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(xml[j])));
      code = code * (hex ? 16 : 10) + static_cast<unsigned long>(c <= '9' ? c - '0' : c - 'a' + 10);
      digits = true;
      if (code > 0x10FFFF) break;
      ++j;
    }
    const bool markup = code == '&' || code == '<' || code == '>' || code == '"' || code == '\'';
    const bool valid = digits && j < xml.size() && xml[j] == ';' && code <= 0x10FFFF && code != 0 &&
                       !(code >= 0xD800 && code <= 0xDFFF);
    if (!valid || markup) {
      out += xml[i++];
      continue;
    }
    append_utf8(out, code);
    i = j + 1;
  }
  return out;
}

StitchPlan pattern_to_stitch_plan(const embroidery::Pattern& pattern, std::string_view import_commands) {
  using embroidery::Command;
  constexpr double scale = PIXELS_PER_MM / 10.0;
  const bool split_only = import_commands == "none";
  StitchPlan plan;
  for (const embroidery::ColorBlock& block : pattern.color_blocks()) {
    const ThreadColor color(block.thread);
    ColorBlock* current = &plan.new_color_block(color);
    for (const embroidery::Stitch& record : block.stitches) {
      if (record.command == Command::STITCH) current->add_stitch(Point{record.x * scale, record.y * scale});
      if (current->empty()) continue;
      if (record.command == Command::TRIM) {
        // Files cut more than once in a row (several trim records before a
        // move); a second trim would be drawn as a stitch of its own.
        if (current->last_stitch()->trim) continue;
        if (split_only) {
          current = &plan.new_color_block(color);
        } else {
          current->add_stitch(StitchOptions{.trim = true});
        }
      } else if (record.command == Command::STOP) {
        if (!split_only) current->add_stitch(StitchOptions{.stop = true});
        current = &plan.new_color_block(color);
      }
    }
  }
  plan.delete_empty_color_blocks();
  if (ColorBlock* last = plan.last_color_block(); last && last->last_stitch() && last->last_stitch()->stop) {
    last->stitches.pop_back();
  }
  return plan;
}

std::unique_ptr<host::Document> generate_stitch_plan(const std::string& embroidery_file,
                                                     std::string_view import_commands) {
  std::error_code ec;
  if (!fs::is_regular_file(embroidery_file, ec)) {
    std::cerr << format_text(_("File does not exist and cannot be opened. Please correct the file path and try "
                               "again.\r%s"),
                             {embroidery_file})
              << "\n";
    throw SystemExit(1);
  }
  embroidery::Pattern pattern;
  try {
    pattern = embroidery::read(embroidery_file);
  } catch (const embroidery::EmbroideryError& e) {
    throw UsageError(format_text(_("Cannot read the embroidery file %s: %s"), {embroidery_file, e.what()}));
  }
  const StitchPlan plan = pattern_to_stitch_plan(pattern, import_commands);
  // Headerless formats read an empty or truncated file as a design without
  // records; a blank page would hide that nothing was found.
  if (plan.num_stitches() == 0) {
    throw UsageError(format_text(_("The embroidery file %s holds no stitches."), {embroidery_file}));
  }

  // The page is the design's bounding box. For a design centred on its
  // origin (most machine files) that puts the origin in the page centre;
  // formats whose origin is a corner of the design (PES, PEC) or wherever
  // the machine started would otherwise leave the design in one corner of
  // a page four times its size, or off it.
  auto [min_x, min_y, max_x, max_y] = plan.bounding_box();
  const double grow_x = std::max(0.0, MINIMUM_PAGE - (max_x - min_x)) / 2;
  const double grow_y = std::max(0.0, MINIMUM_PAGE - (max_y - min_y)) / 2;
  min_x -= grow_x;
  max_x += grow_x;
  min_y -= grow_y;
  max_y += grow_y;
  const std::string width = host::format_number(max_x - min_x);
  const std::string height = host::format_number(max_y - min_y);
  std::unique_ptr<host::Document> document = host::Document::create();
  host::Element svg = document->root();
  svg.set("width", width);
  svg.set("height", height);
  svg.set("viewBox", "0 0 " + width + " " + height);

  host::Element layer = render_stitch_plan(svg, plan, false, import_commands == "symbols");
  keep_every_stitch(layer, plan);
  // The serialiser escapes the name; it is not escaped here a second time.
  layer.set(INKSCAPE_LABEL, fs::path(embroidery_file).filename().string());
  layer.remove_attribute("id");
  layer.set("transform",
            "translate(" + host::format_number(0.0 - min_x) + ", " + host::format_number(0.0 - min_y) +
                ")");
  return document;
}

void Input::run(const std::vector<std::string>& args, std::ostream& out) {
  if (args.empty()) throw UsageError(_("Please name the embroidery file to open."));
  const std::string& path = args.front();
  const std::string lowered = lower(path);
  if (lowered.ends_with("edr") || lowered.ends_with("col") || lowered.ends_with("inf")) {
    std::cerr << _("Velunda cannot import color formats directly. But you can open the embroidery file and apply "
                   "the color with Extensions > Velunda > Thread Color Management > Apply Threadlist")
              << "\n";
    return;
  }
  register_velunda_namespace();
  std::unique_ptr<host::Document> document = generate_stitch_plan(path);
  VelundaMetadata(document->root()).set("velunda_svg_version", VELUNDA_SVG_VERSION);
  std::string text = document->to_string();
#ifndef _WIN32
  text = replace_character_references(text);
#endif
  out << text;
}

}  // namespace velunda
