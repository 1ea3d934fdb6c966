#!/usr/bin/env bash
# New windows of IE pages end to end, under a window manager: the sample application's windows
# place an opener IE page each and open new windows from it; their pages check what the
# application sees (the temporary IE page that a listener refuses or accepts, two new windows at
# once, dialogs that are no IE pages) and report to the console, which the application log
# keeps. The script reads where the accepted page stands, then lets the dialogs open and reads
# them: top-level, maximised to the work area, deaf to a right click, hidden by their
# document's window.close() and ended by their close box.
# Usage: ie_windows_test.sh DUVO3 LIBRARY_FOLDER PIXEL_PROBE APP_SOURCE CHECKS_SCRIPT
set -uo pipefail
duvo3_built="$1"
library="$2"
pixel_probe="$3"
source_app="$4"
checks_script="$5"
here="$(dirname "$0")"
. "$here/../support/e2e_common.sh"
. "$here/../windows/x11_windows.sh"
. "$here/../support/page_checks.sh"
e2e_require_display
e2e_require_tools openbox wmctrl xdotool xwininfo xprop comm
e2e_make_scratch
failures=0
e2e_start_window_manager || { echo "FAIL: openbox did not start"; exit 1; }

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_script" "$staged/"
mkdir "$tmp/signals"
printf 'var SIGNALS = "%s/";\n' "$tmp/signals" > "$staged/config.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/iewindowcheck.log"
# signal NAME: the pages waiting for NAME go on.
signal() { printf go > "$tmp/signals/$1"; }

await_application_page
judge_parts 180 refuse accept twice

# The accepted page (red) stands where its opener is: left 10, top 20, 120 x 80.
expect_window_pixels "the accepted page" accept "ie accept" 0 "10 20 red
129 99 red
9 20 blue
10 19 blue
130 99 blue
129 100 blue"

signal start-dialogs
judge_parts 180 dialog

# dialogs: the shown windows of the host without a title, in id order.
dialogs() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$host_pid" 2>/dev/null); do
    [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "" ] || continue
    xdotool getwindowgeometry "$window" 2>/dev/null | grep -q 'Geometry: 1x1' && continue
    echo "$window"
  done | sort -n
}
count_dialogs() { dialogs | wc -l; }
# frame_of ID: the window below the root that holds ID (the window manager's frame).
frame_of() {
  local window="$1" parent root
  root="$(xwininfo -root | awk '/Window id:/{print $4}')"
  for _ in 1 2 3 4; do
    parent="$(xwininfo -tree -id "$window" 2>/dev/null | awk '/Parent window id:/{print $4}')"
    [ -z "$parent" ] || [ "$parent" = "$root" ] && break
    window="$parent"
  done
  printf '%d\n' "$window"
}
map_state() { xwininfo -id "$1" 2>/dev/null | awk '/Map State:/{print $3}'; }
work_area="$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | awk '{print $1, $2, $3, $4}')"

if part_passed dialog; then
  await_output 2 count_dialogs || fail "dialogs shown: $seen, want 2"
  shown=($(dialogs))
  for window in "${shown[@]}"; do
    state="$(xprop -id "$window" _NET_WM_STATE)"
    case "$state" in
      *_NET_WM_STATE_MAXIMIZED_VERT*) ;;
      *) fail "dialog $window is not maximised: $state" ;;
    esac
    case "$state" in
      *_NET_WM_STATE_MAXIMIZED_HORZ*) ;;
      *) fail "dialog $window is not maximised across: $state" ;;
    esac
    xprop -id "$window" WM_TRANSIENT_FOR | grep -q 'not found' || fail "dialog $window has a parent"
    frame="$(geometry "$(frame_of "$window")")"
    [ "$frame" = "$work_area" ] || fail "dialog $window stands at '$frame', the work area is '$work_area'"
  done

  # A right click in a dialog is swallowed: its document gets no right button press and no
  # contextmenu event, and no menu opens. The keyboard's menu key, pressed after it, still
  # opens the engine's menu (a new window of the host), and the document's note of its
  # contextmenu event, which comes after the click's events, shows what the click gave.
  read -r wx wy ww wh <<< "$work_area"
  before="$(shown_windows)"
  xdotool mousemove "$((wx + ww / 2))" "$((wy + wh / 2))" sleep 0.3 click 1 sleep 0.5 click 3 sleep 0.5 key shift+F10
  note=""
  for _ in $(seq 600); do
    note="$(grep -o 'note menu-dialog2\? contextmenu=[1-9].*' "$log" 2>/dev/null | head -1)"
    [ -n "$note" ] && break
    sleep 0.1
  done
  case "$note" in
    *" contextmenu=1 rightdown=0") ;;
    "") fail "no dialog's document got a contextmenu event" ;;
    *) fail "a dialog's document got the right click: $note" ;;
  esac
  [ -n "$(await_new_windows "$before")" ] || fail "the menu key opened no menu in the dialog"
  xdotool key Escape
  await_output "" new_windows "$before" || fail "the dialog's menu did not close: $seen"

  # The further dialog closes itself: hidden, not ended.
  signal close-dialog2
  await_output 1 count_dialogs || fail "dialogs shown after a window.close(): $seen, want 1"
  left="$(dialogs)"
  for window in "${shown[@]}"; do
    [ "$window" = "$left" ] && continue
    hidden="$window"
  done
  [ "$(map_state "${hidden:-0}")" = "IsUnMapped" ] || fail "the dialog closed by its document is not hidden"

  # The close box ends the other dialog.
  if [ -n "$left" ]; then
    wmctrl -i -c "$left"
    await_output "" map_state "$left" || fail "the dialog closed by its close box is still there: $seen"
  fi
  [ "$(map_state "${hidden:-0}")" = "IsUnMapped" ] || fail "the hidden dialog went with the other"
fi

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all IE window checks passed"; exit 0; fi
exit 1
