#!/usr/bin/env bash
# Extracts the translatable texts of the sources (marked with _() and N_())
# into the catalogue template locales/velunda.pot, or into the file given.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${1:-$ROOT/locales/velunda.pot}"
mkdir -p "$(dirname "$OUT")"
cd "$ROOT"
find app lib platform -name '*.cpp' -o -name '*.hpp' | LC_ALL=C sort > "$OUT.files"
xgettext --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_ --add-comments=TRANSLATORS \
  --package-name=velunda --package-version="$(head -n1 VERSION)" \
  --files-from="$OUT.files" --output="$OUT"
rm -f "$OUT.files"
echo "extract-messages: wrote $OUT"
