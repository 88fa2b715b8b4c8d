#!/usr/bin/env bash
# The document tools inside the real Inkscape, from their menu actions:
# "install" copies the palettes and symbol libraries into the editor's
# profile, and "select_elements" selects the matching objects in the
# running editor over D-Bus. Inkscape runs under Xvfb on a private session
# bus; every check looks at files that come out.
# Usage: doc_tools_e2e.sh <source dir> <build dir>
set -uo pipefail
SOURCE="$1"
BUILD="$2"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${VELUNDA_E2E_PRIVATE_BUS:-}" ]; then
  # A bus of our own, so that no other Inkscape answers to its name.
  exec env VELUNDA_E2E_PRIVATE_BUS=1 dbus-run-session -- "$0" "$@"
fi
WORK="$(mktemp -d)"
INKSCAPE_PID=""
cleanup() {
  if [ -n "$INKSCAPE_PID" ]; then
    pkill -P "$INKSCAPE_PID" 2>/dev/null
    wait "$INKSCAPE_PID" 2>/dev/null
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
export INKSCAPE_PROFILE_DIR="$WORK/profile"
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$WORK/home/.config"
mkdir -p "$INKSCAPE_PROFILE_DIR" "$HOME"
VELUNDA_BUILD_DIR="$BUILD" "$SOURCE/scripts/install-inkscape.sh" --no-build >/dev/null || exit 1
PYTHON="$(command -v python3)"
cat >"$INKSCAPE_PROFILE_DIR/preferences.xml" <<PREFS
<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<inkscape version="1.2.2" xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd" xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape">
  <group id="extensions"
    org.velunda.install.install-palettes="true"
    org.velunda.install.install-symbol-libraries="true"
    org.velunda.select_elements.select-manual="true"
    org.velunda.select_elements.python-path="$PYTHON" />
</inkscape>
PREFS
cat >"$WORK/design.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" xmlns:velunda="http://velunda.org/namespace" width="200" height="200">
<metadata><velunda:velunda_svg_version>3</velunda:velunda_svg_version></metadata>
<g id="layer1" inkscape:groupmode="layer">
<path id="man1" d="M 10 10 L 50 10" style="fill:none;stroke:blue" velunda:stroke_method="manual_stitch"/>
<path id="run1" d="M 10 30 L 50 30" style="fill:none;stroke:blue"/>
<path id="man2" d="M 10 50 L 50 50" style="fill:none;stroke:red" velunda:stroke_method="manual_stitch"/>
<path id="fill1" d="M 100 100 L 150 100 L 150 150 Z" style="fill:green"/>
</g></svg>
SVG
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# --- install, from its menu action
# The command's success message opens Inkscape's message window, which
# holds a batch run: wait until the last file is in place, then end it.
timeout 300 xvfb-run -a inkscape --with-gui --batch-process \
  --actions="org.velunda.install.noprefs;export-filename:$WORK/after_install.svg;export-do" "$WORK/design.svg" \
  >"$WORK/install.log" 2>&1 &
installer=$!
for _ in $(seq 1 300); do
  all_there=1
  for library in "$SOURCE"/addons/symbols/*; do
    cmp -s "$library" "$INKSCAPE_PROFILE_DIR/symbols/$(basename "$library")" || all_there=0
  done
  [ "$all_there" = 1 ] && break
  kill -0 "$installer" 2>/dev/null || break
  sleep 1
done
kill "$installer" 2>/dev/null
wait "$installer" 2>/dev/null
for palette in "$SOURCE"/palettes/*; do
  cmp -s "$palette" "$INKSCAPE_PROFILE_DIR/palettes/$(basename "$palette")" || fail "palette $(basename "$palette") not installed"
done
for library in "$SOURCE"/addons/symbols/*; do
  cmp -s "$library" "$INKSCAPE_PROFILE_DIR/symbols/$(basename "$library")" || fail "symbol library $(basename "$library") not installed"
done

# --- the helper layers, from their menu actions (both commands are silent
# when they succeed, so Inkscape shows no message that would hold it)
for command in density-map display-stacking-order; do
  timeout 300 xvfb-run -a inkscape --with-gui --batch-process \
    --actions="org.velunda.$command.noprefs;export-filename:$WORK/$command.svg;export-do" "$WORK/design.svg" \
    >"$WORK/$command.log" 2>&1
done
grep -q 'id="__velunda_density_plan__"' "$WORK/density-map.svg" 2>/dev/null &&
  grep -q 'id="density_marker' "$WORK/density-map.svg" || fail "density_map drew no density layer"
[ "$(grep -c '<tspan' "$WORK/display-stacking-order.svg" 2>/dev/null)" = 4 ] ||
  fail "display_stacking_order did not number the four objects"

# --- select_elements: Inkscape with its window; the command run by its
# action over the bus as the menu runs it; then the selection is marked
# and the drawing exported.
xvfb-run -a inkscape --with-gui "$WORK/design.svg" >"$WORK/select.log" 2>&1 &
INKSCAPE_PID=$!
activate() {
  timeout 150 gdbus call --session --dest org.inkscape.Inkscape --object-path /org/inkscape/Inkscape \
    --timeout 120 --method org.gtk.Actions.Activate "$@" >/dev/null
}
for _ in $(seq 1 60); do
  sleep 2
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.inkscape.Inkscape 2>/dev/null | grep -q true && break
done
sleep 10
activate select-by-id "[<'fill1'>]" "{}"
activate select-clear "@av []" "{}"
activate org.velunda.select-elements.noprefs "@av []" "{}"
# The selection script hands its requests over once the command has ended.
sleep 8
activate object-set-attribute "[<'data-picked,yes'>]" "{}"
activate export-filename "[<'$WORK/selected.svg'>]" "{}"
activate export-do "@av []" "{}"
sleep 2
picked=$("$PYTHON" - "$WORK/selected.svg" <<'PY'
import re, sys
try:
    text = open(sys.argv[1]).read()
except OSError:
    sys.exit(0)
print(",".join(re.search(r'id="([^"]+)"', p).group(1) for p in re.findall(r"<path[^>]*>", text) if "data-picked" in p))
PY
)
[ "$picked" = "man1,man2" ] || fail "select_elements selected '$picked' instead of 'man1,man2'"

if [ "$failures" -eq 0 ]; then
  echo "doc tools e2e: 4 passed, 0 failed"
  exit 0
fi
echo "doc tools e2e: $failures failed"
exit 1
