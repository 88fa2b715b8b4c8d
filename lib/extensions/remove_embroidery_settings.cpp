/*
 * Removes the program's settings from an SVG document in up to three independent passes chosen by
 * options: velunda: attributes on elements, command symbols with their connectors and groups, and
 * velunda: entries inside metadata. effect validates the options first, runs each chosen pass and
 * reports when none of them changed anything. remove_commands and remove_metadata collect their
 * nodes first and hand them to remove_elements in one call; remove_params removes attributes as it
 * finds them.
 */
#include "extensions/remove_embroidery_settings.hpp"

#include <algorithm>
#include <iostream>

#include "commands.hpp"
#include "i18n.hpp"
#include "svg/document.hpp"
#include "svg/tags.hpp"

namespace velunda {

namespace {

constexpr std::string_view PREFIX = "velunda:";
constexpr std::string_view SYMBOL_HREF_PREFIX = "#velunda_";

// Attribute and metadata tag names are compared in their qualified form, so only names written
// with the velunda: prefix match.
bool is_velunda_name(std::string_view qualified) { return qualified.starts_with(PREFIX); }

// The command a symbol reference names: "#velunda_trim" and its copies
// "#velunda_trim-2" name "trim"; empty for other references. Comparing
// names, not prefixes, keeps "stop" from matching "stop_position".
std::string referenced_command(std::string_view href) {
  // When no copy suffix is present, rest.find('-') is npos and substr with npos keeps the whole
  // rest; a reference without the prefix gives an empty string.
  if (!href.starts_with(SYMBOL_HREF_PREFIX)) return {};
  std::string_view rest = href.substr(SYMBOL_HREF_PREFIX.size());
  return std::string(rest.substr(0, rest.find('-')));
}

// The same for a symbol definition's id ("velunda_trim").
std::string defined_command(std::string_view id) {
  // Same parse as referenced_command without the leading '#'; ids lacking the prefix give an empty
  // string, which callers treat as not a command symbol.
  constexpr std::string_view prefix = "velunda_";
  if (!id.starts_with(prefix)) return {};
  std::string_view rest = id.substr(prefix.size());
  return std::string(rest.substr(0, rest.find('-')));
}

bool in_command_group(host::Element node) {
  host::Element parent = node.parent();
  // A node counts as grouped only when its direct parent is a group whose id starts with
  // "command_group"; a missing id reads as empty and fails the test.
  return parent && parent.is(host::Tag::Group) && parent.id().value_or("").starts_with("command_group");
}

std::vector<host::OptionChoice> command_choices() {
  // "none" and "all" come first, then one choice per entry of COMMANDS; remove_commands compares
  // the chosen value with names parsed from symbol references and ids.
  std::vector<host::OptionChoice> choices = {{"none", "None"}, {"all", "All"}};
  for (const CommandDefinition& command : COMMANDS) choices.push_back({command.name, command.description});
  return choices;
}

std::vector<host::OptionChoice> param_choices() {
  std::vector<host::OptionChoice> choices = {{"none", "None"}, {"all", "All"}};
  for (const std::string& name : velunda_param_names()) choices.push_back({name, name});
  return choices;
}

}  // namespace

RemoveEmbroiderySettings::RemoveEmbroiderySettings() {
  // open_choices lets the user type text that is not in the list; effect accepts it only if some
  // known parameter name ends with it.
  arg_parser.add_string("del_params", "none")
      .label("Remove Params")
      .description("Removes the embroidery parameters: all of them, or those whose name ends with the chosen text.")
      .choices(param_choices())
      .open_choices();
  arg_parser.add_string("del_commands", "none")
      .label("Remove Commands")
      .description("Removes the command symbols: all of them, or those of one command.")
      .choices(command_choices());
  arg_parser.add_boolean("del_print", false)
      .label("Remove Print Settings from SVG metadata")
      .description("Removes the document's embroidery settings, the document version included.");
  arg_parser.ignore("tabs");
}

void RemoveEmbroiderySettings::effect() {
  const std::string params = options.string("del_params");
  const std::string commands = options.string("del_commands");
  const bool print = options.boolean("del_print");
  // With all three options off there is nothing to do, and the document is not written.
  if (params == "none" && commands == "none" && !print) {
    std::cerr << _("Please choose what to remove: parameters, commands or print settings.") << "\n";
    skip_output();
    return;
  }
  // An open choice can be cleared to empty text; an empty suffix would match every parameter, so
  // it is refused rather than treated like "all".
  if (params.empty()) {
    std::cerr << _("Please name the parameters to remove, or choose \"all\".") << "\n";
    skip_output();
    return;
  }
  if (params != "none" && params != "all") {
    const auto& names = velunda_param_names();
    // The check runs against the list of known names, not the document, so a valid suffix may
    // still remove nothing and end at the final message.
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return n.ends_with(params); })) {
      std::cerr << format_text(_("No embroidery parameter name ends with \"%s\"."), {params}) << "\n";
      skip_output();
      return;
    }
  }
  bool changed = false;
  // The passes use |= rather than ||, so every chosen pass runs even after an earlier one changed
  // something.
  if (params != "none") changed |= remove_params(params);
  if (commands != "none") changed |= remove_commands(commands);
  if (print) changed |= remove_metadata();
  if (!changed) {
    std::cerr << _("Nothing to remove: the document has no such embroidery settings.") << "\n";
    skip_output();
  }
}

