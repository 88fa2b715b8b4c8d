#!/usr/bin/env bash
# Velunda inside the real Inkscape: installs into a scratch profile with the
# install script, then saves a design as machine files through Inkscape's
# export, opens a machine file, and runs one effect through the GUI under
# Xvfb. Inkscape exits 0 even when an extension fails, so every check looks
# at the files that come out.
# Usage: inkscape_e2e.sh <source dir> <build dir>
set -uo pipefail
SOURCE="$1"
BUILD="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# Inkscape hands the program a copy that carries the document's file name,
# which machine files store as the design name; the direct run must see the
# same name.
DESIGN="$WORK/flower.svg"
sed '0,/<svg /s//<svg sodipodi:docname="flower.svg" /' "$SOURCE/examples/flower.svg" >"$DESIGN"
export INKSCAPE_PROFILE_DIR="$WORK/profile"
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$WORK/home/.config"
export XDG_CACHE_HOME="$WORK/home/.cache"
mkdir -p "$HOME" "$INKSCAPE_PROFILE_DIR"
failed=0
# The same bytes; a JEF header carries the time of writing (14 digits from
# byte 8), which may tick between the two runs.
same_machine_file() {
  if [ "$1" = jef ]; then
    cmp -s <(head -c 8 "$2"; tail -c +23 "$2") <(head -c 8 "$3"; tail -c +23 "$3")
  else
    cmp -s "$2" "$3"
  fi
}
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

if ! command -v inkscape >/dev/null; then
  echo "inkscape is not installed" >&2
  exit 1
fi

VELUNDA_BUILD_DIR="$BUILD" "$SOURCE/scripts/install-inkscape.sh" --no-build >/dev/null || fail "install"
INSTALLED="$INKSCAPE_PROFILE_DIR/extensions/velunda"
[ -x "$INSTALLED/bin/velunda" ] || fail "program not installed"
[ -x "$INSTALLED/bin/velunda_windows" ] || fail "window program not installed"
[ -f "$INSTALLED/velunda_output_dst.inx" ] || fail "description files not installed"
[ ! -e "$INSTALLED/bin/velunda-dev-root" ] || fail "installed copy marked as development run"
[ -f "$INSTALLED/symbols/velunda.svg" ] || fail "symbols not installed"

# The installed copy runs in packaged mode and finds its data in the bundle:
# adding a document command needs the symbol library.
if ! "$INSTALLED/bin/velunda" --extension=global_commands --origin=true "$DESIGN" >"$WORK/origin.svg" 2>"$WORK/origin.err" ||
  ! grep -q 'id="velunda_origin"' "$WORK/origin.svg"; then
  fail "installed program cannot add a command symbol"; cat "$WORK/origin.err" >&2
fi

# Saving: Inkscape's export must give the very bytes the program writes.
for ext in dst pes jef exp vp3; do
  "$BUILD/bin/velunda" --extension=output --format="$ext" "$DESIGN" >"$WORK/direct.$ext" 2>"$WORK/direct.err"
  timeout 120 inkscape "$DESIGN" --export-filename="$WORK/inkscape.$ext" >"$WORK/inkscape.log" 2>&1
  if [ ! -s "$WORK/direct.$ext" ]; then
    fail "velunda wrote no $ext file"; cat "$WORK/direct.err" >&2
  elif [ ! -s "$WORK/inkscape.$ext" ]; then
    fail "inkscape wrote no $ext file"; cat "$WORK/inkscape.log" >&2
  elif ! same_machine_file "$ext" "$WORK/direct.$ext" "$WORK/inkscape.$ext"; then
    fail "$ext export through inkscape differs from velunda's own"
  fi
done

# The zip archive: ".zip" also belongs to Inkscape's own media archive, so
# the export names Velunda's extension. The dialog chooses no format by
# default (and then nothing is written), so the profile's preferences choose
# DST, as Inkscape keeps them after the dialog was used.
cp "$INKSCAPE_PROFILE_DIR/preferences.xml" "$WORK/preferences.saved" 2>/dev/null || true
cat >"$INKSCAPE_PROFILE_DIR/preferences.xml" <<'PREFS'
<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<inkscape xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" version="1">
  <group id="extensions" org.velunda.zip.format-dst="true"/>
</inkscape>
PREFS
timeout 120 inkscape "$DESIGN" --export-extension=org.velunda.zip --export-filename="$WORK/design.zip" \
  >"$WORK/zip.log" 2>&1
