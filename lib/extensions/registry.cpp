/*
 * Keeps one table of every command, built once and sorted by command name, which the lookups below
 * search by class name. Most entries come from command_entry and carry a constructor. Window
 * commands come from window_command_entry with only their names, opens_window set and an empty
 * make. install_window_commands later fills in make and development_only for those entries in
 * place, so it has to run before any of them is constructed. The table is never resized after it
 * is built, so references and pointers handed out by extensions and find_command_class stay valid.
 */
#include "extensions/registry.hpp"

#include <algorithm>
#include <stdexcept>

#include "extensions/apply_threadlist.hpp"
#include "extensions/auto_run.hpp"
#include "extensions/auto_satin.hpp"
#include "extensions/batch_lettering.hpp"
#include "extensions/break_apart.hpp"
#include "extensions/cleanup.hpp"
#include "extensions/commands_scale_symbols.hpp"
#include "extensions/cut_satin.hpp"
#include "extensions/cutwork_segmentation.hpp"
#include "extensions/density_map.hpp"
#include "extensions/display_stacking_order.hpp"
#include "extensions/duplicate_params.hpp"
#include "extensions/fill_to_satin.hpp"
#include "extensions/fill_to_stroke.hpp"
#include "extensions/flip.hpp"
#include "extensions/generate_palette.hpp"
#include "extensions/global_commands.hpp"
#include "extensions/gradient_blocks.hpp"
#include "extensions/input.hpp"
#include "extensions/install.hpp"
#include "extensions/install_custom_palette.hpp"
#include "extensions/jump_to_stroke.hpp"
#include "extensions/jump_to_trim.hpp"
#include "extensions/knockdown_fill.hpp"
#include "extensions/layer_commands.hpp"
#include "extensions/lettering_along_path.hpp"
#include "extensions/lettering_custom_font_dir.hpp"
#include "extensions/lettering_force_lock_stitches.hpp"
#include "extensions/lettering_generate_json.hpp"
#include "extensions/lettering_remove_kerning.hpp"
#include "extensions/lettering_set_color_sort_index.hpp"
#include "extensions/lettering_svg_font_to_layers.hpp"
#include "extensions/letters_to_font.hpp"
#include "extensions/object_commands.hpp"
#include "extensions/object_commands_toggle_visibility.hpp"
#include "extensions/outline.hpp"
#include "extensions/output.hpp"
#include "extensions/palette_split_text.hpp"
#include "extensions/palette_to_text.hpp"
#include "extensions/png_realistic.hpp"
#include "extensions/png_simple.hpp"
#include "extensions/redwork.hpp"
#include "extensions/remove_duplicated_points.hpp"
#include "extensions/remove_embroidery_settings.hpp"
#include "extensions/reorder.hpp"
#include "extensions/satin_to_stroke.hpp"
#include "extensions/select_elements.hpp"
#include "extensions/selection_to_marker.hpp"
#include "extensions/stitch_plan_preview.hpp"
#include "extensions/stitch_plan_preview_undo.hpp"
#include "extensions/stroke_to_lpe_satin.hpp"
#include "extensions/stroke_to_satin.hpp"
#include "extensions/thread_list.hpp"
#include "extensions/transform_elements.hpp"
#include "extensions/troubleshoot.hpp"
#include "extensions/unlink_clone.hpp"
#include "extensions/update_svg.hpp"
#include "extensions/zigzag_line_to_satin.hpp"
#include "extensions/zip.hpp"

