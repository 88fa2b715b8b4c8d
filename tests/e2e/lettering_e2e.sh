#!/usr/bin/env bash
# The lettering window opened from the real Inkscape: installs into a
# scratch profile, runs the lettering effect through Inkscape's GUI under an
# Xvfb of its own, types a text with xdotool (the text box has the keyboard
# when the window opens), applies with Ctrl+Enter and checks that the
# document Inkscape saves holds the new lettering group with its glyphs.
# Usage: lettering_e2e.sh <source dir> <build dir>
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

cp "$SOURCE/examples/flower.svg" "$WORK/design.svg"
inkscape --with-gui --batch-process \
  --actions="org.velunda.lettering.noprefs;export-filename:$WORK/out.svg;export-do" \
  "$WORK/design.svg" >"$WORK/inkscape.log" 2>&1 &
INKSCAPE_PID=$!

failed=0
window="$(timeout 120 xdotool search --sync --name "^Velunda Lettering$" 2>/dev/null | head -1)"
if [ -z "$window" ]; then
  echo "FAIL: the lettering window did not open" >&2
  cat "$WORK/inkscape.log" >&2
  exit 1
fi
sleep 2
xdotool windowfocus --sync "$window" 2>/dev/null
# Without a window manager the keyboard follows the pointer.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 100)) $((Y + 200))
xdotool type --delay 80 "Velunda"
sleep 2
mkdir -p "$BUILD/screenshots"
command -v import >/dev/null && import -window root "$BUILD/screenshots/lettering_in_inkscape.png" 2>/dev/null
xdotool key --clearmodifiers ctrl+Return
for _ in $(seq 300); do
  kill -0 "$INKSCAPE_PID" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$INKSCAPE_PID" 2>/dev/null; then
  echo "FAIL: Inkscape did not finish after the lettering window closed" >&2
  failed=1
else
  INKSCAPE_PID=""
fi
if ! grep -q 'velunda:lettering=' "$WORK/out.svg" 2>/dev/null || ! grep -q '&quot;text&quot;: *&quot;Velunda&quot;\|"text": *"Velunda"\|text&quot;:&quot;Velunda' "$WORK/out.svg"; then
  echo "FAIL: the saved document holds no lettering group with the typed text" >&2
  cat "$WORK/inkscape.log" >&2
  failed=1
elif [ "$(grep -o 'letter-group="glyph"' "$WORK/out.svg" | wc -l)" -lt 7 ]; then
  echo "FAIL: the lettering group does not hold the seven glyphs typed" >&2
  failed=1
fi
exit "$failed"
