#!/usr/bin/env bash
# IE pages made by a window end to end: the sample application's window (blue) makes two IE
# pages (red) through the window message; their documents report through window.external what
# they see, the window widens itself, and the script reads where the IE pages stand on the
# screen: "red" where it was made, "mover" (anchored right only) 100 pixels further right.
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
e2e_require_tools xdotool xwininfo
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

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all IE view checks passed"; exit 0; fi
exit 1
