#!/usr/bin/env bash
# Makes the pictures of the example applications that the README shows
# (examples/screenshots/NAME.png): installs the virtual display and window tools (the test
# packages) and builds the programs, then, on a virtual display of its own with a window
# manager, runs each example on a scratch copy with a scratch home folder, waits until its
# pages have reported (logs/NAME.log), and takes the picture of its window. Exits 0 when both
# pictures were written.
# Usage: bash scripts/screenshot-examples.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DUVO3_BUILD_DIR:-$root/build}"
if [ "${1:-}" != --on-display ]; then
  bash "$root/scripts/install-deps.sh" test
  bash "$root/scripts/build.sh" run
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash "${BASH_SOURCE[0]}" --on-display
fi

. "$root/scripts/example-server.sh"
tmp="$(mktemp -d)"
wm_pid=""
host_pid=""
cleanup() {
  stop_example_server
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
export GSETTINGS_BACKEND=memory HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_STATE_HOME="$tmp/state"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$root/examples/screenshots"
openbox --sm-disable > /dev/null 2>&1 &
wm_pid=$!
sleep 1

# shoot NAME WINDOW_TITLE PAGE...: runs the example NAME until each PAGE has reported, then
# saves the picture of the window titled WINDOW_TITLE, its frame included.
shoot() {
  local name="$1" title="$2" page window
  shift 2
  cp -r "$root/examples/$name" "$tmp/$name"
  rm -rf "$tmp/$name/logs"
  start_example_server "$tmp/$name"
  "$build/bin/duvo3" "--app=$tmp/$name" $served_argument > "$tmp/$name.out" 2>&1 &
  host_pid=$!
  for page in "$@"; do
    for _ in $(seq 300); do
      grep -q "CHECKED $page " "$tmp/$name/logs/$name.log" 2>/dev/null && break
      sleep 0.1
    done
    grep "CHECKED $page \|FAIL " "$tmp/$name/logs/$name.log" || { echo "$name: no report of $page"; exit 1; }
  done
  window="$(xdotool search --name "^$title\$" | head -1)"
  sleep 1   # the last paint after the reports
  /usr/bin/python3 - "$window" "$root/examples/screenshots/$name.png" <<'PY'
import os
import sys
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11

display = Gdk.Display.open(os.environ["DISPLAY"])
window = GdkX11.X11Window.foreign_new_for_display(display, int(sys.argv[1]))
frame = window.get_frame_extents()
root = display.get_default_screen().get_root_window()
Gdk.pixbuf_get_from_window(root, frame.x, frame.y, frame.width, frame.height).savev(
    sys.argv[2], "png", ["compression"], ["9"])
PY
  echo "examples/screenshots/$name.png"
  kill "$host_pid"
  wait "$host_pid" 2>/dev/null || true
  host_pid=""
  stop_example_server
}

shoot hello Hello start window
shoot tour 'duvo3 tour' start side tour
