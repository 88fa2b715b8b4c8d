#!/usr/bin/env bash
# The small editing commands from the real Inkscape's menu actions: installs
# into a scratch profile, then runs flip, remove duplicated points, unlink
# clone and jump to trim on a tiny design in one GUI run under Xvfb, and
# test swatches through its window (Apply clicked with xdotool) on an Xvfb
# of its own.
# Inkscape exits 0 even when an extension fails, so the checks look at the
# document that comes out.
# Usage: editing_e2e.sh <source dir> <build dir>
set -uo pipefail
SOURCE="$1"
BUILD="$2"
source "$SOURCE/tests/e2e/e2e_session.sh"
e2e_require inkscape xvfb-run
e2e_install_profile

# Versioned, so that no update question holds the run up.
cat >"$WORK/design.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" xmlns:velunda="http://velunda.org/namespace"
     width="100mm" height="100mm" viewBox="0 0 100 100">
  <metadata><velunda:velunda_svg_version>3</velunda:velunda_svg_version></metadata>
  <g id="layer1" inkscape:groupmode="layer" inkscape:label="Layer">
    <path id="satin" style="fill:none;stroke:#000000;stroke-width:0.3" velunda:satin_column="true"
          d="M 0,80 L 20,80 M 0,85 L 20,85"/>
    <path id="twice" style="fill:none;stroke:#00ff00;stroke-width:0.3" d="M 0,50 L 10,50 L 10,50 L 20,50"/>
    <path id="a" style="fill:none;stroke:#ff0000;stroke-width:0.3" d="M 0,10 L 20,10"/>
    <path id="b" style="fill:none;stroke:#ff0000;stroke-width:0.3" d="M 25,10 L 45,10"/>
    <path id="f" style="fill:#0000ff;stroke:none" d="M 10,20 H 30 V 40 H 10 Z"/>
    <use id="c" xlink:href="#f" transform="translate(60,0)"/>
  </g>
</svg>
SVG
timeout 300 xvfb-run -a inkscape --with-gui --batch-process \
  --actions="select-by-id:satin;org.velunda.flip.noprefs;select-clear;select-by-id:twice;org.velunda.remove-duplicated-points.noprefs;select-clear;select-by-id:c;org.velunda.unlink-clone.noprefs;select-clear;org.velunda.jump-to-trim.noprefs;export-filename:$WORK/out.svg;export-do" \
  "$WORK/design.svg" >"$WORK/inkscape.log" 2>&1

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
# One element per line, whitespace folded, for grep.
elements() { tr '\n' ' ' <"$WORK/out.svg" | sed 's/  */ /g; s/</\n</g'; }
if [ ! -s "$WORK/out.svg" ]; then
  fail "the editing run wrote no document"
  cat "$WORK/inkscape.log" >&2
  exit 1
fi
elements | grep 'id="satin"' | grep -q 'd="M 0 85 L 20 85 M 0 80 L 20 80"' || fail "flip did not swap the rails"
elements | grep 'id="twice"' | grep -q 'd="M 0 50 L 10 50 L 20 50"' || fail "remove duplicated points kept the repeat"
elements | grep -q '<use' && fail "unlink clone left the clone"
elements | grep '<path' | grep 'id="c"' | grep -q 'translate(60' || fail "unlink clone made no copy under the clone's id"
elements | grep 'id="a"' | grep -q 'velunda:trim_after="true"' || fail "jump to trim did not trim the 5 mm jump"
elements | grep 'id="b"' | grep -q 'trim_after' && fail "jump to trim trimmed the last element"
[ "$failed" = 0 ] || cat "$WORK/inkscape.log" >&2

# Test swatches: the window opens from the menu action; Apply with the
# initial settings replaces the path by one copy carrying the first
# parameter at the start value.
if command -v xdotool >/dev/null && command -v Xvfb >/dev/null; then
  e2e_start_xvfb 141 190
  inkscape --with-gui --batch-process \
    --actions="select-by-id:twice;org.velunda.test-swatches.noprefs;export-filename:$WORK/swatches.svg;export-do" \
    "$WORK/design.svg" >"$WORK/swatches.log" 2>&1 &
  INKSCAPE_PID=$!
  window=""
  for _ in $(seq 240); do
    window="$(xdotool search --name '^Generate Swatches$' 2>/dev/null | head -1)"
    [ -n "$window" ] && break
    sleep 0.5
  done
  if [ -z "$window" ]; then
    fail "the test swatches window did not open"
  else
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # Apply sits in the bottom right corner.
    xdotool mousemove $((X + WIDTH - 60)) $((Y + HEIGHT - 28)) click 1
    for _ in $(seq 120); do kill -0 "$INKSCAPE_PID" 2>/dev/null || break; sleep 0.5; done
    INKSCAPE_PID=""
    if [ ! -s "$WORK/swatches.svg" ]; then
      fail "test swatches wrote no document"
      cat "$WORK/swatches.log" >&2
    else
      swatches() { tr '\n' ' ' <"$WORK/swatches.svg" | sed 's/  */ /g; s/</\n</g'; }
      swatches | grep -q 'id="twice"' && fail "test swatches kept the original"
      swatches | grep '<path' | grep 'M 0,50' | grep -q 'velunda:running_stitch_tolerance_mm="2.5"' ||
        fail "test swatches wrote no copy with the start value"
    fi
  fi
else
  echo "xdotool or Xvfb missing: test swatches check skipped" >&2
fi
exit "$failed"
