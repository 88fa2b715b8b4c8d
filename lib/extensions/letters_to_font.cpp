/*
 * Builds glyph layers from a folder of letter files. effect finds the files matching the
 * file-format pattern, retrying with the pattern lower-cased when nothing matches. It reads each
 * file either as an SVG document or through generate_stitch_plan and wraps the result in a new
 * hidden glyph layer named by letter_file_glyph_name. Finally it shows the last layer made and
 * adds a baseline guide. decode_entities serves the name and matching_files the search.
 */
#include "extensions/letters_to_font.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "commands.hpp"
#include "extensions/input.hpp"
#include "i18n.hpp"
#include "lettering/letter_groups.hpp"
#include "lettering/guides.hpp"
#include "lettering/unicode.hpp"
#include "svg/rendering.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"

namespace velunda {

using lettering::is_embroiderable;

namespace fs = std::filesystem;

namespace {

// Replaces the five named XML entities and numeric references; "&#38;" and "&#x26;" both give "&".
// A numeric reference that does not parse, has no ';', or is 0 or above 0x10FFFF is kept as plain
// text, copied one byte at a time.
std::string decode_entities(const std::string& text) {
  static const std::vector<std::pair<std::string, std::string>> named = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, character] : named) {
        if (text.compare(i, entity.size(), entity) == 0) {
          out += character;
          i += entity.size();
          replaced = true;
          break;
        }
      }
      // i + 2 < size makes sure text[i + 2] exists before it is checked for the hex marker.
      if (!replaced && i + 2 < text.size() && text[i + 1] == '#') {
        const auto semicolon = text.find(';', i);
        if (semicolon != std::string::npos) {
          const bool hex = text[i + 2] == 'x' || text[i + 2] == 'X';
          try {
            const unsigned long code = std::stoul(text.substr(i + (hex ? 3 : 2), semicolon - i - (hex ? 3 : 2)),
                                                  nullptr, hex ? 16 : 10);
            if (code > 0 && code <= 0x10FFFF) {
              out += lettering::to_utf8(static_cast<char32_t>(code));
              i = semicolon + 1;
              replaced = true;
            }
          } catch (const std::exception&) {
          }
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// Searches every subfolder; an error opening or advancing the iterator ends the search with what
// was found so far. fnmatch tests only the file name, case-sensitively, and the result is sorted
// by full path so the layers come out in a stable order.
std::vector<fs::path> matching_files(const fs::path& folder, const std::string& pattern) {
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (error) break;
    std::error_code e;
    if (!it->is_regular_file(e)) continue;
    if (fnmatch(pattern.c_str(), it->path().filename().c_str(), 0) == 0) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::string letter_file_glyph_name(const std::string& file_name) {
  const std::string stem = decode_entities(file_name.substr(0, file_name.find('.')));
  const std::u32string characters = lettering::to_u32(stem);
  // "uni_A.svg" gives "A" and ".dst" gives an empty name; the last whole code point is taken, so a
  // multi-byte letter stays intact.
  return characters.empty() ? "" : lettering::to_utf8(characters.back());
}

LettersToFont::LettersToFont() {
  arg_parser.add_string("font-dir", "").short_name('d').folder()
      .label("Font directory")
      .description("Folder holding the letter files; each file's name ends with the letter it holds.");
  arg_parser.add_string("file-format", "").short_name('f')
      .label("File format")
      .description("File name pattern of the letter files, for example *.DST or *.SVG.");
  // The machine-file reader knows exactly these three ways.
  arg_parser.add_string("import-commands", "params").short_name('c')
      .label("Import commands")
      .description("How trims and stops of machine files are kept.")
      .choices({{"params", "As param"}, {"symbols", "As symbol"}, {"none", "No"}});
}

void LettersToFont::effect() {
  const fs::path folder = options.string("font-dir");
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) {
    std::cerr << _("Font directory not found. Please specify an existing directory.") << "\n";
    return;
  }
  std::string pattern = options.string("file-format");
  std::vector<fs::path> files = matching_files(folder, pattern);
  if (files.empty()) {
    // Because fnmatch is case-sensitive, a pattern like *.DST finds nothing in a folder of .dst
    // files until this lower-cased retry.
    std::transform(pattern.begin(), pattern.end(), pattern.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    files = matching_files(folder, pattern);
  }
  const std::string import_commands = options.string("import-commands");
  const std::string original_pattern = options.string("file-format");
  // The option as given is checked, not the lower-cased pattern: only one ending in upper-case SVG
  // loads letters as SVG, and any other pattern reads them as machine files.
  const bool svg_letters = original_pattern.size() >= 3 &&
                           original_pattern.compare(original_pattern.size() - 3, 3, "SVG") == 0;
  register_velunda_namespace();

  host::Element last_layer;
  for (const fs::path& file : files) {
    host::OwnedElement letter;
    try {
      if (svg_letters) {
        std::unique_ptr<host::Document> source = host::Document::load_file(file);
        letter = document->create_element("svg:g");
        for (host::Element child : source->root().children()) {
          // Only top-level groups and embroiderable elements of the letter file are copied;
          // everything else at its root, such as defs, is left behind.
          if (child.is(host::Tag::Group) || is_embroiderable(child)) letter->append(document->import_element(child));
        }
      } else {
        std::unique_ptr<host::Document> stitches = generate_stitch_plan(file.string(), import_commands);
        // The stitch plan's own layer is preferred, else the first layer among the root's
        // children; a file with neither is skipped without a message.
        host::Element layer = stitches->get_element_by_id(STITCH_PLAN_LAYER_ID);
        for (host::Element child : stitches->root().children()) {
          if (!layer && child.is_layer()) layer = child;
        }
        if (!layer) continue;
        letter = document->import_element(layer);
        // Removing groupmode and id keeps the imported group from being a nested layer and from
        // bringing an id over from the stitch-plan document.
        letter->remove_attribute(INKSCAPE_GROUPMODE);
        letter->remove_attribute("id");
      }
    } catch (const std::exception& e) {
      std::cerr << format_text(_("The letter file %s cannot be read: %s"), {file.string(), e.what()}) << "\n";
      continue;
    }
    const std::string name = file.filename().string();
    letter->set_label(name);

    // Each layer is inserted at the front, so the document holds the layers in reverse file order;
    // the transform is set after insertion, once the layer has its place.
    host::Element glyph_layer = svg().insert(0, document->create_element("svg:g"));
    glyph_layer.set_label("GlyphLayer-" + letter_file_glyph_name(name));
    glyph_layer.set(INKSCAPE_GROUPMODE, "layer");
    glyph_layer.set_id(document->unique_id("GlyphLayer"));
    glyph_layer.set("transform", get_correction_transform(glyph_layer, true));
    // With import-commands set to none only the paths move into the layer, each inserted at the
    // front so their order is reversed, and the letter group itself is dropped.
    if (import_commands == "none") {
      std::vector<host::Element> paths;
      for (host::Element node : letter->descendants()) {
        if (node.is(host::Tag::Path)) paths.push_back(node);
      }
      for (host::Element path : paths) glyph_layer.insert(0, path);
    } else {
      glyph_layer.append(std::move(letter));
    }
    // Every layer starts hidden; after the loop only the last one made is shown again.
    glyph_layer.set("style", "display:none");
    last_layer = glyph_layer;
  }
  // If no file produced a layer, neither the symbol nor the guide is added.
  if (!last_layer) return;
  last_layer.remove_attribute("style");
  if (import_commands == "symbols") ensure_symbol(svg(), "trim");
  lettering::add_horizontal_guide(svg(), "baseline", 0);
}

}  // namespace velunda
