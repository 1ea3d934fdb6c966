#!/usr/bin/env bash
# The show command of winExec and shellExecute under openbox: the page starts four fixture
# programs, each with one window, with the show commands minimised, hidden, maximised and
# normal; the script reads the windows' states from the X server.
# Usage: program_show_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE FIXTURE_WINDOW
set -uo pipefail
duvo3_built="$1" library="$2" source_app="$3" fixture_window="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
e2e_require_display
e2e_require_tools openbox xwininfo xprop xdotool
e2e_make_scratch
failures=0
classes="ShowMinimised ShowHidden ShowMaximised ShowNormal"

# The started programs are this test's own: found by their class, ended by their id.
e2e_cleanup_more() {
  local class window pid
  for class in $classes; do
    for window in $(xdotool search --classname "^$class\$" 2>/dev/null); do
      pid="$(xprop -id "$window" _NET_WM_PID 2>/dev/null | sed -n 's/.*= *//p')"
      [ -n "$pid" ] && kill "$pid" 2>/dev/null
    done
  done
}

e2e_start_window_manager || { echo "FAIL: openbox did not start"; exit 1; }

staged="$tmp/source"
cp -r "$source_app" "$staged"
printf 'var FIXTURE = "%s";\n' "$fixture_window" > "$staged/places.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/programshow.log"
e2e_await_report "$log" 'SHOW-STARTED '
[ "$report" = "SHOW-STARTED 42 42 42 42" ] || fail "the programs did not start: '$report' $(tail -5 "$tmp/err.txt")"

window_of() {  # CLASS: the fixture's window (the program may still be starting)
  local window
  for _ in $(seq 100); do
    window="$(xdotool search --classname "^$1\$" 2>/dev/null | head -1)"
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits up to ten seconds for CHECK (a function of the window) to hold.
await_state() {  # CLASS CHECK WHAT
  local window
  window="$(window_of "$1")" || { fail "$1: no window"; return; }
  for _ in $(seq 100); do
    "$2" "$window" && return 0
    sleep 0.1
  done
  fail "$1: $3 ($(xprop -id "$window" _NET_WM_STATE WM_STATE 2>&1 | tr '\n' ' ') $(xwininfo -id "$window" | grep 'Map State'))"
}

net_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null; }
is_minimised() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
is_hidden() {
  xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsUnMapped' && ! is_minimised "$1"
}
is_maximised() { net_state "$1" | grep -q _NET_WM_STATE_MAXIMIZED_VERT && net_state "$1" | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
is_normal() {
  xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' && ! net_state "$1" | grep -q MAXIMIZED
}

await_state ShowMinimised is_minimised "not minimised"
await_state ShowHidden is_hidden "not hidden"
await_state ShowMaximised is_maximised "not maximised"
await_state ShowNormal is_normal "not shown as it was"

if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all checks passed"
