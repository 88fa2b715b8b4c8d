#!/usr/bin/env bash
# Regenerates Velunda's own fonts under fonts/ from Debian's font packages
# (hershey-fonts-data, fonts-dejavu-core): builds velunda and the font
# generator tools/fontgen, writes every font folder (glyph files, font.json,
# LICENSE) and renders each font's preview.png with the program itself
# (batch lettering of the font's name, then a realistic PNG through
# Inkscape). The output is committed; run this only after changing the
# generator.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${VELUNDA_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh" velunda velunda_fontgen
"$BUILD/tools/velunda_fontgen" "$ROOT/fonts"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
printf '%s\n' '<svg xmlns="http://www.w3.org/2000/svg" width="600mm" height="100mm" viewBox="0 0 600 100"></svg>' \
  >"$WORK/empty.svg"
for font in "$ROOT"/fonts/*/; do
  name="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["name"])' "$font/font.json")"
  rm -f "$WORK"/*.zip "$WORK"/0*
  "$BUILD/bin/velunda" --extension=batch_lettering --text="$name" --font="$name" --file-formats=svg \
    "$WORK/empty.svg" >"$WORK/preview.zip"
  (cd "$WORK" && unzip -q -o preview.zip)
  "$BUILD/bin/velunda" --extension=png_realistic --dpi=60 "$WORK"/000*.svg >"$WORK/preview.png"
  # Trimmed to the stitches, on a transparent background.
  convert "$WORK/preview.png" -trim +repage -strip "$font/preview.png"
done
