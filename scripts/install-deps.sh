#!/usr/bin/env bash
# Installs every Debian package Velunda needs to build, test and run.
# Idempotent: packages already present are left alone; apt is only called
# when something is missing. Uses sudo only when not running as root.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git mold
  libgeos-dev libxml2-dev libxml2-utils
  libwxgtk3.2-dev
  libboost-dev libboost-graph-dev
  libsqlite3-dev liblcms2-dev libicu-dev
  nlohmann-json3-dev libtomlplusplus-dev
  libzip-dev zipcmp zipmerge ziptool
  libcpp-httplib-dev libssl-dev
  libkainjow-mustache-dev chromium
  libjemalloc-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  gettext
  inkscape xvfb xauth xdotool openbox
  aglfn hershey-fonts-data
  libfreetype-dev fonts-dejavu-core
  libharfbuzz-dev libfontconfig-dev fonts-wqy-microhei
  imagemagick
  clang libclang-rt-14-dev
  time
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
