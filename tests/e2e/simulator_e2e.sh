#!/usr/bin/env bash
# The simulator opened from the real Inkscape: installs into a scratch
# profile, runs the simulator effect through Inkscape's GUI under an Xvfb of
# its own, waits for the "Embroidery Simulation" window, saves a screenshot
# into the build tree, and closes the window with the Escape key sent by
# xdotool. Inkscape must then finish and keep the document unchanged.
# Usage: simulator_e2e.sh <source dir> <build dir>
set -uo pipefail
SOURCE="$1"
BUILD="$2"
source "$SOURCE/tests/e2e/e2e_session.sh"
e2e_require inkscape Xvfb xdotool
e2e_install_profile

e2e_start_xvfb 91 140

cp "$SOURCE/examples/flower.svg" "$WORK/design.svg"
inkscape --with-gui --batch-process \
  --actions="org.velunda.simulator.noprefs;export-filename:$WORK/out.svg;export-do" \
  "$WORK/design.svg" >"$WORK/inkscape.log" 2>&1 &
INKSCAPE_PID=$!

failed=0
window="$(e2e_window "Embroidery Simulation")"
if [ -z "$window" ]; then
  echo "FAIL: the simulator window did not open" >&2
  cat "$WORK/inkscape.log" >&2
  exit 1
fi
sleep 2
e2e_screenshot simulator_in_inkscape
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers Escape
# The window goes away and Inkscape finishes its actions.
if ! e2e_window_closes "Embroidery Simulation"; then
  echo "FAIL: Escape did not close the simulator window" >&2
  failed=1
fi
if ! e2e_inkscape_finishes; then
  echo "FAIL: Inkscape did not finish after the simulator closed" >&2
  failed=1
fi
if [ ! -s "$WORK/out.svg" ] || ! grep -q "<svg" "$WORK/out.svg"; then
  echo "FAIL: Inkscape wrote no document after the simulator" >&2
  cat "$WORK/inkscape.log" >&2
  failed=1
fi
exit "$failed"
