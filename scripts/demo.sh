#!/usr/bin/env bash
# Installs what is missing, builds the program and runs its main job on an
# example design: the flower exported as Tajima (DST) and Brother (PES)
# machine files.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${VELUNDA_BUILD_DIR:-$ROOT/build}"
OUT="${1:-$ROOT/out}"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh" velunda
mkdir -p "$OUT"
for format in dst pes; do
  target="$OUT/flower.$format"
  # The program reports problems on the error stream and may still exit 0
  # with nothing written; only a complete file replaces the old one.
  "$BUILD/bin/velunda" --extension=output --format="$format" "$ROOT/examples/flower.svg" > "$target.part"
  if [ ! -s "$target.part" ]; then
    rm -f "$target.part"
    echo "demo: exporting flower.$format failed" >&2
    exit 1
  fi
  mv "$target.part" "$target"
  echo "demo: wrote $target"
done
