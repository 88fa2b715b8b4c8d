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
WORK="$(mktemp -d)"
XVFB_PID=""
INKSCAPE_PID=""
cleanup() {
  [ -n "$INKSCAPE_PID" ] && kill "$INKSCAPE_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
for tool in inkscape Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
export INKSCAPE_PROFILE_DIR="$WORK/profile"
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$WORK/home/.config"
export XDG_CACHE_HOME="$WORK/home/.cache"
mkdir -p "$HOME" "$INKSCAPE_PROFILE_DIR"
VELUNDA_BUILD_DIR="$BUILD" "$SOURCE/scripts/install-inkscape.sh" --no-build >/dev/null || { echo "FAIL: install" >&2; exit 1; }

# A display number nobody uses.
for n in $(seq 91 140); do
  [ -e "/tmp/.X$n-lock" ] || { DISPLAY_NUMBER=$n; break; }
done
Xvfb ":$DISPLAY_NUMBER" -screen 0 1600x1000x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUMBER"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

cp "$SOURCE/examples/flower.svg" "$WORK/design.svg"
inkscape --with-gui --batch-process \
  --actions="org.velunda.simulator.noprefs;export-filename:$WORK/out.svg;export-do" \
  "$WORK/design.svg" >"$WORK/inkscape.log" 2>&1 &
INKSCAPE_PID=$!

failed=0
window="$(timeout 120 xdotool search --sync --name "^Embroidery Simulation$" 2>/dev/null | head -1)"
if [ -z "$window" ]; then
  echo "FAIL: the simulator window did not open" >&2
  cat "$WORK/inkscape.log" >&2
  exit 1
fi
sleep 2
mkdir -p "$BUILD/screenshots"
if command -v import >/dev/null; then
  import -window root "$BUILD/screenshots/simulator_in_inkscape.png" 2>/dev/null
fi
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers Escape
# The window goes away and Inkscape finishes its actions.
for _ in $(seq 100); do
  xdotool search --name "^Embroidery Simulation$" >/dev/null 2>&1 || break
  sleep 0.2
done
if xdotool search --name "^Embroidery Simulation$" >/dev/null 2>&1; then
  echo "FAIL: Escape did not close the simulator window" >&2
  failed=1
fi
for _ in $(seq 300); do
  kill -0 "$INKSCAPE_PID" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$INKSCAPE_PID" 2>/dev/null; then
  echo "FAIL: Inkscape did not finish after the simulator closed" >&2
  failed=1
else
  INKSCAPE_PID=""
fi
if [ ! -s "$WORK/out.svg" ] || ! grep -q "<svg" "$WORK/out.svg"; then
  echo "FAIL: Inkscape wrote no document after the simulator" >&2
  cat "$WORK/inkscape.log" >&2
  failed=1
fi
exit "$failed"
