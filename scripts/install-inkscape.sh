#!/usr/bin/env bash
# Installs Velunda into Inkscape's user extensions folder in the packaged
# layout, or removes it again.
#
#   scripts/install-inkscape.sh              build, then install
#   scripts/install-inkscape.sh --no-build   install what the build dir holds
#   scripts/install-inkscape.sh --uninstall  remove the installed copy
#
# Target: $INKSCAPE_PROFILE_DIR/extensions/velunda when INKSCAPE_PROFILE_DIR
# is set, else ~/.config/inkscape/extensions/velunda. The build directory is
# $VELUNDA_BUILD_DIR (default build/).
#
# Layout (the program finds its bundle as the parent of its own folder):
#   velunda/bin/velunda             the program Inkscape starts
#   velunda/bin/velunda_windows     its window commands (started by velunda)
#   velunda/bin/{icons,locales,print}  resource folders
#   velunda/{palettes,symbols,fonts,tiles,addons,dbus,VERSION,LICENSE}
#   velunda/*.inx                   Inkscape's description files
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${VELUNDA_BUILD_DIR:-$ROOT/build}"
PROFILE="${INKSCAPE_PROFILE_DIR:-$HOME/.config/inkscape}"
TARGET="$PROFILE/extensions/velunda"

build=1
case "${1:-}" in
  --uninstall)
    rm -rf "$TARGET"
    echo "Removed $TARGET"
    exit 0
    ;;
  --no-build) build=0 ;;
  "") ;;
  *)
    echo "usage: $0 [--no-build | --uninstall]" >&2
    exit 1
    ;;
esac

if [ "$build" = 1 ]; then
  VELUNDA_BUILD_DIR="$BUILD" "$ROOT/scripts/build.sh" velunda velunda_windows velunda_inx
fi
for program in velunda velunda_windows velunda_inx; do
  if [ ! -x "$BUILD/bin/$program" ]; then
    echo "$BUILD/bin/$program is missing: build first" >&2
    exit 1
  fi
done

# A fresh copy each time, so that files of an older version do not linger.
rm -rf "$TARGET"
mkdir -p "$TARGET/bin"
# Only the programs: the build tree's velunda-dev-root marker would turn the
# installed copy into a development run of this checkout.
cp "$BUILD/bin/velunda" "$TARGET/bin/velunda"
cp "$BUILD/bin/velunda_windows" "$TARGET/bin/velunda_windows"
for dir in addons dbus fonts palettes symbols tiles; do
  if [ -d "$ROOT/$dir" ]; then cp -r "$ROOT/$dir" "$TARGET/$dir"; fi
done
for dir in icons locales print; do
  if [ -d "$ROOT/$dir" ]; then cp -r "$ROOT/$dir" "$TARGET/bin/$dir"; fi
done
for file in VERSION LICENSE; do
  if [ -f "$ROOT/$file" ]; then cp "$ROOT/$file" "$TARGET/$file"; fi
done
"$BUILD/bin/velunda_inx" "$TARGET" bin/velunda
echo "Installed Velunda into $TARGET"
