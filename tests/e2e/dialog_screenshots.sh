#!/usr/bin/env bash
# Screenshots of every generated dialog as Inkscape shows it, for a look by
# eye: the effects' option dialogs and the save formats' option dialogs.
# Each dialog is opened in a fresh Inkscape under its own Xvfb display.
# Usage: dialog_screenshots.sh <build dir> <output folder> [<file name pattern>]
# A save format's options are shown through a scratch effect with the same
# parameters: Inkscape builds both dialogs from the same description.
set -uo pipefail
SOURCE="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$1"
OUT="$2"
PATTERN="${3:-.}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"
export INKSCAPE_PROFILE_DIR="$WORK/profile"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_CACHE_HOME="$WORK/home/.cache"
mkdir -p "$HOME" "$INKSCAPE_PROFILE_DIR"
VELUNDA_BUILD_DIR="$BUILD" "$SOURCE/scripts/install-inkscape.sh" --no-build >/dev/null || exit 1
INSTALLED="$INKSCAPE_PROFILE_DIR/extensions/velunda"
cp "$SOURCE/examples/flower.svg" "$WORK/design.svg"

# Save formats with visible options become scratch effects "<name> (dialog)".
for inx in "$INSTALLED"/velunda_output_*.inx; do
  grep -q 'gui-text=' "$inx" || continue
  name="$(basename "$inx" .inx)"
  sed -e "s#<id>org.velunda.\\(.*\\)</id>#<id>org.velunda.dialog.${name}</id>#" \
      -e "s#<name>\\(.*\\)</name>#<name>${name}</name>#" \
      -e '/<output>/,/<\/output>/c\  <effect><object-type>all</object-type><effects-menu><submenu name="Velunda"/></effects-menu></effect>' \
      "$inx" >"$INSTALLED/dialog_$name.inx"
done

display=91
shoot() {  # <action> <window title> <file>
  display=$((display + 1))
  Xvfb ":$display" -screen 0 1400x1000x24 >/dev/null 2>&1 &
  local xvfb=$!
  sleep 1
  DISPLAY=":$display" inkscape --with-gui --actions="$1" "$WORK/design.svg" >"$WORK/inkscape.log" 2>&1 &
  local inkscape=$!
  local window=""
  for _ in $(seq 1 90); do
    window="$(DISPLAY=":$display" xdotool search --name "^$2\$" 2>/dev/null | head -1)"
    [ -n "$window" ] && break
    sleep 1
  done
  if [ -n "$window" ]; then
    # The window appears before its contents are drawn.
    sleep 6
    DISPLAY=":$display" import -window "$window" "$OUT/$3.png" && echo "$OUT/$3.png"
  else
    echo "no dialog for $1" >&2
  fi
  kill "$inkscape" 2>/dev/null
  wait "$inkscape" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
}

for inx in "$INSTALLED"/velunda_*.inx "$INSTALLED"/dialog_*.inx; do
  basename "$inx" | grep -q -- "$PATTERN" || continue
  grep -q '<effect' "$inx" || continue
  grep -q 'gui-text=' "$inx" || continue  # no options: no dialog
  id="$(sed -n 's#.*<id>\(.*\)</id>.*#\1#p' "$inx")"
  title="$(sed -n 's#.*<name>\(.*\)</name>.*#\1#p' "$inx" | head -1)"
  shoot "${id//_/-}" "$title" "$(basename "$inx" .inx)"
done
