// The batch_lettering command.
#include "extensions/batch_lettering.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "embroidery/embroidery.hpp"
#include "exceptions.hpp"
#include "extensions/output.hpp"
#include "extensions/zip.hpp"
#include "i18n.hpp"
#include "lettering/font.hpp"
#include "lettering/lettering_settings.hpp"
#include "lettering/text_along_path.hpp"
#include "svg/tags.hpp"
#include "svg/transforms.hpp"
// lib/output.hpp; a plain "output.hpp" would name this folder's command header.
#include "../output.hpp"

namespace velunda {

namespace fs = std::filesystem;

namespace {

// Shown in error messages only, pointing to the font list and the file format list.
constexpr const char* FONT_LIBRARY_URL = "https://velunda.org/fonts/";
constexpr const char* FILE_FORMATS_URL = "https://velunda.org/docs/manual/file-formats/";

// Returns the position of value in names, or 0 when it is absent: "glyph" in the trim list gives
// 3, and "sideways" gives 0.
int option_index(const std::string& value, const std::vector<std::string>& names) {
  const auto it = std::find(names.begin(), names.end(), value);
  return it == names.end() ? 0 : static_cast<int>(it - names.begin());
}

// Trims spaces, tabs, carriage returns and newlines at both ends; an all-blank string gives "".
std::string trim_ascii(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  const auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The stream state is checked after close(), so a failed write or flush raises std::runtime_error
// naming the path.
void write_text(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

// Stops the command: the messages are already on the error stream.
[[noreturn]] void fail(const std::vector<std::string>& messages) {
  // Every message goes to the error stream before SystemExit(1) ends the command.
  for (const std::string& message : messages) std::cerr << message << "\n";
  throw SystemExit(1);
}

}  // namespace

std::vector<std::string> batch_texts(const std::string& text, const std::string& separator) {
  // Each backslash followed by n becomes a newline before splitting; a lone backslash stays as it
  // is.
  std::string unescaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      unescaped.push_back('\n');
      ++i;
    } else {
      unescaped.push_back(text[i]);
    }
  }
  // An empty separator splits on newlines. The loop always returns at least one text: "a,b,,c"
  // with "," gives "a", "b", "", "c", and "" gives one empty text.
  const std::string sep = separator.empty() ? "\n" : separator;
  std::vector<std::string> texts;
  std::size_t start = 0;
  while (true) {
    const std::size_t found = unescaped.find(sep, start);
    if (found == std::string::npos) {
      texts.push_back(unescaped.substr(start));
      break;
    }
    texts.push_back(unescaped.substr(start, found - start));
    start = found + sep.size();
  }
  return texts;
}

std::string batch_file_name(std::size_t index, const std::string& text, const std::string& extension) {
  char number[32];
  // The index is zero-padded to three digits; 1000 and above simply use more digits.
  std::snprintf(number, sizeof(number), "%03zu", index);
  std::string letters;
  for (unsigned char c : text) {
    // Only ASCII letters and digits are kept; the bytes of multi-byte characters are dropped.
    if (c < 0x80 && std::isalnum(c)) letters.push_back(static_cast<char>(c));
  }
  std::string suffix = letters.empty() ? "" : ("-" + letters);
  // The cut includes the dash, so at most seven characters remain. Index 4 with "Hello World!" and
  // pes gives "004-HelloWo.pes", and a text with no such characters gives "004.pes".
  if (suffix.size() > 8) suffix.resize(8);
  return std::string(number) + suffix + "." + extension;
}

BatchLettering::BatchLettering() {
  arg_parser.add_string("text", "")
      .label("Text")
      .description("The texts to letter; \\n starts a new line within a text.")
      .page("Text");
  arg_parser.add_string("separator", "")
      .label("Separator")
      .description("Text between two texts; empty: every line is one text.")
      .page("Text");
  arg_parser.add_string("font", "")
      .label("Font")
      .description("Name of the lettering font.")
      .page("Font");
  arg_parser.add_integer("scale", 100)
      .label("Scale")
      .unit("%")
      .range(1, 1000)
      .description("Size of the letters; limited to the scales the font allows.")
      .page("Font");
  // The command reads any other value as the first choice.
  arg_parser.add_string("color-sort", "off")
      .label("Color sort")
      .description("Sort multicolor fonts. Unifies tartan patterns.")
      .choices({{"off", "Off"}, {"all", "Whole text"}, {"line", "Line"}, {"word", "Word"}})
      .open_choices()
      .page("Font");
  arg_parser.add_string("trim", "off")
      .label("Add trims")
      .choices({{"off", "Never"}, {"line", "after each line"}, {"word", "after each word"},
                {"glyph", "after each letter"}})
      .open_choices()
      .page("Font");
  arg_parser.add_boolean("use-command-symbols", false)
      .label("Use command symbols")
      .description("Uses command symbols if enabled. When disabled inserts trim commands as params.")
      .page("Font");
  arg_parser.add_string("text-align", "left")
      .label("Align Text")
      .choices({{"left", "Left"}, {"center", "Center"}, {"right", "Right"}, {"block", "Block (default)"},
                {"letterspacing", "Block (letterspacing)"}})
      .open_choices()
      .page("Font");
  arg_parser.add_string("text-position", "left")
      .label("Text position on the path")
      .description("Used when the document holds a path labelled \"batch lettering\".")
      .choices({{"left", "Left"}, {"center", "Center"}, {"right", "Right"}, {"stretch", "Stretch"}})
      .open_choices()
      .page("Font");
  arg_parser.add_string("file-formats", "")
      .label("File formats")
      .description("File extensions of the files to write, separated by commas (for example: dst,pes).")
      .page("Output");
}

void BatchLettering::run(const std::vector<std::string>& args, std::ostream& out) {
  // The stream is kept so that effect() can write the zip archive to it at the end.
  out_ = &out;
  VelundaExtension::run(args, out);
}

void BatchLettering::effect() {
  skip_output();
  const std::string text = options.string("text");
  const std::string font_name = options.string("font");
  if (text.empty()) fail({_("Please specify a text")});
  if (font_name.empty()) fail({_("Please specify a font")});
  std::unique_ptr<lettering::Font> font = lettering::get_font_by_name(font_name);
  if (!font) {
    fail({_("Please specify a valid font name."),
          _("You can find a list with all font names on our website:") + " " + FONT_LIBRARY_URL});
  }
  const std::string formats_option = options.string("file-formats");
  // A blank option fails here; a list of only unknown formats fails below.
  if (trim_ascii(formats_option).empty()) fail({_("Please specify at least one output file format")});
  std::vector<std::string> formats;
  for (const std::string& part : batch_texts(formats_option, ",")) {
    const std::string extension = lower_ascii(trim_ascii(part));
    // Extensions are lower-cased, and empty parts and repeats are skipped, so "DST, pes,dst" gives
    // dst and pes. Unknown extensions are dropped without a message.
    if (extension.empty() || std::find(formats.begin(), formats.end(), extension) != formats.end()) continue;
    if (extension == "svg" || embroidery::find_format(extension)) formats.push_back(extension);
  }
  if (formats.empty()) {
    fail({_("Please specify at least one file format supported by Velunda"),
          _("You can find a list with all supported file formats our website:") + " " + FILE_FORMATS_URL});
  }

  const double min_percent = font->min_scale() * 100, max_percent = font->max_scale() * 100;
  double percent = static_cast<double>(options.integer("scale"));
  // The requested percent is clamped to the font's range, whichever bound is larger: a font
  // allowing 0.5 to 2.0 turns 300 into 200, so scale is 2.
  percent = std::clamp(percent, std::min(min_percent, max_percent), std::max(min_percent, max_percent));
  const double scale = percent / 100.0;
  if (font->is_installed()) {
    // The small-text warning is checked only for installed fonts and only warns; the command goes
    // on.
    if (const auto warning = lettering::small_text_warning(*font->outline_source(), scale)) {
      std::cerr << *warning << "\n";
    }
  }
  lettering::RenderOptions render;
  render.back_and_forth = true;
  // Unknown option values fall back to the first choice through option_index().
  render.color_sort = option_index(options.string("color-sort"), {"off", "all", "line", "word"});
  render.trim_option = option_index(options.string("trim"), {"off", "line", "word", "glyph"});
  render.use_trim_symbols = options.boolean("use-command-symbols");
  render.text_align = option_index(options.string("text-align"), {"left", "center", "right", "block", "letterspacing"});

  host::Element path;
  // The first descendant labelled "batch lettering" in document order is the path that every text
  // is laid along.
  for (host::Element node : svg().descendants()) {
    if (node.label() == "batch lettering") {
      path = node;
      break;
    }
  }

  TemporaryDirectory directory("velunda-batch-");
  std::vector<fs::path> files;
  const std::vector<std::string> texts = batch_texts(text, options.string("separator"));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Empty texts are skipped but keep their index, so file numbers follow each text's position in
    // the list.
    if (texts[i].empty()) continue;
    check_stop_flag();
    nlohmann::json settings = lettering::default_lettering_settings();
    settings["text"] = texts[i];
    settings["text_align"] = render.text_align;
    settings["back_and_forth"] = true;
    settings["font"] = font->marked_custom_font_id();
    // The settings store the clamped scale as a whole percent.
    settings["scale"] = static_cast<int>(std::lround(scale * 100));
    settings["trim_option"] = render.trim_option;
    settings["use_trim_symbols"] = render.use_trim_symbols;
    settings["color_sort"] = render.color_sort;

    register_velunda_namespace();
    host::Element group = svg().add_child("svg:g");
    group.set_label(_("Velunda Lettering"));
    lettering::write_lettering_settings(group, settings);
    group.set("transform", get_correction_transform(group, true));
    host::Element destination = group.add_child("svg:g");
    destination.set_label(font->name() + " " + _("scale") + " " + std::to_string(std::lround(scale * 100)) + "%");
    // Glyphs are rendered at the font's own size, and the group is scaled afterwards.
    font->render_text(texts[i], destination, render);
    destination.set_transform(host::Transform::scale(scale));

    host::OwnedElement removed_path;
    if (path) {
      // The group is inserted before the path and laid along it; the path is then detached so that
      // it is not stitched with this text.
      path.add_previous(group);
      lettering::TextAlongPath(group, path, options.string("text-position"));
      removed_path = path.detach();
    }

    elements.clear();
    // get_elements() prints no_elements_error() on an empty result; checking get_nodes() first
    // keeps that message away when there are no nodes at all.
    bool stitched = !get_nodes().empty() && get_elements();
    if (stitched) {
      const StitchPlan plan = export_stitch_plan(*this);
      for (const std::string& extension : formats) {
        const fs::path file = directory.path() / batch_file_name(i, texts[i], extension);
        // An svg file holds the whole document as it stands, with this text's group in it.
        if (extension == "svg") write_text(file, document->to_string());
        else write_embroidery_file(file, plan, svg(), {});
        files.push_back(file);
      }
    } else {
      std::cerr << format_text(_("Text %s gives no stitches and is left out."), {std::to_string(i)}) << "\n";
    }
    elements.clear();
    // Re-inserting the path before the group and then removing the group puts the path back where
    // it was, ready for the next text.
    if (removed_path) path = group.add_previous(std::move(removed_path));
    group.remove();
  }
  // Every written file goes into one zip archive, and its bytes are what the command writes to the
  // stored stream.
  const std::string archive = make_zip_archive(files);
  out_->write(archive.data(), static_cast<std::streamsize>(archive.size()));
}

}  // namespace velunda
