#!/usr/bin/env bash
# Draws the window pictures in icons/ (button pictures, slider markers, the
# window icon and the logo) from glyphs of the DejaVu fonts and plain shapes.
# The PNGs are checked in; run this again after changing a picture here.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="$ROOT/icons"
CONVERT=/usr/bin/convert
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
mkdir -p "$OUT"

glyph() {  # name glyph colour [pointsize]
  local size="${4:-26}"
  "$CONVERT" -size 32x32 xc:none -font "$FONT" -pointsize "$size" -fill "$3" -gravity center \
    -annotate +0+0 "$2" "PNG32:$OUT/$1.png"
}

for variant in "" "_dark"; do
  ink="#303030"; [ -n "$variant" ] && ink="#e8e8e8"
  glyph "slower$variant" "▼" "$ink" 22
  glyph "faster$variant" "▲" "$ink" 22
  glyph "backward_stitch$variant" "◂" "$ink" 30
  glyph "forward_stitch$variant" "▸" "$ink" 30
  glyph "backward_command$variant" "⇤" "$ink" 28
  glyph "forward_command$variant" "⇥" "$ink" 28
  glyph "direction$variant" "⇄" "$ink" 28
  glyph "play$variant" "▶" "$ink" 26
  glyph "restart$variant" "↻" "$ink" 28
  glyph "npp$variant" "⊙" "$ink" 28
  glyph "jump$variant" "↷" "$ink" 28
  glyph "trim$variant" "✂" "$ink" 26
  glyph "stop$variant" "■" "$ink" 22
  glyph "color_change$variant" "◐" "$ink" 26
  glyph "info$variant" "ℹ" "$ink" 28
  glyph "cursor$variant" "✛" "$ink" 28
  glyph "page$variant" "▯" "$ink" 30
  glyph "settings$variant" "⚙" "$ink" 28
  glyph "detach_window$variant" "⧉" "$ink" 26
done

# The window icon: an embroidery hoop with a row of coloured stitches and a
# needle.
"$CONVERT" -size 256x256 xc:none \
  -fill none -stroke '#b07a3a' -strokewidth 18 -draw 'circle 128,128 128,22' \
  -stroke '#d9a866' -strokewidth 6 -draw 'circle 128,128 128,22' \
  -stroke '#c0392b' -strokewidth 10 -draw 'polyline 62,150 86,110 110,150 134,110 158,150 182,110 196,134' \
  -stroke '#2471a3' -strokewidth 10 -draw 'polyline 70,178 96,160 122,178 148,160 174,178 190,166' \
  -stroke '#555555' -strokewidth 6 -draw 'line 150,60 210,200' \
  -fill none -stroke '#555555' -strokewidth 3 -draw 'ellipse 153,68 4,9 0,360' \
  "PNG32:$OUT/velunda256x256.png"

# The logo of the About window: the icon beside the name.
"$CONVERT" -size 520x180 xc:none \
  \( "$OUT/velunda256x256.png" -resize 160x160 \) -geometry +10+10 -composite \
  -font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf -pointsize 64 -fill '#2c3e50' \
  -annotate +190+112 'Velunda' \
  -stroke '#c0392b' -strokewidth 5 -fill none -draw 'polyline 192,136 212,150 232,136 252,150 272,136 292,150 312,136 332,150 352,136 372,150 392,136 412,150 432,136' \
  "PNG32:$OUT/velunda_colour_logo.png"
echo "icons written to $OUT"
