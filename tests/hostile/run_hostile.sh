#!/usr/bin/env bash
# Runs the built program on hostile documents, one process per run, and
# fails when a run crashes (a status other than 0 or 1, or a bug report on
# the error stream), takes more than 30 s or more than 1 GB of memory
# (maximum resident set size).
#
# Every *.svg in fixtures/ and every document that generate_fixtures.sh
# writes is exported to DST; commands.tsv adds other command lines for some
# of them. New fixtures dropped into fixtures/ are picked up by the glob.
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
GENERATED="$WORK/generated"
"$HERE/generate_fixtures.sh" "$GENERATED" || { echo "FAIL: cannot generate fixtures"; exit 1; }

passed=0
failed=0

find_fixture() {
  if [ -f "$HERE/fixtures/$1" ]; then echo "$HERE/fixtures/$1"; else echo "$GENERATED/$1"; fi
}

# run <label> <document> <args...>
run() {
  local label=$1 document=$2
  shift 2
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
  if [ "$rss" -gt "$MAX_RSS_KB" ]; then problems+=" max RSS ${rss} kB;"; fi
  if awk -v s="$seconds" -v m="$MAX_SECONDS" 'BEGIN {exit !(s > m)}'; then problems+=" ${seconds} s;"; fi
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
  run "$(basename "$document") dst" "$document" --extension=output --format=dst
done

while IFS=$'\t' read -r name args; do
  case "$name" in ''|'#'*) continue ;; esac
  # The arguments are fixed words of the table: split them on blanks.
  read -r -a words <<<"$args"
  run "$name ${args}" "$(find_fixture "$name")" "${words[@]}"
done <"$HERE/commands.tsv"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
