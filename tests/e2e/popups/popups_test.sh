#!/usr/bin/env bash
# Popups end to end: the sample application's window and its pages open popups with and without
# listeners and report to the console, which the application log keeps, where each popup went
# (what the popup's page filed in the shared store). The script then reads the pixels of the
# window: popup pages over their openers' rectangles, a browser-view page at its own and a page
# that adopted a kept popup.
# Usage: popups_test.sh DUVO3 LIBRARY_FOLDER PIXEL_PROBE APP_SOURCE CHECKS_JS EVENTS_JS
set -uo pipefail
duvo3_built="$1"
library="$2"
pixel_probe="$3"
source_app="$4"
checks_js="$5"
events_js="$6"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../windows/x11_windows.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_require_tools xdotool xwininfo
e2e_make_scratch
failures=0

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_js" "$events_js" "$staged/"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/popups.log"
await_application_page

PARTS=(wopen wstash after-page none-page after-view none-view pstash)
judge_parts 240 "${PARTS[@]}"

# shown_top_level GEOMETRY: prints "shown" when a shown top-level window has GEOMETRY ("WxH+X+Y";
# the test display has no window manager, so the popups stand where they asked to).
shown_top_level() {
  local id
  for id in $(xwininfo -root -children | awk -v g=" $1 " 'index($0, g) { print $1 }'); do
    xwininfo -id "$id" | grep -q 'Map State: IsViewable' && { echo shown; return; }
  done
}
# The popups whose features asked for a place and a size: from the window without a listener,
# and from the page whose listener let it go.
for row in "w-sized|320x240+1100+20" "p-cont|310x210+1100+700"; do
  IFS='|' read -r tag place <<< "$row"
  await_output shown shown_top_level "$place" || fail "no window of its own for $tag at $place"
done

# Points of the window's view (left, top; it has no border) and the colour each must have once
# every part is done: after-page (220, 10, 200 x 150) and the browser-view page after-view
# (640, 10) lie under the green popup pages they opened, the browser-view page none-view (850,
# 10, 140 x 150) stays red as its popup went elsewhere, and adopter (10, 220) shows the kept
# popup it adopted.
POINTS="215 80 blue
225 80 green
415 80 green
425 80 blue
300 5 blue
300 15 green
300 155 green
300 165 blue
635 80 blue
645 80 green
835 80 green
845 80 blue
855 80 red
985 80 red
995 80 blue
900 155 red
900 165 blue
5 225 blue
15 225 green
205 365 green"
id="$(window_id popups)"
if [ -z "$id" ]; then
  fail "no window titled 'popups'"
else
  # The popups in windows of their own may lie over it.
  xdotool windowraise "$id"
  read -r x0 y0 _ _ <<< "$(geometry "$id")"
  points=""
  expected=""
  while read -r x y colour; do
    points="$points $((x0 + x)),$((y0 + y))"
    case "$colour" in
      red) expected="${expected}255 0 0;" ;;
      green) expected="${expected}0 255 0;" ;;
      *) expected="${expected}0 0 255;" ;;
    esac
  done <<< "$POINTS"
  pixels() { "$pixel_probe" "$@" | tr '\n' ';'; }
  # shellcheck disable=SC2086  # the points are separate arguments
  await_output "$expected" pixels $points || fail "at$points want '$expected', have '$seen'"
fi

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all popup checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
