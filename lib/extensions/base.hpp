// VelundaExtension: the base of every command that works on an SVG
// document, and the command interface the entry runs.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "elements/element.hpp"
#include "host/effect.hpp"
#include "metadata.hpp"
#include "stitch_plan/stitch_group.hpp"

namespace velunda {

// What the entry runs: one command per process.
class CommandRun {
 public:
  virtual ~CommandRun() = default;
  // Runs the command with the arguments after --extension; writes the
  // command's output (document or file bytes) to `out`.
  virtual void run(const std::vector<std::string>& args, std::ostream& out) = 0;
};

class VelundaExtension : public CommandRun, public host::EffectExtension {
 public:
  // Marks commands that are left out of the released menu files.
  static constexpr bool DEVELOPMENT_ONLY = false;

  VelundaExtension();

  void run(const std::vector<std::string>& args, std::ostream& out) override;

  // Loads the document and brings it up to the current document version.
  std::unique_ptr<host::Document> load(const std::filesystem::path& path) override;

  // The command name of the class (PngRealistic gives png_realistic).
  virtual std::string name() const = 0;

  // Every layer directly under the root gets style "display:none".
  void hide_all_layers();
  // The editor's current layer; when that is the root, the first layer group
  // in document order; the root when there is none.
  host::Element get_current_layer();
  // Explains that nothing could be stitched.
  void no_elements_error();
  // The embroiderable nodes of the selection, or of the whole document when
  // nothing is selected, in document order.
  std::vector<host::Element> get_nodes(bool troubleshoot = false);
  // Fills `elements` from get_nodes(); true when any was found, otherwise
  // (unless troubleshooting) explains why with no_elements_error().
  bool get_elements(bool troubleshoot = false);
  // Each element's stitch groups in order, each given the last group so far
  // and the next element.
  std::vector<StitchGroup> elements_to_stitch_groups(ElementList& elements);
  // The document's metadata accessor.
  VelundaMetadata get_velunda_metadata();

  ElementList elements;
  // The root's sodipodi:docname without its extension ("embroidery" by
  // default).
  std::string get_base_file_name();
  // A new document-unique id with the given prefix.
  std::string uniqueId(const std::string& prefix, bool make_new_id = true);
};

// Declares the class name of a command; the command name follows from it.
#define VELUNDA_COMMAND(ClassName)                                  \
 public:                                                            \
  static constexpr const char* CLASS_NAME = #ClassName;             \
  std::string name() const override { return command_name_from_class(CLASS_NAME); }

// PngRealistic -> png_realistic: lower case, an underscore before every
// capital but the first.
std::string command_name_from_class(std::string_view class_name);
// png_realistic -> PngRealistic: each underscore-separated word capitalised,
// the rest lower-cased, underscores removed.
std::string class_name_from_command(std::string_view command_name);

}  // namespace velunda
