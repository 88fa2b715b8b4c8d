# Shared by the end-to-end scripts that drive the real Inkscape; sourced
# after SOURCE and BUILD are set. Gives a scratch folder WORK removed on
# exit (with the Inkscape and Xvfb the script started), a scratch Inkscape
# profile with Velunda installed, and helpers for an Xvfb of the script's
# own and for waiting on windows and on Inkscape.

WORK="$(mktemp -d)"
XVFB_PID=""
INKSCAPE_PID=""
e2e_cleanup() {
  [ -n "$INKSCAPE_PID" ] && kill "$INKSCAPE_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap e2e_cleanup EXIT

# e2e_require <tool>...: stops the script when a tool is missing.
e2e_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
  done
}

# A home and an Inkscape profile of the run's own, with Velunda installed.
e2e_install_profile() {
  export INKSCAPE_PROFILE_DIR="$WORK/profile"
  export HOME="$WORK/home"
  export XDG_CONFIG_HOME="$WORK/home/.config"
  export XDG_CACHE_HOME="$WORK/home/.cache"
  mkdir -p "$HOME" "$INKSCAPE_PROFILE_DIR"
  VELUNDA_BUILD_DIR="$BUILD" "$SOURCE/scripts/install-inkscape.sh" --no-build >/dev/null ||
    { echo "FAIL: install" >&2; exit 1; }
}

# e2e_start_xvfb <first> <last>: an Xvfb on the first free display number
# of the range (scripts that may run together use different ranges), as
# DISPLAY, once it answers.
e2e_start_xvfb() {
  local n display=""
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X$n-lock" ] || { display=$n; break; }
  done
  Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$display"
  for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
}

# e2e_window <title>: prints the id of the window with exactly that title
# once it opens (two minutes at most); nothing when it does not.
e2e_window() {
  timeout 120 xdotool search --sync --name "^$1\$" 2>/dev/null | head -1
}

# e2e_window_closes <title>: whether the window is gone within 20 s.
e2e_window_closes() {
  for _ in $(seq 100); do
    xdotool search --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  ! xdotool search --name "^$1\$" >/dev/null 2>&1
}

# e2e_inkscape_finishes: whether the Inkscape started in the background
# (INKSCAPE_PID) ends within a minute; it is forgotten when it does.
e2e_inkscape_finishes() {
  for _ in $(seq 300); do
    kill -0 "$INKSCAPE_PID" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$INKSCAPE_PID" 2>/dev/null && return 1
  INKSCAPE_PID=""
}

# e2e_screenshot <name>: the whole screen into build/screenshots/<name>.png.
e2e_screenshot() {
  mkdir -p "$BUILD/screenshots"
  command -v import >/dev/null && import -window root "$BUILD/screenshots/$1.png" 2>/dev/null
  return 0
}
