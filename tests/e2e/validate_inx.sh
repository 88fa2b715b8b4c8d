#!/usr/bin/env bash
# Every generated .inx file must satisfy Inkscape's RelaxNG schema.
# Usage: validate_inx.sh <velunda_inx program>
set -euo pipefail
SCHEMA=/usr/share/inkscape/extensions/inkscape.extension.rng
GENERATOR="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$GENERATOR" "$WORK"
count=0
failed=0
for file in "$WORK"/*.inx; do
  count=$((count + 1))
  if ! xmllint --noout --relaxng "$SCHEMA" "$file" 2>"$WORK/errors"; then
    cat "$WORK/errors" >&2
    failed=1
  fi
done
if [ "$count" = 0 ]; then
  echo "no .inx files generated" >&2
  exit 1
fi
for expected in velunda_output_dst.inx velunda_input_dst.inx velunda_output_zip.inx velunda_stitch_plan_preview.inx; do
  if [ ! -f "$WORK/$expected" ]; then
    echo "missing $expected" >&2
    failed=1
  fi
done
exit "$failed"
