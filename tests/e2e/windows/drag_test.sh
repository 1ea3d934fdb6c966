#!/usr/bin/env bash
# Resizing a frameless window by dragging its exposed border, under a window manager: a
# sizeable window follows the drag within its limits, a window that is not sizeable stays.
# Usage: drag_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/x11_windows.sh"
e2e_require_display
e2e_make_scratch
failures=0

wm_pid=""
e2e_cleanup_more() { [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null; }
openbox --sm-disable > "$tmp/wm.txt" 2>&1 &
wm_pid=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

prog="$tmp/prog"
e2e_make_program "$prog" "$duvo3_built" "$library"
app="$tmp/app"
cp -r "$source_app" "$app"
# The window page and the opener are the other window test's.
cp "$(dirname "$0")/app/win.html" "$(dirname "$0")/app/open_windows.js" "$app/"
log="$app/logs/dragcheck.log"

"$prog/duvo3" "--app=$app" > "$tmp/out.txt" 2> "$tmp/err.txt" &
host_pid=$!

await_pages "$log" grip fixed

# Presses on the pixel (X, Y), moves by (DX, DY) in steps and lets go.
drag() {
  xdotool mousemove "$1" "$2" sleep 0.2 mousedown 1 sleep 0.2
  for step in 1 2 3 4 5; do
    xdotool mousemove "$(($1 + $3 * step / 5))" "$(($2 + $4 * step / 5))" sleep 0.1
  done
  xdotool mouseup 1 sleep 0.2
}

grip="$(window_id grip)"
await_output "400 300 300 200" geometry "$grip" || fail "grip before the drag: $seen"
# The right border's outermost pixel column, then the bottom-left corner.
drag 699 400 80 0
await_output "400 300 380 200" geometry "$grip" || fail "right border drag: $seen"
drag 779 400 300 0
await_output "400 300 450 200" geometry "$grip" || fail "drag beyond the maximum width: $seen"
drag 400 499 0 -150
await_output "400 300 450 100" geometry "$grip" || fail "bottom-left drag to the minimum height: $seen"
# The same drag 20 pixels inside the border is the page's, not a resize: a drag on the border
# afterwards starts from the width the window still has.
drag 829 350 -80 0
drag 849 350 -50 0
await_output "400 300 400 100" geometry "$grip" || fail "a drag 20 pixels inside the border resized: $seen"

fixed="$(window_id fixed)"
await_output "1000 300 300 200" geometry "$fixed" || fail "fixed before the drag: $seen"
drag 1299 400 80 0
await_output "1000 300 300 200" geometry "$fixed" || fail "a window that is not sizeable changed: $seen"

if [ "$failures" -eq 0 ]; then echo "all drag checks passed"; exit 0; fi
exit 1
