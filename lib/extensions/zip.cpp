// The zip command and the archive it writes with libzip.
#include "extensions/zip.hpp"

#include <zip.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "elements/stitch_budget.hpp"
#include "exceptions.hpp"
#include "extensions/output.hpp"
#include "extensions/png_simple.hpp"
#include "host/numbers.hpp"
#include "i18n.hpp"
#include "svg/rendering.hpp"
#include "svg/units.hpp"
// lib/output.hpp; a plain "output.hpp" would name this folder's command header.
#include "../output.hpp"
#include "utils/units.hpp"

namespace velunda {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 5> ZIP_CATEGORIES = {"embroidery", "color", "image", "stitch", "quilting"};

// An archive being written; discarded unless it was closed successfully.
struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

std::string zip_error_text(zip_t* archive) { return zip_strerror(archive); }

void write_text_file(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

// The base name of the files in the archive: the custom name when given,
// reduced to a plain file name so that nothing is written outside the
// archive's directory.
std::string archive_base_name(const std::string& custom, const std::string& document_base) {
  const std::string name = fs::path(custom).filename().string();
  if (name.empty() || name == "." || name == "..") return document_base;
  return name;
}

}  // namespace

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
    empty[0] = 'P';
    empty[1] = 'K';
    empty[2] = '\x05';
    empty[3] = '\x06';
    return empty;
  }
  TemporaryDirectory directory("velunda-zip-");
  const fs::path archive_path = directory.path() / "archive.zip";
  int error = 0;
  ZipArchive archive(zip_open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (!archive) {
    zip_error_t zip_error;
    zip_error_init_with_code(&zip_error, error);
    std::string text = zip_error_strerror(&zip_error);
    zip_error_fini(&zip_error);
    throw std::runtime_error("cannot create the ZIP archive: " + text);
  }
  for (const fs::path& file : files) {
    zip_source_t* source = zip_source_file(archive.get(), file.c_str(), 0, -1);
    if (source == nullptr) throw std::runtime_error("cannot add " + file.string() + ": " + zip_error_text(archive.get()));
    const std::string name = file.filename().string();
    if (zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(source);
      throw std::runtime_error("cannot add " + file.string() + ": " + zip_error_text(archive.get()));
    }
  }
  if (zip_close(archive.get()) != 0) {
    throw std::runtime_error("cannot write the ZIP archive: " + zip_error_text(archive.get()));
  }
  archive.release();  // zip_close freed it
  return read_file_bytes(archive_path);
}

Zip::Zip() {
  arg_parser.add_string("custom-file-name", "");
  for (const embroidery::FormatInfo& format : zip_formats()) arg_parser.add_boolean("format-" + format.extension);
  arg_parser.add_boolean("format-svg");
  arg_parser.add_boolean("format-threadlist");
  arg_parser.add_boolean("format-png-realistic");
  arg_parser.add_integer("dpi-realistic", 300);
  arg_parser.add_boolean("format-png-simple");
  arg_parser.add_decimal("png-simple-line-width", 0.3);
  arg_parser.add_integer("dpi-simple", 300);
  arg_parser.add_integer("x-repeats", 1);
  arg_parser.add_integer("y-repeats", 1);
  arg_parser.add_decimal("x-spacing", 100);
  arg_parser.add_decimal("y-spacing", 100);
}

fs::path Zip::write_png(const StitchPlan& plan, const fs::path& file, bool realistic, double line_width,
                        long long dpi) {
  if (dpi <= 0 || dpi > 100000) throw UsageError(_("The resolution (--dpi) must be a positive number."));
  host::Element layer = render_stitch_plan(svg(), plan, realistic, false, false, line_width);
  TemporaryDirectory directory("velunda-zip-");
  const fs::path svg_file = directory.path() / "temp.svg";
  document->save(svg_file);
  generate_png(svg(), layer, svg_file, file, static_cast<int>(dpi));
  return file;
}

void Zip::run(const std::vector<std::string>& args, std::ostream& out) {
  out_ = &out;
  VelundaExtension::run(args, out);
}

void Zip::effect() {
  if (!get_elements()) return;
  StitchPlan plan = export_stitch_plan(*this);

  const long long x_repeats = options.integer("x-repeats");
  const long long y_repeats = options.integer("y-repeats");
  if (x_repeats < 1 || y_repeats < 1) throw UsageError(_("The number of repeats must be at least 1."));
  // Before any copy is made: the copies share the design's budget.
  check_copies_budget(plan.num_stitches(), static_cast<double>(x_repeats) * static_cast<double>(y_repeats),
                      "--x-repeats / --y-repeats");
  if (x_repeats != 1 || y_repeats != 1) {
    const double x_spacing = options.decimal("x-spacing") * PIXELS_PER_MM;
    const double y_spacing = options.decimal("y-spacing") * PIXELS_PER_MM;
    std::vector<Point> offsets;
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
    fs::path file = directory.path() / (base + "." + format.extension);
    write_embroidery_file(file, plan, svg(), {});
    files.push_back(std::move(file));
  }
  if (options.boolean("format-svg")) {
    fs::path file = directory.path() / (base + ".svg");
    write_text_file(file, document->to_string());
    files.push_back(std::move(file));
  }
  if (options.boolean("format-threadlist")) {
    // The thread list text (get_threadlist) is not part of the program yet;
    // the archive is made without it rather than silently.
    std::cerr << _("The thread list cannot be added to the archive in this version.") << "\n";
  }
  if (options.boolean("format-png-realistic")) {
    files.push_back(write_png(plan, directory.path() / (base + "_realistic.png"), true, 0.4,
                              options.integer("dpi-realistic")));
  }
  if (options.boolean("format-png-simple")) {
    const double line_width =
        convert_length(host::format_number(options.decimal("png-simple-line-width")) + "mm");
    files.push_back(write_png(plan, directory.path() / (base + "_simple.png"), false, line_width,
                              options.integer("dpi-simple")));
  }
  if (files.empty()) std::cerr << _("No embroidery file formats selected.") << "\n";

  const std::string archive = make_zip_archive(files);
  out_->write(archive.data(), static_cast<std::streamsize>(archive.size()));
  skip_output();
}

}  // namespace velunda
