#!/usr/bin/env bash
# The parameter editor opened from the real Inkscape on a selected path:
# installs into a scratch profile, runs the params effect through Inkscape's
# GUI under an Xvfb of its own, waits for the "Embroidery Params" window,
# types a new number of repeats into the focused field with xdotool, applies
# with Ctrl+Enter, and checks the SVG that Inkscape saves: the path carries
# the typed value, and nothing else changed (the element type the user
# left alone is not written).
# Usage: params_e2e.sh <source dir> <build dir>
set -uo pipefail
SOURCE="$1"
BUILD="$2"
source "$SOURCE/tests/e2e/e2e_session.sh"
e2e_require inkscape Xvfb xdotool
e2e_install_profile

e2e_start_xvfb 141 190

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
window="$(e2e_window "Embroidery Params")"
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
e2e_screenshot params_in_inkscape
xdotool key --clearmodifiers ctrl+Return
if ! e2e_window_closes "Embroidery Params"; then
  echo "FAIL: Ctrl+Enter did not apply and close the params window" >&2
  failed=1
fi
if ! e2e_inkscape_finishes; then
  echo "FAIL: Inkscape did not finish after the params window closed" >&2
  failed=1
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
attributes="$(echo "$line" | grep -o 'velunda:[a-z_]*=' | sort | tr '\n' ' ')"
[ "$attributes" = "velunda:repeats= " ] || { echo "FAIL: unexpected attributes: $attributes" >&2; failed=1; }
echo "$square" | grep -q 'velunda:' && { echo "FAIL: the unselected square changed: $square" >&2; failed=1; }
exit "$failed"
