#!/usr/bin/env bash
# A window's geometry through maximising and restoring, end to end: the sample application's
# window page sets its left, top, width and height, maximises and restores itself twice, then
# sets another geometry and maximises at once (before the X server has placed the new one) and
# restores twice more, checking what dwin reads back. After each step the script compares the
# window as the X server has it (its frame's corner, its size). A window with a caption is made
# 600 x 400 and widened to 700: its outer rectangle, the window manager's frame included, is
# what was asked and is read back. With the argument "wm" openbox manages the display.
# Usage: win_restore_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_SCRIPT [wm]
set -uo pipefail
duvo3_built="$1" library="$2" source_app="$3" checks_script="$4" manager="${5:-}"
here="$(dirname "$0")"
. "$here/../support/e2e_common.sh"
. "$here/../windows/x11_windows.sh"
. "$here/../support/page_checks.sh"
e2e_require_display
e2e_require_tools xdotool xwininfo xprop
e2e_make_scratch
failures=0
if [ "$manager" = wm ]; then
  e2e_require_tools openbox
  e2e_start_window_manager || { echo "FAIL: openbox did not start"; exit 1; }
fi

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_script" "$staged/"
mkdir "$tmp/signals"
printf 'var SIGNALS = "%s/";\n' "$tmp/signals" > "$staged/config.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/winrestorecheck.log"

# frame_extents ID: "left right top bottom" of the frame the window manager put around the
# window; zeros without one.
frame_extents() {
  local extents
  extents="$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')"
  echo "${extents:-0 0 0 0}"
}
# placed ID: "left top width height" of the window's outer corner (less a frame the window
# manager put around it) and of its size.
placed() {
  local left top x y w h
  read -r left _ top _ <<< "$(frame_extents "$1")"
  read -r x y w h <<< "$(geometry "$1")"
  echo "$((x - left)) $((y - top)) $w $h"
}
# outer ID: the same of the window's outer rectangle, the frame included.
outer() {
  local left right top bottom x y w h
  read -r left right top bottom <<< "$(frame_extents "$1")"
  read -r x y w h <<< "$(geometry "$1")"
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}
# follow MEASURE WINDOW TAG STEP...: at each step, waits for the page's "TAG-AT <step> ..." line,
# compares the window as MEASURE gives it with the geometry the line names for up to a minute,
# then lets the page go on (the signal file "<tag>-<step>", lower case).
follow() {
  local measure="$1" window="$2" tag="$3" step expected deadline
  shift 3
  for step in "$@"; do
    e2e_await_report "$log" "$tag-AT $step "
    [ -n "$report" ] || { fail "the page never reached the step $tag $step"; break; }
    expected="${report#"$tag"-AT $step }"
    deadline=$((SECONDS + 60))
    while seen="$("$measure" "$window")"; [ "$seen" != "$expected" ] && [ "$SECONDS" -lt "$deadline" ]; do
      sleep 0.1
    done
    [ "$seen" = "$expected" ] || fail "$tag $step: the X server has '$seen', want '$expected'"
    printf go > "$tmp/signals/${tag,,}-$step"
  done
}

await_application_page
window=""
for _ in $(seq 100); do
  window="$(window_id 'restore geo')"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { fail "no window titled 'restore geo'"; show_checks; exit 1; }

follow placed "$window" GEO set max1 normal1 max2 normal2 setmax normal3 max4 normal4
e2e_page_done "$log" geo

# The window with a caption: its outer rectangle, frame included, is the geometry asked for and
# read back, with a window manager's frame or without one.
framed="$(find_window 'framed geo')"
if [ -z "$framed" ]; then
  fail "no window titled 'framed geo'"
else
  follow outer "$framed" FRAMED made wide
fi
e2e_page_done "$log" framed

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all restore checks passed"; exit 0; fi
exit 1
