/*
 * Adds the stitch plan preview command and its helpers. parse_render_mode turns the render-mode
 * option into a RenderMode before anything else runs. effect then clears or renames an earlier
 * preview, stitches the selected elements into a StitchPlan and renders it as a layer. After that
 * it may swap the layer for a raster image, record and change the design layers' visibility, lock
 * it, shift it right by the page width and add needle-point markers. rasterize saves the document,
 * has Inkscape measure the layer and export it as a PNG, and puts an embedded image with the same
 * id and label in its place. Visibility and lock attributes are set only after rasterize, since
 * the image it returns carries none of the layer's other attributes.
 */
#include "extensions/stitch_plan_preview.hpp"

#include <charconv>
#include <iostream>

#include "../output.hpp"  // lib/output.hpp, not extensions/output.hpp
#include "commands.hpp"
#include "exceptions.hpp"
#include "extensions/utils/inkscape.hpp"
#include "extensions/utils/inkscape_actions.hpp"
#include "host/numbers.hpp"
#include "i18n.hpp"
#include "marker.hpp"
#include "stitch_plan/stitch_plan.hpp"
#include "svg/rendering.hpp"
#include "svg/tags.hpp"

namespace velunda {

namespace {

// Standard padded base64: each full group of 3 bytes gives 4 characters, and a trailing 1 or 2
// bytes give 2 or 3 characters filled up with '=' to 4. Example: 4 bytes run the loop once (i = 0)
// and leave rest = 1, giving 4 + 2 + 2 = 8 characters, exactly the (4 + 2) / 3 * 4 = 8 reserved.
std::string base64(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size so that empty and one-byte input, where size - 2 would wrap around,
  // skip the loop.
  for (; i + 2 < bytes.size(); i += 3) {
    // Each byte goes through unsigned char first so that values above 127 do not sign-extend into
    // the 24 packed bits.
    unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  // rest is 0, 1 or 2 here; 0 adds no padding, so empty input gives an empty string.
  if (std::size_t rest = bytes.size() - i) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    // With one leftover byte the third character is padding too, giving two characters and "==".
    out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Translates the message, fills in the offending value, prints it to stderr and ends the command
// with status 1 by throwing SystemExit; callers need no return after it.
[[noreturn]] void invalid_mode(const char* message, const std::string& value) {
  std::cerr << format_text(_(message), {value}) << "\n";
  throw SystemExit(1);
}

// Applied only to direct children of the root, so sublayers nested inside other layers are never
// hidden, dimmed or listed.
bool is_top_level_layer(host::Element node) {
  return node.is(host::Tag::Group) && node.is_layer();
}

}  // namespace

// Traces: "simple" gives the default {false, none}, "realistic-vector" gives {true, none} and
// "realistic-600" gives {true, 600}; "realistic-" and "realistic-0" reach the raster check and are
// rejected.
RenderMode parse_render_mode(const std::string& mode) {
  static constexpr std::string_view realistic_prefix = "realistic-";
  if (mode == "simple") return {};
  if (!mode.starts_with(realistic_prefix)) invalid_mode(N_("Invalid render mode %s"), mode);
  std::string raster = mode.substr(realistic_prefix.size());
  if (raster == "vector") return {true, std::nullopt};
  int dpi = 0;
  // The end pointer must reach the end of the text, so "realistic-300dpi" parses 300 but is still
  // rejected; from_chars also fails on a leading '+' or space.
  auto [end, error] = std::from_chars(raster.data(), raster.data() + raster.size(), dpi);
  // A resolution of zero or less gives no image at all.
  if (raster.empty() || error != std::errc() || end != raster.data() + raster.size() || dpi <= 0) {
    invalid_mode(N_("Invalid raster mode %s"), raster);
  }
  return {true, dpi};
}

StitchPlanPreview::StitchPlanPreview() {
  arg_parser.add_boolean("move-to-side", true)
      .label("Move stitch plan beside the canvas")
      .description("Places the preview to the right of the page instead of on top of the design.");
  arg_parser.add_string("layer-visibility", "unchanged")
      .label("Design layer visibility")
      .choices({{"unchanged", "Unchanged"}, {"hidden", "Hidden"}, {"lower_opacity", "Lower opacity"}})
      .description("What happens to the design's layers while the preview is shown; Undo Stitch Plan Preview "
                   "restores them.");
  arg_parser.add_boolean("needle-points", false)
      .label("Needle points")
      .description("Marks every needle penetration with a dot.");
  arg_parser.add_boolean("insensitive", false)
      .label("Lock")
      .description("Locks the preview layer so that it cannot be selected on the canvas.");
  arg_parser.add_boolean("visual-commands", true)
      .label("Display command symbols")
      .description("Shows trims and stops as command symbols; otherwise they are set as parameters.");
  arg_parser.add_boolean("render-jumps", true)
      .label("Render jump stitches")
      .description("Draws jump stitches as straight lines.");
  arg_parser.add_string("render-mode", "simple")
      .label("Render mode")
      .choices({{"simple", "Simple"},
                {"realistic-vector", "Realistic (vector, slow)"},
                {"realistic-300", "Realistic (300 dpi image)"},
                {"realistic-600", "Realistic (600 dpi image)"}})
      // "realistic-<dpi>" takes any resolution from the command line.
      .open_choices()
      .description("Simple draws the stitches as lines. Realistic draws each stitch as lit thread, either as "
                   "vector shapes or embedded as an image at the given resolution.");
  arg_parser.add_boolean("ignore-layer", true)
      .label("Add ignore layer command")
      .description("Adds an ignore command to the preview layer so that it is never embroidered.");
  arg_parser.add_boolean("overwrite", true)
      .label("Override last stitch plan")
      .description("Replaces an earlier preview instead of keeping it beside the new one.");
}

void StitchPlanPreview::effect() {
  // Parsed first so that an invalid mode exits before the document is touched.
  RenderMode mode = parse_render_mode(options.string("render-mode"));
  host::Element root = svg();

  // overwrite uses the default reset; otherwise reset_stitch_plan gets false and the earlier
  // preview, if any, is kept under a fresh unique id so that the new one can take
  // STITCH_PLAN_LAYER_ID.
  if (options.boolean("overwrite")) {
    reset_stitch_plan(root);
  } else {
    reset_stitch_plan(root, false);
    if (host::Element earlier = document->get_element_by_id(STITCH_PLAN_LAYER_ID)) {
      earlier.set_id(document->unique_id("velunda_stitch_plan_"));
      // The new preview's colour block groups take these ids again.
      for (host::Element child : earlier.children()) {
        std::string id = child.id().value_or("");
        if (id.starts_with("__color_block_")) child.set_id(document->unique_id("velunda_color_block_"));
      }
    }
  }

  // Returning here still leaves the earlier preview reset or renamed above.
  if (!get_elements()) return;
  VelundaMetadata metadata = get_velunda_metadata();
  std::vector<StitchGroup> stitch_groups = elements_to_stitch_groups(elements);
  // 3.0 and 0.1 mm are used only when the document's metadata has no collapse_len_mm or
  // min_stitch_len_mm.
  StitchPlan stitch_plan =
      stitch_groups_to_stitch_plan(stitch_groups, metadata.get<double>("collapse_len_mm", 3.0),
                                   metadata.get<double>("min_stitch_len_mm", 0.1));

  host::Element preview = render_stitch_plan(
      root, stitch_plan, mode.realistic, options.boolean("visual-commands"), options.boolean("render-jumps"));
  // A raster image is never embroidered, so only vector previews need it.
  if (options.boolean("ignore-layer") && !mode.raster_dpi) add_layer_commands(preview, {"ignore_layer"});
  // The old handle refers to the replaced layer, so preview is reassigned to the image.
  if (mode.raster_dpi) preview = rasterize(preview, *mode.raster_dpi);

  // Hidden layers must be recorded before set_visibility hides or dims them.
  set_invisible_layers_attribute(preview);
  set_visibility(preview);

  if (options.boolean("insensitive")) {
    preview.set(SODIPODI_INSENSITIVE, "true");
  } else {
    preview.remove_attribute(SODIPODI_INSENSITIVE);
  }

  if (options.boolean("move-to-side")) {
    auto viewbox = document->viewbox();
    // Element 2 of the viewBox is its width; without a viewBox the shift falls back to 800 user
    // units. The translation is combined with whatever transform the renderer set rather than
    // replacing it.
    double page_width = viewbox ? (*viewbox)[2] : 800.0;
    preview.set_transform(preview.transform() * host::Transform::translate(page_width, 0));
  }

  if (options.boolean("needle-points")) {
    // After rasterize the preview is an image without path descendants, so this marks nothing in
    // raster modes. SVG mid markers sit on every interior vertex, so with start and end every
    // needle point of a path gets a dot.
    for (host::Element path : preview.descendants()) {
      // Connectors of trim and stop symbols are no stitches.
      if (!path.is(host::Tag::Path) || is_command(path)) continue;
      for (const char* position : {"start", "mid", "end"}) set_marker(path, position, "needle-point");
    }
  }
}

// Inkscape works on files, so the whole document is saved to a temporary directory; export-id-only
// limits the PNG to the layer.
host::Element StitchPlanPreview::rasterize(host::Element layer, int dpi) {
  TemporaryDirectory directory;
  std::filesystem::path svg_path = directory.path() / "temp.svg";
  std::filesystem::path png_path = directory.path() / "temp.png";
  document->save(svg_path);

  // Falls back to STITCH_PLAN_LAYER_ID when the layer has no id.
  std::string layer_id = layer.get("id", STITCH_PLAN_LAYER_ID);
  InkscapeActions actions;
  // The four queries come before the export, and box below relies on their order: x, y, width,
  // height.
  actions.add_id("select-by-id", layer_id)
      .add("query-x")
      .add("query-y")
      .add("query-width")
      .add("query-height")
      .add_id("export-id", layer_id)
      .add("export-id-only")
      .add_word("export-type", "png")
      .add_number("export-dpi", dpi)
      .add_word("export-png-color-mode", "RGBA_16")
      .add_path("export-filename", png_path, directory.path())
      .add("export-do");
  std::string output = inkscape(svg_path.string(), {}, {{"actions", actions.text()}});

  // The editor mixes notes into its output; the box is the plain numbers.
  std::vector<double> box;
  std::size_t start = 0;
  // The <= lets a last line without a newline be read; a trailing newline yields an empty segment
  // that parses to nothing, and any line that is not a plain number is skipped.
  while (start <= output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    if (auto number = host::parse_number(std::string_view(output).substr(start, end - start)))
      box.push_back(*number);
    start = end + 1;
  }
  // Exactly four numbers are required; a missing query and an extra numeric line both stop here,
  // with the whole output in the message.
  if (box.size() != 4) {
    throw VelundaException(
        format_text(_("Inkscape could not measure the stitch plan for its image:\n%s"), {output}));
  }
  // The editor measures in viewport pixels.
  double scale = document->scale();

  host::OwnedElement image = document->create_element(SVG_IMAGE_TAG);
  image->set(XLINK_HREF, "data:image/png;base64," + base64(read_file_bytes(png_path)));
  image->set("x", host::format_number(box[0] / scale));
  image->set("y", host::format_number(box[1] / scale));
  image->set("height", host::format_number(box[3] / scale));
  image->set("width", host::format_number(box[2] / scale));
  std::string label = layer.label();
  // The image takes the layer's place in the tree and gets its id and label back, so effect's
  // lookup by STITCH_PLAN_LAYER_ID finds it on the next run.
  host::Element placed = layer.replace_with(std::move(image));
  placed.set_id(layer_id);
  placed.set_label(label);
  return placed;
}

// Lists, comma-separated, the ids of top-level layers whose own style says display:none. With
// layers a and c hidden and b shown it stores "a,c"; with none hidden it stores an empty string.
// Only each layer's own style is read, not a cascaded one.
void StitchPlanPreview::set_invisible_layers_attribute(host::Element preview) {
  std::string invisible;
  for (host::Element child : svg().children()) {
    if (!is_top_level_layer(child) || child.style().get("display", "inline") != "none") continue;
    if (!invisible.empty()) invisible += ",";
    invisible += child.get_id();
  }
  preview.set(INVISIBLE_LAYERS_ATTRIBUTE, invisible);
  // The chosen visibility is stored on the preview beside the list.
  preview.set(LAYER_VISIBILITY_ATTRIBUTE, options.string("layer-visibility"));
}

void StitchPlanPreview::set_visibility(host::Element preview) {
  const std::string& visibility = options.string("layer-visibility");
  if (visibility == "hidden") {
    // The preview is set back to display:inline afterwards so it stays shown whatever
    // hide_all_layers did to it.
    hide_all_layers();
    host::Style style = preview.style();
    style.set("display", "inline");
    preview.set_style(style);
  } else if (visibility == "lower_opacity") {
    // Each shown top-level layer with a cascaded opacity above 0.4 gets its own opacity set to
    // 0.4. A layer at 0.8 becomes 0.4, while one at 0.3, hidden layers and the preview itself stay
    // as they are; an unreadable opacity counts as 1.
    for (host::Element child : svg().children()) {
      if (!is_top_level_layer(child) || child == preview) continue;
      host::Style style = child.cascaded_style();
      double opacity = host::parse_number(style.get("opacity", "1")).value_or(1.0);
      if (opacity <= 0.4 || style.get("display", "inline") == "none") continue;
      host::Style own = child.style();
      own.set("opacity", "0.4");
      child.set_style(own);
    }
  }
}

}  // namespace velunda