if [ "$(head -c 2 "$WORK/design.zip" 2>/dev/null)" != "PK" ]; then
  fail "inkscape wrote no zip archive"; cat "$WORK/zip.log" >&2
elif ! grep -aq "flower.dst" "$WORK/design.zip"; then
  fail "the zip archive lacks the DST file"
fi
if [ -f "$WORK/preferences.saved" ]; then
  cp "$WORK/preferences.saved" "$INKSCAPE_PROFILE_DIR/preferences.xml"
  rm -f "$WORK/preferences.saved"
else
  rm -f "$INKSCAPE_PROFILE_DIR/preferences.xml"
fi

# Batch lettering is a save type too. Its dialog values come from the
# profile's preferences, as Inkscape keeps them after the dialog was used.
cp "$INKSCAPE_PROFILE_DIR/preferences.xml" "$WORK/preferences.saved" 2>/dev/null || true
cat >"$INKSCAPE_PROFILE_DIR/preferences.xml" <<'PREFS'
<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<inkscape xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" version="1">
  <group id="extensions" org.velunda.batch_lettering.text="Tom\nAnn"
         org.velunda.batch_lettering.font="Velunda Sans Running" org.velunda.batch_lettering.file-formats="dst"/>
</inkscape>
PREFS
timeout 120 inkscape "$DESIGN" --export-extension=org.velunda.batch_lettering \
  --export-filename="$WORK/names.zip" >"$WORK/batch.log" 2>&1
if [ "$(head -c 2 "$WORK/names.zip" 2>/dev/null)" != "PK" ]; then
  fail "inkscape wrote no batch lettering archive"; cat "$WORK/batch.log" >&2
elif ! grep -aq "001-Ann.dst" "$WORK/names.zip"; then
  fail "the batch lettering archive lacks a name's file"
fi
if [ -f "$WORK/preferences.saved" ]; then
  cp "$WORK/preferences.saved" "$INKSCAPE_PROFILE_DIR/preferences.xml"
else
  rm -f "$INKSCAPE_PROFILE_DIR/preferences.xml"
fi

# The PNG images are save formats. Inkscape's command line keeps ".png" for
# its own export, so they are saved through File > Save As in the GUI. The
# document is the hostile one whose page colour carries further editor
# actions: the image must come out, and the file those actions name must
# stay as it was.
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  INJECTED=/tmp/velunda-action-injection-target.svg
  echo untouched >"$INJECTED"
  cp "$SOURCE/tests/hostile/fixtures/action_injection_pagecolor.svg" "$WORK/hostile.svg"
  timeout 400 xvfb-run -a -s "-screen 0 1400x1000x24" "$SOURCE/tests/e2e/save_as_gui.sh" "$WORK/hostile.svg" \
    "$WORK/hostile.png" "Velunda: realistic PNG" >"$WORK/png.log" 2>&1
  if [ "$(head -c 4 "$WORK/hostile.png" 2>/dev/null | tail -c 3)" != "PNG" ]; then
    fail "Save As realistic PNG wrote no image"; cat "$WORK/png.log" >&2
  fi
  [ "$(cat "$INJECTED")" = untouched ] || fail "the page colour's actions overwrote $INJECTED"
  rm -f "$INJECTED"
else
  echo "xvfb-run or xdotool missing: PNG save check skipped" >&2
fi

# Opening a machine file gives a drawing of its stitches.
cp "$WORK/direct.dst" "$WORK/sample.dst"
timeout 120 inkscape "$WORK/sample.dst" --export-filename="$WORK/opened.svg" >"$WORK/open.log" 2>&1
if [ ! -s "$WORK/opened.svg" ]; then
  fail "inkscape could not open a dst file"; cat "$WORK/open.log" >&2
elif ! grep -q "<path" "$WORK/opened.svg"; then
  fail "the opened dst file draws no stitches"
elif ! grep -q "sample" "$WORK/opened.svg"; then
  fail "the stitch layer is not named after the file"
fi

