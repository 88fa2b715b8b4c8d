#!/usr/bin/env bash
# Configures (once) and builds Velunda in build/ with Ninja.
# Usage: scripts/build.sh [ninja targets...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${VELUNDA_BUILD_DIR:-$ROOT/build}"
# Paths relative to the checkout in ccache's keys, so that another clone or
# worktree of the same sources reuses the compiled objects.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
JOBS="${VELUNDA_JOBS:-$(nproc)}"
cmake --build "$BUILD" -j "$JOBS" ${1:+--target "$@"}
