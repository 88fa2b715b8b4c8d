// The editor's menu for Velunda: where each command sits under
// Extensions > Velunda, and the extension description files (.inx) that
// Inkscape reads to build its menus, save and open dialogs. The options of
// a command's dialog come from the command's own option declarations, so
// the files never disagree with what the program accepts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "embroidery/embroidery.hpp"
#include "host/options.hpp"

namespace velunda {

// A command's menu entry: its submenu under "Velunda" (empty: directly in
// it) and its label.
struct MenuEntry {
  std::string_view command;
  std::string_view submenu;
  std::string_view label;
};

// Every menu entry, by command name.
const std::vector<MenuEntry>& menu_entries();
// The entry of `command`; null when the table has none.
const MenuEntry* find_menu_entry(std::string_view command);

// "max_stitch_length" and "render-mode" become "Max stitch length" and
// "Render mode".
std::string option_label(std::string_view option_name);

// Commands that are not effects: they are reached through Inkscape's open
// and save dialogs instead of the Extensions menu (machine files, the zip
// archive and the PNG images).
bool is_file_command(std::string_view command);

// The description files. `executable` is the program's path relative to
// the folder that holds the .inx files.
std::string effect_inx(std::string_view command, const MenuEntry& entry,
                       const std::vector<host::OptionParser::DeclaredOption>& options,
                       std::string_view executable);
std::string output_inx(const embroidery::FormatInfo& format, std::string_view executable);
std::string input_inx(const embroidery::FormatInfo& format, std::string_view executable);
// A command whose result is a file rather than an edited document, offered
// as a save format ("Save As" type): its name in the save dialog, the file
// extension without the dot, the MIME type and the tooltip.
struct FileType {
  std::string_view name;
  std::string_view extension;
  std::string_view mimetype;
  std::string_view tooltip;
};
// The save format of `command`; null for commands that are effects.
const FileType* command_file_type(std::string_view command);
std::string command_output_inx(std::string_view command, const FileType& type,
                               const std::vector<host::OptionParser::DeclaredOption>& options,
                               std::string_view executable);
// The zip command as a save format (*.zip) with its options.
std::string zip_inx(const std::vector<host::OptionParser::DeclaredOption>& options, std::string_view executable);

// Batch lettering as a save format (*.zip): it writes an archive of
// machine files, which an effect cannot hand back to the editor.
std::string batch_lettering_inx(const std::vector<host::OptionParser::DeclaredOption>& options,
                                std::string_view executable);

struct InxFile {
  std::string file_name;
  std::string text;
};

// Every description file of the released program: one effect per command
// of the command table (development-only and file commands left out), one
// output per writable and one input per readable machine-file format, and
// the zip archive.
std::vector<InxFile> generate_inx_files(std::string_view executable = "bin/velunda");

}  // namespace velunda
