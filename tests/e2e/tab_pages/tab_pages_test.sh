#!/usr/bin/env bash
# A page inside a tab window end to end: the sample application opens a tab-style window whose
# (blue) page places a red page over itself with dwin.createPage; the page reports that the red
# page loaded and was laid out at its width, and the script reads the red page's pixels in the
# tab window on the screen.
# Usage: tab_pages_test.sh DUVO3 LIBRARY_FOLDER PIXEL_PROBE APP_SOURCE CHECKS_SCRIPT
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
e2e_require_tools xdotool xwininfo
e2e_make_scratch
failures=0

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_script" "$staged/"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/tabpagecheck.log"

judge_parts 60 app tabbed

# red_points: how many points of a 10-pixel grid over the tab window show the red page.
red_points() {
  local id x0 y0 w h x y points=""
  id="$(window_id tabbed)"
  [ -n "$id" ] || { echo 0; return; }
  read -r x0 y0 w h <<< "$(geometry "$id")"
  for ((y = 5; y < h; y += 10)); do
    for ((x = 5; x < w; x += 10)); do points="$points $((x0 + x)),$((y0 + y))"; done
  done
  # shellcheck disable=SC2086  # the points are separate arguments
  "$pixel_probe" $points | grep -c '^255 0 0$'
}
# The red page is 160 x 120: about 190 grid points, whatever the tab window's bars take.
shown=0
for _ in $(seq 100); do
  shown="$(red_points)"
  [ "$shown" -ge 150 ] && break
  sleep 0.1
done
[ "$shown" -ge 150 ] || fail "the page in the tab window shows at $shown grid points, want 150 or more"

show_checks
if [ "$failures" -eq 0 ]; then echo "all tab page checks passed"; exit 0; fi
tail -20 "$tmp/err.txt"
exit 1
