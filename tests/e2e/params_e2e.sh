#!/usr/bin/env bash
# The parameter editor opened from the real Inkscape on a selected path:
# installs into a scratch profile, runs the params effect through Inkscape's
# GUI under an Xvfb of its own, waits for the "Embroidery Params" window,
# types a new number of repeats into the focused field with xdotool, applies
# with Ctrl+Enter, and checks the SVG that Inkscape saves: the path carries
# the typed value and the chosen element type, and nothing else changed.
# Usage: params_e2e.sh <source dir> <build dir>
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

for n in $(seq 141 190); do
  [ -e "/tmp/.X$n-lock" ] || { DISPLAY_NUMBER=$n; break; }
done
Xvfb ":$DISPLAY_NUMBER" -screen 0 1600x1000x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUMBER"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

cat >"$WORK/design.svg" <<'SVG'
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="100mm" viewBox="0 0 100 100">
  <path id="line" d="M 10,10 L 60,10 L 60,40" style="fill:none;stroke:#ff0000;stroke-width:0.4"/>
  <path id="square" d="M 20,50 L 50,50 L 50,80 L 20,80 Z" style="fill:#0000ff;stroke:none"/>
</svg>
SVG
inkscape --with-gui --batch-process \
  --actions="select-by-id:line;org.velunda.params.noprefs;export-filename:$WORK/out.svg;export-do" \
  "$WORK/design.svg" >"$WORK/inkscape.log" 2>&1 &
INKSCAPE_PID=$!

failed=0
window="$(timeout 120 xdotool search --sync --name "^Embroidery Params$" 2>/dev/null | head -1)"
if [ -z "$window" ]; then
  echo "FAIL: the params window did not open" >&2
  cat "$WORK/inkscape.log" >&2
  exit 1
fi
# The shown tab's first field (the stroke's repeats) has the focus.
sleep 3
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 50 "3"
sleep 1
mkdir -p "$BUILD/screenshots"
if command -v import >/dev/null; then
  import -window root "$BUILD/screenshots/params_in_inkscape.png" 2>/dev/null
fi
xdotool key --clearmodifiers ctrl+Return
for _ in $(seq 100); do
  xdotool search --name "^Embroidery Params$" >/dev/null 2>&1 || break
  sleep 0.2
done
if xdotool search --name "^Embroidery Params$" >/dev/null 2>&1; then
  echo "FAIL: Ctrl+Enter did not apply and close the params window" >&2
  failed=1
fi
for _ in $(seq 300); do
  kill -0 "$INKSCAPE_PID" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$INKSCAPE_PID" 2>/dev/null; then
  echo "FAIL: Inkscape did not finish after the params window closed" >&2
  failed=1
else
  INKSCAPE_PID=""
fi
if [ ! -s "$WORK/out.svg" ]; then
  echo "FAIL: Inkscape wrote no document" >&2
  cat "$WORK/inkscape.log" >&2
  exit 1
fi
line="$(grep -o '<path[^>]*id="line"[^>]*>' "$WORK/out.svg" | tr '\n' ' ')"
[ -z "$line" ] && line="$(tr '\n' ' ' <"$WORK/out.svg" | grep -o '<path[^>]*id="line"[^>]*>')"
square="$(tr '\n' ' ' <"$WORK/out.svg" | grep -o '<path[^>]*id="square"[^>]*>')"
echo "$line" | grep -q 'velunda:repeats="3"' || { echo "FAIL: the typed repeats were not saved: $line" >&2; failed=1; }
echo "$line" | grep -q 'velunda:satin_column="False"' || { echo "FAIL: the element type was not saved: $line" >&2; failed=1; }
attributes="$(echo "$line" | grep -o 'velunda:[a-z_]*=' | sort | tr '\n' ' ')"
[ "$attributes" = "velunda:repeats= velunda:satin_column= " ] || { echo "FAIL: unexpected attributes: $attributes" >&2; failed=1; }
echo "$square" | grep -q 'velunda:' && { echo "FAIL: the unselected square changed: $square" >&2; failed=1; }
exit "$failed"