namespace velunda {

namespace {

// Returns a mutable reference so that install_window_commands can change entries in place; every
// other reader goes through the const reference from extensions.
std::vector<CommandEntry>& command_table() {
  // The function-local static is initialised by this lambda on the first call only, and C++ makes
  // that first initialisation thread-safe; later calls return the same vector.
  static std::vector<CommandEntry> table = [] {
    std::vector<CommandEntry> t = {
        window_command_entry("About"),
        window_command_entry("ApplyPalette"),
        command_entry<ApplyThreadlist>(),
        command_entry<AutoRun>(),
        command_entry<AutoSatin>(),
        command_entry<BatchLettering>(),
        command_entry<BreakApart>(),
        command_entry<Cleanup>(),
        command_entry<CommandsScaleSymbols>(),
        command_entry<CutSatin>(),
        command_entry<CutworkSegmentation>(),
        command_entry<DensityMap>(),
        command_entry<DisplayStackingOrder>(),
        command_entry<DuplicateParams>(),
        window_command_entry("ElementInfo"),
        command_entry<FillToSatin>(),
        command_entry<FillToStroke>(),
        command_entry<Flip>(),
        command_entry<GeneratePalette>(),
        command_entry<GlobalCommands>(),
        command_entry<GradientBlocks>(),
        command_entry<Input>(),
        command_entry<Install>(),
        command_entry<InstallCustomPalette>(),
        command_entry<JumpToStroke>(),
        command_entry<JumpToTrim>(),
        command_entry<KnockdownFill>(),
        command_entry<LayerCommands>(),
        window_command_entry("Lettering"),
        command_entry<LetteringAlongPath>(),
        command_entry<LetteringCustomFontDir>(),
        window_command_entry("LetteringEditJson"),
        window_command_entry("LetteringFontSample"),
        command_entry<LetteringForceLockStitches>(),
        command_entry<LetteringGenerateJson>(),
        command_entry<LetteringRemoveKerning>(),
        command_entry<LetteringSetColorSortIndex>(),
        command_entry<LetteringSvgFontToLayers>(),
        command_entry<LettersToFont>(),
        command_entry<ObjectCommands>(),
        command_entry<ObjectCommandsToggleVisibility>(),
        command_entry<Outline>(),
        command_entry<Output>(),
        command_entry<PaletteSplitText>(),
        command_entry<PaletteToText>(),
        window_command_entry("Params"),
        command_entry<PngRealistic>(),
        command_entry<PngSimple>(),
        window_command_entry("Preferences"),
        window_command_entry("Print"),
        command_entry<Redwork>(),
        command_entry<RemoveDuplicatedPoints>(),
        command_entry<RemoveEmbroiderySettings>(),
        command_entry<Reorder>(),
        window_command_entry("SatinMulticolor"),
        command_entry<SatinToStroke>(),
        command_entry<SelectElements>(),
        command_entry<SelectionToAnchorLine>(),
        command_entry<SelectionToGuideLine>(),
        command_entry<SelectionToPattern>(),
        window_command_entry("Simulator"),
        command_entry<StitchPlanPreview>(),
        command_entry<StitchPlanPreviewUndo>(),
        command_entry<StrokeToLpeSatin>(),
        command_entry<StrokeToSatin>(),
        window_command_entry("Tartan"),
        window_command_entry("TestSwatches"),
        command_entry<ThreadList>(),
        command_entry<TransformElements>(),
        command_entry<Troubleshoot>(),
        command_entry<UnlinkClone>(),
        command_entry<UpdateSvg>(),
        command_entry<ZigzagLineToSatin>(),
        command_entry<Zip>(),
    };
    // The list above is written in class-name order, but callers rely on order by command name;
    // the two orders need not agree because the name is derived by command_name_from_class.
    std::sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return t;
  }();
  return table;
}

}  // namespace

CommandEntry window_command_entry(std::string_view class_name) {
  // The braces fill the first four fields in declaration order: class name, derived command name,
  // development_only false and an empty make. opens_window follows make in the struct, so it is
  // set on its own.
  CommandEntry entry{std::string(class_name), command_name_from_class(class_name), false, {}};
  entry.opens_window = true;
  return entry;
}

void install_window_commands(const std::vector<CommandEntry>& commands) {
  for (const CommandEntry& command : commands) {
    // A linear search by class name, repeated for each given command.
    auto found = std::find_if(command_table().begin(), command_table().end(),
                              [&](const CommandEntry& entry) { return entry.class_name == command.class_name; });
    // Only entries made by window_command_entry pass: giving command_entry<Redwork>() here throws,
    // since Redwork's table entry has opens_window false. Commands handled before a failing one
    // stay installed, because the loop changes entries as it goes.
    if (found == command_table().end() || !found->opens_window) {
      throw std::logic_error("not a window command of the table: " + command.class_name);
    }
    // Only development_only and make are taken from the given entry; the table's class name,
    // command name and opens_window stay as built. Installing the same command twice keeps the
    // later values.
    found->development_only = command.development_only;
    found->make = command.make;
  }
}

// The table is never resized once built, so this reference stays valid for as long as the program
// runs.
const std::vector<CommandEntry>& extensions() { return command_table(); }

// Matches the class name, not the command name, scanning the table in name order; the returned
// pointer points into the table itself, so it sees constructors installed later.
const CommandEntry* find_command_class(std::string_view class_name) {
  for (const auto& entry : extensions()) {
    if (entry.class_name == class_name) return &entry;
  }
  return nullptr;
}

}  // namespace velunda
