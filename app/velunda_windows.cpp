// The window program: the entry with the commands that open windows. The
// program Inkscape starts (velunda) hands those commands over to it.
#include "extensions/entry.hpp"
#include "extensions/window_commands.hpp"

int main(int argc, char** argv) {
  velunda::install_windows();
  return velunda::run_velunda(argc, argv);
}
