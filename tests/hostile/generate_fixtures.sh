#!/usr/bin/env bash
# Writes the hostile documents that are too large to keep in the repository
# into the folder given as the only argument.
set -euo pipefail
OUT=$1
mkdir -p "$OUT"
HEAD='<svg xmlns="http://www.w3.org/2000/svg" xmlns:velunda="http://velunda.org/namespace" width="200mm" height="200mm" viewBox="0 0 200 200">'

# 100,000 groups nested in each other around one small fill (about 0.7 MB).
awk -v head="$HEAD" 'BEGIN {
  print head
  for (i = 0; i < 100000; i++) printf "<g>"
  printf "<rect id=\"deep\" x=\"10\" y=\"10\" width=\"20\" height=\"20\" style=\"fill:#ff0000\"/>"
  for (i = 0; i < 100000; i++) printf "</g>"
  print "\n</svg>"
}' > "$OUT/nested_100000_groups.svg"

# 9,000 nested groups: deep, but within what the program reads.
awk -v head="$HEAD" 'BEGIN {
  print head
  for (i = 0; i < 9000; i++) printf "<g>"
  printf "<rect id=\"deep\" x=\"10\" y=\"10\" width=\"20\" height=\"20\" style=\"fill:#ff0000\"/>"
  for (i = 0; i < 9000; i++) printf "</g>"
  print "\n</svg>"
}' > "$OUT/nested_9000_groups.svg"

# One stroke of 10,000,000 tiny segments (about 30 MB).
awk -v head="$HEAD" 'BEGIN {
  print head
  printf "<path id=\"long\" style=\"fill:none;stroke:#000000\" d=\"M 10,10"
  for (i = 0; i < 5000000; i++) printf " h.01v.01"
  print "\"/>\n</svg>"
}' > "$OUT/path_10000000_segments.svg"

# A style sheet of 200,000 rules (about 6 MB) over a few hundred objects.
awk -v head="$HEAD" 'BEGIN {
  print head
  printf "<style>"
  for (i = 0; i < 200000; i++) printf ".c%d{fill:#%06x}\n", i, (i * 2654435761) % 16777216
  print "</style>"
  for (i = 0; i < 400; i++)
    printf "<rect class=\"c%d\" x=\"%d\" y=\"%d\" width=\"4\" height=\"4\"/>\n", i * 97, (i % 20) * 9, int(i / 20) * 9
  print "</svg>"
}' > "$OUT/style_200000_rules.svg"

# One entity of 100,000 characters used 50,000 times (a 250 kB file that
# stands for 5 GB of text), in an attribute and in a text.
awk 'BEGIN {
  printf "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY e \""
  for (i = 0; i < 100000; i++) printf "x"
  printf "\">]>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\">\n"
  printf "<path id=\"p\" style=\"fill:none;stroke:#000000\" d=\"M 10,10 L 90,90\" class=\""
  for (i = 0; i < 50000; i++) printf "&e;"
  print "\"/>\n</svg>"
}' > "$OUT/entity_multiplied_attribute.svg"
awk 'BEGIN {
  printf "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY e \""
  for (i = 0; i < 100000; i++) printf "x"
  printf "\">]>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\">\n"
  printf "<path id=\"p\" style=\"fill:none;stroke:#000000\" d=\"M 10,10 L 90,90\"/><text id=\"t\">"
  for (i = 0; i < 50000; i++) printf "&e;"
  print "</text>\n</svg>"
}' > "$OUT/entity_multiplied_text.svg"

# Names a document gives itself that point out of the folder a command
# writes into: relative, absolute (at a file beside this folder, which must
# stay as it is) and with backslashes.
SMALL='<path id="p" style="fill:none;stroke:#000000" d="M 10,10 L 90,90"/>'
docname() {
  printf '<svg xmlns="http://www.w3.org/2000/svg" xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd" width="100mm" height="100mm" viewBox="0 0 100 100" sodipodi:docname="%s">%s</svg>\n' "$1" "$SMALL"
}
VICTIM=$(cd "$OUT/.." && pwd)/victim.svg
printf 'the user file\n' > "$VICTIM"
docname "../../escaped/victim.svg" > "$OUT/docname_relative.svg"
docname "$VICTIM" > "$OUT/docname_absolute.svg"
docname '..\..\Windows\evil.svg' > "$OUT/docname_backslash.svg"
docname "" > "$OUT/docname_empty.svg"

# Parameters that ran away before any budget looked at them, and numbers
# that move needle points beyond what a machine file holds: each document
# holds one object on an 80 mm square or line.
param_document() {
  printf '<svg xmlns="http://www.w3.org/2000/svg" xmlns:velunda="http://velunda.org/namespace" width="200mm" height="200mm" viewBox="0 0 200 200">%s</svg>\n' "$1" > "$OUT/$2"
}
SQUARE_80='d="M 10,10 H 90 V 90 H 10 Z" style="fill:#ff0000;stroke:none"'
LINE_80='d="M 10,100 C 40,60 60,140 90,100" style="fill:none;stroke:#0000ff;stroke-width:0.3"'
SATIN='d="M 10,100 L 90,100 M 10,110 L 90,110" style="fill:none;stroke:#00ff00;stroke-width:0.3" velunda:satin_column="true"'
param_document "<path id=\"p\" $SQUARE_80 velunda:pull_compensation_mm=\"1000\"/>" param_fill_pull_compensation_1000.svg
param_document "<path id=\"p\" $SQUARE_80 velunda:pull_compensation_mm=\"1000000\"/>" param_fill_pull_compensation_1e6.svg
param_document "<path id=\"p\" $LINE_80 velunda:stroke_method=\"ripple_stitch\" velunda:line_count=\"1000000\"/>" param_ripple_line_count_1e6.svg
param_document "<path id=\"p\" $LINE_80 velunda:stroke_method=\"ripple_stitch\" velunda:line_count=\"10000000\"/>" param_ripple_line_count_1e7.svg
param_document "<path id=\"p\" $SQUARE_80 velunda:fill_method=\"circular_fill\" velunda:running_stitch_length_mm=\"0\"/>" param_circular_running_length_0.svg
param_document "<path id=\"p\" $SATIN velunda:pull_compensation_mm=\"1000000000\"/>" param_satin_pull_compensation_1e9.svg
param_document "<path id=\"p\" $SATIN velunda:random_width_increase_percent=\"1000000000\"/>" param_satin_random_width_1e9.svg
param_document "<path id=\"p\" $LINE_80 velunda:stroke_method=\"zigzag_stitch\" velunda:stroke_pull_compensation_mm=\"1000000000\"/>" param_zigzag_pull_compensation_1e9.svg