# One effect through the GUI: the stitch plan preview adds its layer.
# Inkscape names an effect's action after its id with "_" turned into "-".
if command -v xvfb-run >/dev/null; then
  cp "$DESIGN" "$WORK/design.svg"
  timeout 180 xvfb-run -a inkscape --with-gui --batch-process \
    --actions="org.velunda.stitch-plan-preview.noprefs;export-filename:$WORK/preview.svg;export-do" \
    "$WORK/design.svg" >"$WORK/effect.log" 2>&1
  if [ ! -s "$WORK/preview.svg" ]; then
    fail "the effect run wrote no document"; cat "$WORK/effect.log" >&2
  elif ! grep -q "__velunda_stitch_plan__" "$WORK/preview.svg"; then
    fail "stitch plan preview did not add its layer"; cat "$WORK/effect.log" >&2
  fi
else
  echo "xvfb-run missing: effect check skipped" >&2
fi

# The thread list is a save type: the text list of the design's threads.
timeout 120 inkscape "$DESIGN" --export-extension=org.velunda.output.thread_list \
  --export-filename="$WORK/flower.txt" >"$WORK/threadlist.log" 2>&1
if ! grep -q "^Title: flower$" "$WORK/flower.txt" 2>/dev/null || ! grep -q "^1 .*(#[0-9a-f]\{6\})$" "$WORK/flower.txt"; then
  fail "inkscape wrote no thread list"; cat "$WORK/threadlist.log" >&2
fi

# Troubleshooting from the menu marks the problem of a broken satin column.
if command -v xvfb-run >/dev/null; then
  cat >"$WORK/broken.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"
     xmlns:velunda="http://velunda.org/namespace" width="100mm" height="100mm" viewBox="0 0 100 100">
  <metadata><velunda:velunda_svg_version>3</velunda:velunda_svg_version></metadata>
  <g id="layer1" inkscape:groupmode="layer" inkscape:label="Layer">
    <path id="satin" velunda:satin_column="true" d="M 10,70 L 90,70 M 10,60 L 10,60" style="fill:none;stroke:#0000ff"/>
  </g>
</svg>
SVG
  timeout 180 xvfb-run -a inkscape --with-gui --batch-process \
    --actions="org.velunda.troubleshoot.noprefs;export-filename:$WORK/troubleshoot.svg;export-do" \
    "$WORK/broken.svg" >"$WORK/troubleshoot.log" 2>&1
  if ! grep -q "__validation_layer__" "$WORK/troubleshoot.svg" 2>/dev/null ||
    ! grep -q "velunda__invalid_pointer__" "$WORK/troubleshoot.svg"; then
    fail "troubleshoot marked no problem"; cat "$WORK/troubleshoot.log" >&2
  fi
fi

# The tartan command from its menu entry: the editor window opens on the
# selected square; Ctrl+Enter applies its starting pattern, and the square
# becomes a tartan fill.
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  cat >"$WORK/tartan.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="40mm" height="40mm" viewBox="0 0 40 40">
  <path id="tartan_square" d="M 5,5 H 35 V 35 H 5 Z" style="fill:#ff0000"/>
</svg>
SVG
  # shellcheck disable=SC2016
  timeout 240 xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    inkscape --with-gui --batch-process \
      --actions="select-by-id:tartan_square;org.velunda.tartan.noprefs;export-filename:$1;export-do" \
      "$2" >"$3" 2>&1 &
    inkscape_pid=$!
    window="$(timeout 150 xdotool search --sync --name "^Velunda Tartan$" 2>/dev/null | head -1)"
    if [ -n "$window" ]; then
      sleep 3
      xdotool windowfocus --sync "$window" 2>/dev/null
      xdotool key --clearmodifiers ctrl+Return
    else
      echo "the tartan window did not open" >>"$3"
    fi
    wait "$inkscape_pid"' _ "$WORK/tartan_out.svg" "$WORK/tartan.svg" "$WORK/tartan.log"
  if [ ! -s "$WORK/tartan_out.svg" ]; then
    fail "the tartan run wrote no document"; cat "$WORK/tartan.log" >&2
  elif ! grep -q 'velunda:fill_method="tartan_fill"' "$WORK/tartan_out.svg" ||
       ! grep -q 'velunda:tartan=' "$WORK/tartan_out.svg"; then
    fail "the tartan command did not set the tartan fill"; cat "$WORK/tartan.log" >&2
  fi
fi

# Uninstalling removes the whole folder.
"$SOURCE/scripts/install-inkscape.sh" --uninstall >/dev/null
[ ! -e "$INSTALLED" ] || fail "uninstall left $INSTALLED"
exit "$failed"
