#!/usr/bin/env bash
# The lettering window opened from the real Inkscape: installs into a
# scratch profile, runs the lettering effect through Inkscape's GUI under an
# Xvfb of its own, types a text with xdotool (the text box has the keyboard
# when the window opens), applies with Ctrl+Enter and checks that the
# document Inkscape saves holds the new lettering group with its glyphs.
# A second run types a name with accents and one in Cyrillic on two lines
# into the font the window opens with and exports the result to DST
# through Inkscape.
# Usage: lettering_e2e.sh <source dir> <build dir>
set -uo pipefail
SOURCE="$1"
BUILD="$2"
source "$SOURCE/tests/e2e/e2e_session.sh"
e2e_require inkscape Xvfb xdotool
e2e_install_profile

e2e_start_xvfb 141 190

cp "$SOURCE/examples/flower.svg" "$WORK/design.svg"
inkscape --with-gui --batch-process \
  --actions="org.velunda.lettering.noprefs;export-filename:$WORK/out.svg;export-do" \
  "$WORK/design.svg" >"$WORK/inkscape.log" 2>&1 &
INKSCAPE_PID=$!

failed=0
window="$(e2e_window "Velunda Lettering")"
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
e2e_screenshot lettering_in_inkscape
xdotool key --clearmodifiers ctrl+Return
if ! e2e_inkscape_finishes; then
  echo "FAIL: Inkscape did not finish after the lettering window closed" >&2
  failed=1
fi
if ! grep -q 'velunda:lettering=' "$WORK/out.svg" 2>/dev/null || ! grep -q '&quot;text&quot;: *&quot;Velunda&quot;\|"text": *"Velunda"\|text&quot;:&quot;Velunda' "$WORK/out.svg"; then
  echo "FAIL: the saved document holds no lettering group with the typed text" >&2
  cat "$WORK/inkscape.log" >&2
  failed=1
elif [ "$(grep -o 'letter-group="glyph"' "$WORK/out.svg" | wc -l)" -lt 7 ]; then
  echo "FAIL: the lettering group does not hold the seven glyphs typed" >&2
  failed=1
fi

# Accents and Cyrillic in the default font, then DST through Inkscape.
cp "$SOURCE/examples/flower.svg" "$WORK/design2.svg"
inkscape --with-gui --batch-process \
  --actions="org.velunda.lettering.noprefs;export-filename:$WORK/names.svg;export-do" \
  "$WORK/design2.svg" >"$WORK/inkscape2.log" 2>&1 &
INKSCAPE_PID=$!
window="$(e2e_window "Velunda Lettering")"
if [ -z "$window" ]; then
  echo "FAIL: the lettering window did not open a second time" >&2
  exit 1
fi
sleep 2
xdotool windowfocus --sync "$window" 2>/dev/null
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 100)) $((Y + 200))
xdotool type --delay 120 "Müller"
xdotool key Return
xdotool type --delay 120 "Жук"
sleep 3
e2e_screenshot lettering_accents_cyrillic
xdotool key --clearmodifiers ctrl+Return
if ! e2e_inkscape_finishes; then
  echo "FAIL: Inkscape did not finish after the second lettering window closed" >&2
  failed=1
fi
glyphs="$(grep -o 'letter-group="glyph"' "$WORK/names.svg" 2>/dev/null | wc -l)"
if [ "$glyphs" -lt 9 ]; then
  echo "FAIL: the accented and Cyrillic names gave $glyphs glyphs, not 9" >&2
  cat "$WORK/inkscape2.log" >&2
  failed=1
fi
inkscape "$WORK/names.svg" --export-filename="$WORK/names.dst" >"$WORK/export.log" 2>&1
if [ ! -s "$WORK/names.dst" ]; then
  echo "FAIL: Inkscape exported no DST file" >&2
  cat "$WORK/export.log" >&2
  failed=1
fi
exit "$failed"
