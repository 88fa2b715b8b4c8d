// Command symbols: instructions such as "trim after this object" or "start
// the fill here" that users give by placing small symbols in the drawing.
// Object commands are attached to their object by a connector line; layer
// and document commands stand alone. This file holds the vocabulary, the
// SVG structure of both kinds, finding them again and adding new ones.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "geos/geometry.hpp"
#include "host/document.hpp"
#include "host/element.hpp"
#include "utils/point.hpp"

namespace velunda {

// ------------------------------------------------------------ vocabulary

struct CommandDefinition {
  std::string name;
  // Untranslated; translate with _() when showing it.
  std::string description;
};

// Every command with its description, in the vocabulary's order.
extern const std::vector<CommandDefinition> COMMANDS;
extern const std::vector<std::string> OBJECT_COMMANDS;
// Commands whose connector is not drawn: the symbol itself marks a point.
extern const std::vector<std::string> HIDDEN_CONNECTOR_COMMANDS;
// Commands whose connector the editor must not re-route when objects move.
extern const std::vector<std::string> FREE_MOVEMENT_OBJECT_COMMANDS;
extern const std::vector<std::string> LAYER_COMMANDS;
extern const std::vector<std::string> GLOBAL_COMMANDS;

// The untranslated description of a command; empty for an unknown name.
std::string get_command_description(std::string_view name);

// ------------------------------------------------------------ found commands

// A connector or symbol that does not have the structure of a command.
class CommandParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command attached to an object by a connector.
class Command {
 public:
  // Reads the command that `connector` belongs to; CommandParseError when
  // the connector, its two ends or the symbol are not those of a command.
  explicit Command(host::Element connector);

  host::Element connector;
  host::Element use;     // the symbol instance
  host::Element symbol;  // the svg:symbol the use refers to
  std::string command;
  host::Element target;  // the object the command is attached to
  // The symbol's position in stitch coordinates.
  Point target_point;
  // Whether the symbol is at the connector's end rather than its start.
  bool symbol_is_end = false;
  std::string description;

  // Copies the command onto `new_target` (a clone's copy of the target):
  // a new group beside the new target, placed as the old group was placed
  // relative to the old target, with copies of the symbol (pointing
  // upwards) and of the connector linking the two. Returns the new group.
  host::Element clone(host::Element new_target) const;
};

// A free-standing layer or document command.
class StandaloneCommand {
 public:
  // CommandParseError when `use` does not refer to a command symbol.
  explicit StandaloneCommand(host::Element use);

  host::Element node;
  host::Element symbol;
  std::string command;
  std::string description;
  // The symbol's position in stitch coordinates.
  Point point;
};

// ------------------------------------------------------------ finding commands

// The commands attached to `node`, in document order; connectors that do
// not parse are skipped.
std::vector<Command> find_commands(host::Element node);

// Every symbol instance of the document that parses as a free-standing
// command named `name` (attached symbols included: only the use counts).
std::vector<StandaloneCommand> global_commands(host::Element svg, std::string_view name);
// Those of global_commands that lie inside `layer`.
std::vector<StandaloneCommand> layer_commands(host::Element layer, std::string_view name);
// The document's only command named `name`, absent when there is none.
// Several of them end the process (SystemExit 1) after explaining that
// only one is allowed.
std::optional<StandaloneCommand> global_command(host::Element svg, std::string_view name);

// The node is a connector (it has a connection start or end).
bool is_command(host::Element node);
// The node refers to the symbol of a command of the vocabulary.
bool is_command_symbol(host::Element node);

// ------------------------------------------------------------ adding commands

// The symbol definitions of the installation (symbols/velunda.svg in the
// bundle directory), read once per process.
const host::Document& command_symbol_definitions();

// Copies the command's symbol into the document's defs unless defs already
// has it.
void ensure_symbol(host::Element svg, std::string_view name);
// ensure_symbol for every command that a use below `group` refers to, for
// command groups copied in from other documents.
void ensure_command_symbols(host::Element group);

// Attaches the commands `names` to the object `node` whose shape, in stitch
// coordinates, is `shape` (for strokes their lines). Each command gets its
// group right after the object, its symbol at `pos` or spread around the
// object, and its connector. Returns the new groups.
std::vector<host::Element> add_commands(host::Element node, const geos::GeometryView& shape,
                                        const std::vector<std::string>& names,
                                        std::optional<Point> pos = std::nullopt);

// A point on the outline of `shape` grown by `distance`, at the fraction
// index/total of the outline plus a small random step, so that several
// commands spread around the object.
Point get_command_pos(const geos::GeometryView& shape, std::size_t index, std::size_t total, double distance);

// Adds free-standing commands to `layer` (or the root for document
// commands). Layer commands on the root end the process (SystemExit 1).
std::vector<host::Element> add_layer_commands(host::Element layer, const std::vector<std::string>& names);

// Re-orients every command symbol below `node` so that it stands upright.
void point_command_symbols_up(host::Element node);

}  // namespace velunda
