#include "extensions/object_commands_toggle_visibility.hpp"

#include "host/style.hpp"

namespace velunda {

void ObjectCommandsToggleVisibility::effect() {
  auto groups = document->xpath("//svg:g[starts-with(@id, 'command_group')]");
  if (groups.empty()) return;
  // The first group decides, so that mixed documents end up uniform.
  bool hidden = groups.front().cascaded_style().get("display", "inline") == "none";
  const char* display = hidden ? "inline" : "none";
  for (host::Element group : groups) {
    host::Style style = group.style();
    style.set("display", display);
    group.set_style(style);
  }
}

}  // namespace velunda
