// The zip command and the archive it writes with libzip.
#include "extensions/zip.hpp"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "elements/stitch_budget.hpp"
#include "exceptions.hpp"
#include "extensions/output.hpp"
#include "extensions/utils/left_out_objects.hpp"
#include "extensions/png_simple.hpp"
#include "extensions/thread_list.hpp"
#include "host/numbers.hpp"
#include "i18n.hpp"
#include "svg/rendering.hpp"
#include "svg/units.hpp"
// lib/output.hpp; a plain "output.hpp" would name this folder's command header.
#include "../output.hpp"
#include "utils/file_name.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace fs = std::filesystem;

namespace {

// Categories of library formats offered in the archive; zip_formats keeps only writable formats
// whose category is one of these.
constexpr std::array<std::string_view, 5> ZIP_CATEGORIES = {"embroidery", "color", "image", "stitch", "quilting"};

// An archive being written; discarded unless it was closed successfully.
struct ZipDiscard {
  // zip_discard drops an open archive without writing it, so an exception before zip_close leaves
  // no half-written archive behind.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

std::string zip_error_text(zip_t* archive) { return zip_strerror(archive); }

// The stream is closed before it is checked, so a failure to flush the last bytes is also reported
// as std::runtime_error.
void write_text_file(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// The document's base name is reduced first and passed along, so the result falls back to it when
// no custom name is given.
std::string archive_base_name(const std::string& custom, const std::string& document_base) {
  // Both separators count: an archive made here is unpacked on Windows too,
  // where a backslash in an entry name makes folders.
  return plain_file_name(custom, plain_file_name(document_base));
}

std::vector<embroidery::FormatInfo> zip_formats() {
  std::vector<embroidery::FormatInfo> formats;
  for (const embroidery::FormatInfo& format : embroidery::supported_formats()) {
    const bool category = std::find(ZIP_CATEGORIES.begin(), ZIP_CATEGORIES.end(), format.category) !=
                          ZIP_CATEGORIES.end();
    if (format.writer && category) formats.push_back(format);
  }
  return formats;
}

std::string make_zip_archive(const std::vector<fs::path>& files) {
  if (files.empty()) {
    // libzip writes no file for an archive without entries; an empty ZIP
    // archive is its end-of-central-directory record alone.
    std::string empty(22, '\0');
    // The 22 bytes are the record's signature "PK\5\6" followed by 18 zero bytes: no disks, no
    // entries, no directory and no comment.
    empty[0] = 'P';
    empty[1] = 'K';
    empty[2] = '\x05';
    empty[3] = '\x06';
    return empty;
  }
  // libzip writes to a file, so the archive is built in a temporary folder and its bytes are read
  // back at the end.
  TemporaryDirectory directory("velunda-zip-");
  const fs::path archive_path = directory.path() / "archive.zip";
  int error = 0;
  // ZIP_TRUNCATE replaces any existing file; on failure only the error code is set, and it is
  // turned into text through a zip_error_t.
  ZipArchive archive(zip_open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (!archive) {
    zip_error_t zip_error;
    zip_error_init_with_code(&zip_error, error);
    std::string text = zip_error_strerror(&zip_error);
    zip_error_fini(&zip_error);
    throw std::runtime_error("cannot create the ZIP archive: " + text);
  }
  for (const fs::path& file : files) {
    // Start 0 and length -1 take the whole file; a null source leaves the open archive to the
    // deleter.
    zip_source_t* source = zip_source_file(archive.get(), file.c_str(), 0, -1);
    if (source == nullptr) throw std::runtime_error("cannot add " + file.string() + ": " + zip_error_text(archive.get()));
    const std::string name = file.filename().string();
    // Entries are named by file name alone, as UTF-8; with ZIP_FL_OVERWRITE, a later file of the
    // same name replaces the earlier entry. On failure the source still belongs to the caller and
    // is freed here.
    if (zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(source);
      throw std::runtime_error("cannot add " + file.string() + ": " + zip_error_text(archive.get()));
    }
  }
  // zip_close writes the archive; if it fails, the handle stays with the deleter.
  if (zip_close(archive.get()) != 0) {
    throw std::runtime_error("cannot write the ZIP archive: " + zip_error_text(archive.get()));
  }
  archive.release();  // zip_close freed it
  // The bytes are read while the temporary folder still exists.
  return read_file_bytes(archive_path);
}

Zip::Zip() {
  arg_parser.add_string("custom-file-name", "")
      .label("Custom file name")
      .description("Name of the files inside the archive, without extension; empty: the document's name.");
  // The save dialog is short: the many formats go on notebook pages.
  for (const embroidery::FormatInfo& format : zip_formats()) {
    // Each option is named "format-" plus the extension, the same key effect reads back for the
    // same formats.
    arg_parser.add_boolean("format-" + format.extension)
        .label(format.description + " (." + format.extension + ")")
        .page(format.category == "embroidery" ? "Embroidery formats" : "Other files");
  }
  arg_parser.add_boolean("format-svg").label("SVG document (.svg)").page("Other files");
  arg_parser.add_boolean("format-threadlist")
      .label("Thread list (.txt)")
      .page("Other files")
      .description("The design's threads as a text list.");
  arg_parser.add_boolean("format-png-realistic")
      .label("Realistic PNG image (.png)")
      .page("Images")
      .description("The stitches drawn as lit thread.");
  arg_parser.add_integer("dpi-realistic", 300)
      .label("Realistic image resolution")
      .unit("dpi")
      .range(1, MAX_PNG_DPI)
      .page("Images");
  arg_parser.add_boolean("format-png-simple")
      .label("Simple PNG image (.png)")
      .page("Images")
      .description("The stitches drawn as plain lines.");
  arg_parser.add_decimal("png-simple-line-width", 0.3)
      .label("Simple image line width")
      .unit("mm")
      .range(0.01, 10)
      .precision(2)
      .page("Images");
  arg_parser.add_integer("dpi-simple", 300)
      .label("Simple image resolution")
      .unit("dpi")
      .range(1, MAX_PNG_DPI)
      .page("Images");
  arg_parser.add_integer("x-repeats", 1)
      .label("Repeats across")
      .range(1, 100)
      .page("Repeat")
      .description("Copies of the design side by side; each copy is sewn after the one before with a trim between.");
  arg_parser.add_integer("y-repeats", 1).label("Repeats down").range(1, 100).page("Repeat")
      .description("Copies of the design one below the other.");
  arg_parser.add_decimal("x-spacing", 100)
      .label("Horizontal spacing")
      .unit("mm")
      .range(-10000, 10000)
      .precision(1)
      .page("Repeat")
      .description("Distance between the left edges of copies side by side.");
  arg_parser.add_decimal("y-spacing", 100)
      .label("Vertical spacing")
      .unit("mm")
      .range(-10000, 10000)
      .precision(1)
      .page("Repeat")
      .description("Distance between the top edges of copies one below the other.");
}

fs::path Zip::write_png(const StitchPlan& plan, const fs::path& file, bool realistic, double line_width,
                        long long dpi) {
  // The dpi is checked here as well because it is narrowed from long long to int for generate_png;
  // anything outside 1 to MAX_PNG_DPI gives UsageError.
  if (dpi <= 0 || dpi > MAX_PNG_DPI) throw UsageError(_("The resolution (--dpi) must be a positive number."));
  host::Element layer = render_stitch_plan(svg(), plan, realistic, false, false, line_width);
  TemporaryDirectory directory("velunda-zip-");
  const fs::path svg_file = directory.path() / "temp.svg";
  // Saving comes after render_stitch_plan, so the saved file includes the rendered layer.
  document->save(svg_file);
  // The archive's file name may hold any character the user chose; the
  // editor writes to a plain name and the image is moved into place.
  const fs::path image = directory.path() / "image.png";
  generate_png(svg(), layer, svg_file, image, static_cast<int>(dpi));
  fs::rename(image, file);
  return file;
}

void Zip::run(const std::vector<std::string>& args, std::ostream& out) {
  // The stream is kept for effect, which writes the archive bytes to it.
  out_ = &out;
  VelundaExtension::run(args, out);
}

void Zip::effect() {
  // The output is the machine file: with nothing to stitch, Inkscape (or
  // a script) must not save the SVG document under the file's name.
  report_left_out_objects(get_nodes(true));
  if (!get_elements()) throw SystemExit(1);
  StitchPlan plan = export_stitch_plan(*this);
  if (plan.num_stitches() == 0) {
    std::cerr << _("None of the objects gives any stitches: there is nothing to write.") << "\n";
    throw SystemExit(1);
  }

  const long long x_repeats = options.integer("x-repeats");
  const long long y_repeats = options.integer("y-repeats");
  // Checked here as well, although the options declare the range 1 to 100.
  if (x_repeats < 1 || y_repeats < 1) throw UsageError(_("The number of repeats must be at least 1."));
  // Before any copy is made: the copies share the design's budget.
  check_copies_budget(plan.num_stitches(), static_cast<double>(x_repeats) * static_cast<double>(y_repeats),
                      "--x-repeats / --y-repeats");
  // With one copy each way, the plan is left as it is.
  if (x_repeats != 1 || y_repeats != 1) {
    // The spacing is given in mm and converted to pixels by PIXELS_PER_MM.
    const double x_spacing = options.decimal("x-spacing") * PIXELS_PER_MM;
    const double y_spacing = options.decimal("y-spacing") * PIXELS_PER_MM;
    std::vector<Point> offsets;
    // Copies go down each column before the next column: with 2 across, 2 down and 100 mm spacing,
    // the offsets are (0,0), (0,100 mm), (100 mm,0) and (100 mm,100 mm), in that order.
    for (long long i = 0; i < x_repeats; ++i) {
      for (long long j = 0; j < y_repeats; ++j) {
        offsets.push_back({static_cast<double>(i) * x_spacing, static_cast<double>(j) * y_spacing});
      }
    }
    plan = plan.make_offsets(offsets);
  }

  const std::string base = archive_base_name(options.string("custom-file-name"), get_base_file_name());
  TemporaryDirectory directory("velunda-zip-");
  std::vector<fs::path> files;
  for (const embroidery::FormatInfo& format : zip_formats()) {
    if (!options.boolean("format-" + format.extension)) continue;
    // The embroidery files share the base name and differ only by extension.
    fs::path file = directory.path() / (base + "." + format.extension);
    // Each format is written from the same, possibly repeated, plan with an empty options
    // argument.
    write_embroidery_file(file, plan, svg(), {});
    files.push_back(std::move(file));
  }
  if (options.boolean("format-svg")) {
    fs::path file = directory.path() / (base + ".svg");
    write_text_file(file, document->to_string());
    files.push_back(std::move(file));
  }
  if (options.boolean("format-threadlist")) {
    // The thread list's name holds the translated word "threadlist", so it differs by language.
    fs::path file = directory.path() / (base + "_" + _("threadlist") + ".txt");
    write_text_file(file, get_threadlist(plan, base));
    files.push_back(std::move(file));
  }
  if (options.boolean("format-png-realistic")) {
    // The realistic image uses a fixed line width of 0.4.
    files.push_back(write_png(plan, directory.path() / (base + "_realistic.png"), true, 0.4,
                              options.integer("dpi-realistic")));
  }
  if (options.boolean("format-png-simple")) {
    // The width in mm is written as text with an mm unit so that convert_length can read it.
    const double line_width =
        convert_length(host::format_number(options.decimal("png-simple-line-width")) + "mm");
    files.push_back(write_png(plan, directory.path() / (base + "_simple.png"), false, line_width,
                              options.integer("dpi-simple")));
  }
  // An archive without entries would be saved under the user's file name
  // as if the export had worked.
  if (files.empty()) throw UsageError(_("No embroidery file formats selected."));

  // The archive goes to the stream kept by run, and then skip_output is called, since the archive
  // is the command's whole output.
  const std::string archive = make_zip_archive(files);
  out_->write(archive.data(), static_cast<std::streamsize>(archive.size()));
  skip_output();
}

}  // namespace velunda
