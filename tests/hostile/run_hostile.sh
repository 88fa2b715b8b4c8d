#!/usr/bin/env bash
# Runs the built program on hostile documents, one process per run, and
# fails when a run crashes (a status other than 0 or 1, or a bug report on
# the error stream), takes more than 30 s or more than 1 GB of memory
# (maximum resident set size).
#
# Every *.svg in fixtures/ and every document that generate_fixtures.sh
# writes is exported to DST; commands.tsv adds other command lines for some
# of them, with a tighter budget where one is given. New fixtures dropped
# into fixtures/ are picked up by the glob. The user's folders are filled
# with FIFOs and oversized files first, and at the end nothing may have
# been written outside the scratch folder's own places.
#
# Usage: run_hostile.sh <folder of this script> <velunda executable>
set -uo pipefail
HERE=$(cd "$1" && pwd)
VELUNDA=$2
MAX_RSS_KB=$((1024 * 1024))
MAX_SECONDS=30
# A hard stop well past the limits, so that a run that goes wrong cannot
# take the machine with it: killed runs fail.
HARD_SECONDS=90
HARD_MEMORY_KB=$((4 * 1024 * 1024))

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# A user folder of its own: settings and stitch cache start empty.
export XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$XDG_CONFIG_HOME"
# Temporary files go three levels down in the scratch folder: a file name
# that climbs out of the program's temporary folder still lands in the
# scratch folder, where the check at the end finds it.
export TMPDIR="$WORK/tmp/a/b"
mkdir -p "$TMPDIR"
GENERATED="$WORK/generated"
"$HERE/generate_fixtures.sh" "$GENERATED" || { echo "FAIL: cannot generate fixtures"; exit 1; }
VICTIM="$WORK/victim.svg"
VICTIM_TEXT=$(cat "$VICTIM")

# The user's folders hold FIFOs and oversized files where settings, fonts,
# tiles and palettes belong: every run below meets them, and none may block
# on them or slow down because of them.
USER_DIR="$XDG_CONFIG_HOME/velunda"
PROFILE="$XDG_CONFIG_HOME/inkscape"
mkdir -p "$USER_DIR/fonts/hostile_fifo" "$USER_DIR/fonts/hostile_entities" "$PROFILE/palettes" \
  "$PROFILE/tiles/fifo_tile"
mkfifo "$USER_DIR/custom_dirs.json" "$USER_DIR/presets.json" "$USER_DIR/print_settings.json" \
  "$USER_DIR/fonts/hostile_fifo/font.json" "$USER_DIR/fonts/hostile_fifo/LICENSE" \
  "$USER_DIR/fonts/hostile_fifo/→.svg" "$PROFILE/tiles/fifo_tile/tile.json" "$PROFILE/tiles/fifo_tile/tile.svg" \
  "$PROFILE/palettes/Velunda Fifo.gpl"
# A palette of 8 MB (400,000 threads).
awk 'BEGIN {
  print "GIMP Palette\nName: Huge\nColumns: 4\n#"
  for (i = 0; i < 400000; i++) printf "%d %d %d Thread %d\n", i % 256, int(i / 256) % 256, 7, i
}' > "$PROFILE/palettes/Velunda Huge.gpl"
# A font whose glyph file multiplies one entity into 5 GB of text.
printf '{"name": "HostileEntities", "default_variant": "→"}\n' > "$USER_DIR/fonts/hostile_entities/font.json"
awk 'BEGIN {
  printf "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY e \""
  for (i = 0; i < 100000; i++) printf "x"
  printf "\">]>\n<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\">"
  printf "<g inkscape:groupmode=\"layer\" id=\"A\" inkscape:label=\"GlyphLayer-A\">"
  printf "<path style=\"fill:none;stroke:#000000\" d=\"M 0,0 L 10,-30\" class=\""
  for (i = 0; i < 50000; i++) printf "&e;"
  print "\"/></g></svg>"
}' > "$USER_DIR/fonts/hostile_entities/→.svg"

passed=0
failed=0

find_fixture() {
  if [ -f "$HERE/fixtures/$1" ]; then echo "$HERE/fixtures/$1"; else echo "$GENERATED/$1"; fi
}

# run <label> <max seconds> <max RSS in kB> <document> <args...>
run() {
  local label=$1 max_seconds=$2 max_rss_kb=$3 document=$4
  shift 4
  local out="$WORK/out" err="$WORK/err" stats="$WORK/stats"
  local start end status
  start=$(date +%s.%N)
  (
    ulimit -v "$HARD_MEMORY_KB"
    exec /usr/bin/time -v -o "$stats" timeout -s KILL "$HARD_SECONDS" "$VELUNDA" "$@" "$document"
  ) >"$out" 2>"$err" </dev/null
  status=$?
  end=$(date +%s.%N)
  local rss seconds
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$stats" 2>/dev/null)
  rss=${rss:-0}
  seconds=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", b - a}')
  local problems=""
  if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then problems+=" status $status;"; fi
  if grep -q "Traceback (most recent call first)" "$err"; then problems+=" bug report;"; fi
  if [ "$rss" -gt "$max_rss_kb" ]; then problems+=" max RSS ${rss} kB;"; fi
  if awk -v s="$seconds" -v m="$max_seconds" 'BEGIN {exit !(s > m)}'; then problems+=" ${seconds} s;"; fi
  local first_line
  first_line=$(grep -v '^\s*$' "$err" | head -n 1 | cut -c1-160)
  if [ -n "$problems" ]; then
    failed=$((failed + 1))
    echo "FAIL $label:$problems (status $status, ${seconds} s, ${rss} kB)"
    head -n 20 "$err" | sed 's/^/    /'
  else
    passed=$((passed + 1))
    echo "ok   $label (status $status, ${seconds} s, ${rss} kB) ${first_line}"
  fi
}

shopt -s nullglob
for document in "$HERE"/fixtures/*.svg "$GENERATED"/*.svg; do
  run "$(basename "$document") dst" "$MAX_SECONDS" "$MAX_RSS_KB" "$document" --extension=output --format=dst
done

while IFS=$'\t' read -r name args budget; do
  case "$name" in ''|'#'*) continue ;; esac
  # The arguments are fixed words of the table: split them on blanks.
  read -r -a words <<<"$args"
  # An optional budget of its own: "<seconds> <MB>".
  read -r seconds megabytes <<<"${budget:-}"
  run "$name ${args}" "${seconds:-$MAX_SECONDS}" "$(( ${megabytes:-$((MAX_RSS_KB / 1024))} * 1024 ))" \
    "$(find_fixture "$name")" "${words[@]}"
done <"$HERE/commands.tsv"

# Nothing may be written outside the files the runs were given: no file is
# left in the temporary folder (a name that climbed out of a command's own
# temporary folder lands there), and the file that absolute document names
# point at is unchanged.
stray=$(find "$WORK/tmp" -mindepth 1 -not -type d | head -n 5)
if [ -n "$stray" ]; then
  failed=$((failed + 1))
  echo "FAIL files written outside the runs' own folders:"
  echo "$stray" | sed 's/^/    /'
fi
if [ "$(cat "$VICTIM" 2>/dev/null)" != "$VICTIM_TEXT" ] || [ -n "$(find "$WORK" -maxdepth 1 -name 'victim.*' -not -name victim.svg)" ]; then
  failed=$((failed + 1))
  echo "FAIL the file beside the scratch folders was changed or got company: $(ls "$WORK")"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
