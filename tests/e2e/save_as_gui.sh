#!/usr/bin/env bash
# Saves a document through Inkscape's File > Save As dialog, as a user does,
# on the X display in $DISPLAY: types the file name (Inkscape picks the save
# format from its extension), confirms the format's options dialog with its
# defaults and waits for the file. Run it under xvfb-run.
# Usage: save_as_gui.sh <document> <file to save> <start of the options dialog title>
set -uo pipefail
DOCUMENT="$1"
TARGET="$2"
OPTIONS_TITLE="$3"

find_window() {  # <title regex> <seconds>
  local window=""
  for _ in $(seq 1 "$2"); do
    window="$(xdotool search --name "$1" 2>/dev/null | head -1)"
    if [ -n "$window" ]; then
      echo "$window"
      return 0
    fi
    sleep 1
  done
  return 1
}

inkscape --with-gui "$DOCUMENT" >/dev/null 2>&1 &
INKSCAPE=$!
trap 'kill "$INKSCAPE" 2>/dev/null; wait "$INKSCAPE" 2>/dev/null' EXIT
status=1
if main="$(find_window " - Inkscape\$" 120)"; then
  sleep 3
  # The window shows before Inkscape takes keys: ask until the dialog opens.
  dialog=""
  for _ in $(seq 1 20); do
    xdotool windowfocus "$main" 2>/dev/null
    xdotool key --window "$main" ctrl+shift+s
    dialog="$(find_window '^Select file to save to$' 6)" && break
  done
  if [ -n "$dialog" ]; then
    sleep 2
    # Without a window manager the focus follows the pointer.
    xdotool mousemove --window "$dialog" 400 26 click 1
    xdotool key ctrl+a
    xdotool type --delay 20 "$TARGET"
    sleep 1
    xdotool key Return
    if options="$(find_window "^$OPTIONS_TITLE" 60)"; then
      # Return is the dialog's "OK"; the dialog may take keys only a while
      # after it shows, so it is pressed again while the dialog is there.
      for second in $(seq 1 180); do
        if [ -s "$TARGET" ]; then
          status=0
          break
        fi
        if [ $((second % 5)) = 1 ] && xdotool search --name "^$OPTIONS_TITLE" >/dev/null 2>&1; then
          xdotool mousemove --window "$options" 60 30
          xdotool key Return
        fi
        sleep 1
      done
      # Give the writer a moment to finish the file.
      sleep 2
    else
      echo "save_as_gui: no options dialog '$OPTIONS_TITLE'" >&2
    fi
  else
    echo "save_as_gui: no save dialog" >&2
  fi
else
  echo "save_as_gui: Inkscape showed no window" >&2
fi
exit "$status"
