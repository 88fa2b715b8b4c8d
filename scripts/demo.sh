#!/usr/bin/env bash
# Installs what is missing, builds the program and runs its main job on an
# example design.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${VELUNDA_BUILD_DIR:-$ROOT/build}"
OUT="${1:-$ROOT/out}"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh" velunda
mkdir -p "$OUT"
# Until machine-file export exists: load the design, move the stem behind
# the petals (stitching order) and write the document back.
"$BUILD/bin/velunda" --extension=reorder --id=petals --id=stem "$ROOT/examples/flower.svg" > "$OUT/flower.svg"
echo "demo: wrote $OUT/flower.svg"
