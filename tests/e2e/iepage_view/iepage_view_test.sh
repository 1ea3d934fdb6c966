#!/usr/bin/env bash
# IE pages made by a window end to end: the sample application's window (blue) makes two IE
# pages (red) through the window message; their documents report through window.external what
# they see, the window widens itself, and the script reads where the IE pages stand on the
# screen: "red" where it was made, "mover" (anchored right only) 100 pixels further right; then
# it right-clicks an IE page with a table whose context kind the page's options disable.
# Usage: iepage_view_test.sh DUVO3 LIBRARY_FOLDER PIXEL_PROBE APP_SOURCE CHECKS_SCRIPT
set -uo pipefail
duvo3_built="$1"
library="$2"
pixel_probe="$3"
source_app="$4"
checks_script="$5"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../windows/x11_windows.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_require_tools xdotool xwininfo comm
e2e_make_scratch
failures=0

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_script" "$staged/"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/ieviewcheck.log"

await_application_page
judge_parts 120 iewin

RED="255 0 0"
BLUE="0 0 255"
pixels() { "$pixel_probe" "$@" | tr '\n' ';'; }

# Each row "x y colour" is a point of the window's view (the window has no border of its own).
ROWS="10 20 red
59 59 red
9 20 blue
10 19 blue
60 59 blue
59 60 blue
300 20 red
349 59 red
299 20 blue
350 20 blue
200 20 blue"
if part_passed iewin; then
  id="$(find_window "ieview iewin")"
  if [ -z "$id" ]; then
    fail "no window titled 'ieview iewin'"
  else
    read -r x0 y0 _ _ <<< "$(geometry "$id")"
    points=""
    expected=""
    while read -r x y colour; do
      points="$points $((x0 + x)),$((y0 + y))"
      case "$colour" in red) expected="$expected$RED;" ;; *) expected="$expected$BLUE;" ;; esac
    done <<< "$ROWS"
    # shellcheck disable=SC2086  # the points are separate arguments
    await_output "$expected" pixels $points || fail "IE pages: at$points want '$expected', have '$seen'"
  fi
else
  echo "not read: the pixels (the window's page failed)"
fi

# The context menus of the IE page "table" (left 10, top 100 in the window's view; its table
# fills its left 140 x 90 pixels): a right click on the table opens none, its kind being
# disabled, and one on the plain document beside it opens the engine's menu (a new window of
# the host). Each click waits for the document's contextmenu event, which comes before any
# menu; a menu that comes takes a few moments more, so the table's is looked for a while (and
# one that came would take the next click, which the document would then not note).
noted() { grep -q "note iemenu $1\$" "$log" 2>/dev/null; }
# right_click X Y NOTE: a right click at that point of the view; true once the document notes
# NOTE.
right_click() {
  xdotool mousemove "$((x0 + $1))" "$((y0 + $2))" sleep 0.3 click 3
  for _ in $(seq 600); do noted "$3" && return 0; sleep 0.1; done
  return 1
}
# menu_within TENTHS BEFORE: a menu (new window) shown within that many tenths of a second.
menu_within() {
  for _ in $(seq "$1"); do
    [ -n "$(new_windows "$2")" ] && return 0
    sleep 0.1
  done
  return 1
}
id="$(find_window "ieview iewin")"
read -r x0 y0 _ _ <<< "$(geometry "${id:-0}")"
for _ in $(seq 600); do noted "0 ready" && break; sleep 0.1; done
if [ -z "$id" ] || ! noted "0 ready"; then
  fail "no window with the IE page of the table, or its document never loaded"
else
  before="$(shown_windows)"
  if right_click 50 140 "1 table"; then
    ! menu_within 30 "$before" || fail "a menu opened over the table: $(new_windows "$before")"
  else
    fail "the right click on the table reached no contextmenu event"
  fi
  if right_click 250 140 "2 plain"; then
    [ -n "$(await_new_windows "$before")" ] || fail "no menu opened beside the table"
    xdotool key Escape
  else
    fail "the right click beside the table reached no contextmenu event"
  fi
fi

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all IE view checks passed"; exit 0; fi
exit 1