bool RemoveEmbroiderySettings::remove_params(const std::string& which) {
  std::vector<host::Element> nodes;
  // With nothing selected the pass covers the whole document; with a selection, only the
  // selection's elements are searched.
  if (document->selection().empty()) {
    // Every shape the program may stitch, clones included; groups keep
    // theirs unless selected (lettering keeps its settings on its group).
    for (host::Element e : document->xpath("//svg:*")) {
      if (e.is_shape() || e.is(host::Tag::Use)) nodes.push_back(e);
    }
  } else {
    nodes = document->selection().elements();
  }
  bool changed = false;
  for (host::Element node : nodes) {
    for (const auto& [name, value] : node.attributes()) {
      if (!is_velunda_name(name)) continue;
      // The part after "velunda:" must end with the text, so the suffix is compared with the bare
      // parameter name.
      if (which == "all" || std::string_view(name).substr(PREFIX.size()).ends_with(which)) {
        node.remove_attribute(name);
        changed = true;
      }
    }
  }
  return changed;
}

bool RemoveEmbroiderySettings::remove_commands(const std::string& which) {
  const bool all = which == "all";
  std::vector<host::Element> doomed;
  // With a selection, a selected symbol use is removed itself (or with its whole command group),
  // and any other selected object loses the commands attached to it.
  if (!document->selection().empty()) {
    for (host::Element node : document->selection()) {
      const std::string command = referenced_command(node.get(XLINK_HREF, ""));
      if (!command.empty() && node.is(host::Tag::Use)) {
        if (all || command == which) doomed.push_back(in_command_group(node) ? node.parent() : node);
        continue;
      }
      for (const Command& attached : find_commands(node)) {
        if (!all && attached.command != which) continue;
        // A grouped connector goes with its whole group, which holds the symbol as well; an
        // ungrouped one needs its connector and symbol removed separately.
        if (in_command_group(attached.connector)) {
          doomed.push_back(attached.connector.parent());
        } else {
          doomed.push_back(attached.connector);
          doomed.push_back(attached.use);
        }
      }
    }
  } else if (all) {
    // With nothing selected and "all", four sweeps collect command groups, symbol uses, connectors
    // and symbol definitions by id or href prefix; one node can be found by more than one sweep,
    // such as a use inside a collected group.
    for (host::Element group : document->xpath("//svg:g")) {
      if (group.id().value_or("").starts_with("command_group")) doomed.push_back(group);
    }
    for (host::Element use : document->xpath("//svg:use")) {
      if (use.get(XLINK_HREF, "").starts_with(SYMBOL_HREF_PREFIX)) doomed.push_back(use);
    }
    for (host::Element path : document->xpath("//svg:path")) {
      if (path.id().value_or("").starts_with("command_connector")) doomed.push_back(path);
    }
    // Only the symbol definitions: other nodes may carry ids starting with
    // "velunda_" too (older stitch plan previews).
    for (host::Element symbol : document->xpath("//svg:symbol")) {
      if (!defined_command(symbol.id().value_or("")).empty()) doomed.push_back(symbol);
    }
  } else {
    // For one named command only its uses and its symbol definitions are looked up; connectors are
    // not searched by id here.
    std::vector<host::Element> uses;
    for (host::Element use : document->xpath("//svg:use")) {
      if (referenced_command(use.get(XLINK_HREF, "")) == which) uses.push_back(use);
    }
    // Only commands listed in OBJECT_COMMANDS take their enclosing command group with them.
    const bool object_command = std::find(OBJECT_COMMANDS.begin(), OBJECT_COMMANDS.end(), which) != OBJECT_COMMANDS.end();
    for (host::Element use : uses) {
      // A symbol outside a command group goes alone, never its layer.
      doomed.push_back(object_command && in_command_group(use) ? use.parent() : use);
    }
    for (host::Element symbol : document->xpath("//svg:symbol")) {
      if (defined_command(symbol.id().value_or("")) == which) doomed.push_back(symbol);
    }
  }
  remove_elements(doomed);
  // Reports a change whenever anything was collected; effect uses this to decide whether to print
  // its message.
  return !doomed.empty();
}

bool RemoveEmbroiderySettings::remove_metadata() {
  std::vector<host::Element> doomed;
  for (host::Element metadata : document->xpath("//svg:metadata")) {
    // Every descendant of each metadata element is checked at any depth; velunda: attributes on
    // other nodes are left to remove_params.
    for (host::Element entry : metadata.descendants()) {
      if (is_velunda_name(entry.tag_name())) doomed.push_back(entry);
    }
  }
  remove_elements(doomed);
  return !doomed.empty();
}

}  // namespace velunda
