#!/usr/bin/env bash
# Native windows of an application: the sample application's start page opens windows of each
# frame style, placement rule, state and limit, each loading a page that reports whether it got
# dapp; the test then reads the windows as the X server has them (geometry, opacity, state
# hints, pixels of the border and the cut corners), clicks a disabled and an enabled one,
# resizes one beyond its limits, closes one as a window manager would, and checks the window
# that removed itself and that the closed windows' call semaphores went with them.
# Usage: windows_test.sh DUVO3 LIBRARY_FOLDER CLOSE_REQUEST PIXEL_PROBE APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
close_request="$3"
pixel_probe="$4"
source_app="$5"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/x11_windows.sh"
e2e_require_display
e2e_make_scratch
failures=0

prog="$tmp/prog"
e2e_make_program "$prog" "$duvo3_built" "$library"
app="$tmp/app"
cp -r "$source_app" "$app"
log="$app/logs/wincheck.log"

"$prog/duvo3" "--app=$app" > "$tmp/out.txt" 2> "$tmp/err.txt" &
host_pid=$!

e2e_await_report "$log" 'WIN-REMOVED'
if [ -z "$report" ]; then
  echo "FAIL: no report from the pages"
  [ -f "$log" ] && cat "$log"
  tail -20 "$tmp/err.txt"
  wait "$host_pid"; echo "host exit status $?"; host_pid=""
  tail -c 1500 "$prog/duvo3.log" 2>/dev/null
  exit 1
fi
[ "$report" = 'WIN-REMOVED true listed=false' ] || fail "removeWin from the window's own page: $report"
e2e_await_report "$log" 'WIN-SELFCLOSED'
# The removed window may still be listed at that moment; every other one is.
[[ $report == 'WIN-SELFCLOSED ["centred","clamped","corner2","cut","disabled",'* && $report != *selfclose* &&
   $report == *'"faded","fadedcaption","framed","limited","maxstate","ontop","zero"]' ]] \
  || fail "window.close() of a window's page: '$report'"

await_pages "$log" framed centred corner2 clamped maxstate zero faded fadedcaption ontop cut limited doomed \
  selfclose disabled

# Placement: position rules on the 1920 x 1080 screen (no window manager, so the work area is
# the whole screen), clamps to the limits, windowState 2 as a geometry, 0 pixels as 1.
while read -r name expected; do
  id="$(find_window "$name")"
  [ -n "$id" ] || { fail "$name: no window"; continue; }
  await_output "$expected" geometry "$id" || fail "$name geometry: want '$expected', have '$seen'"
done <<'TABLE'
framed 1300 700 300 200
centred 760 390 400 300
corner2 1600 980 300 100
clamped 0 0 500 250
maxstate 0 0 800 1080
zero 10 10 1 1
faded 0 980 200 100
TABLE

opacity() { xprop -id "$(window_id "$1")" _NET_WM_WINDOW_OPACITY 2>/dev/null | sed 's/.*= //'; }
# 50 per cent is alpha 127 of 255.
case "$(opacity faded)" in
  2139062142|2139062143) ;;
  *) fail "faded opacity: $(opacity faded)" ;;
esac
case "$(opacity fadedcaption)" in
  *"not found"*) ;;
  *) fail "a captioned window fades: $(opacity fadedcaption)" ;;
esac
case "$(opacity framed)" in
  *"not found"*) ;;
  *) fail "an opaque window fades: $(opacity framed)" ;;
esac

# The manifest's icon is the icon of every window the application opens, not only of its
# hidden main window (16 x 16 pixels).
for name in framed cut; do
  xprop -id "$(window_id "$name")" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (16 x 16)' \
    || fail "$name has not the application's icon: $(xprop -id "$(window_id "$name")" _NET_WM_ICON 2>&1 | head -1)"
done

state="$(xprop -id "$(window_id ontop)" _NET_WM_STATE 2>/dev/null)"
[[ $state == *_NET_WM_STATE_ABOVE* && $state == *_NET_WM_STATE_SKIP_TASKBAR* ]] \
  || fail "stay-on-top and task-bar hints: $state"
state="$(xprop -id "$(window_id framed)" _NET_WM_STATE 2>/dev/null)"
[[ $state == *_NET_WM_STATE_ABOVE* || $state == *_NET_WM_STATE_SKIP_TASKBAR* ]] \
  && fail "hints on a plain window: $state"

# Frames: the captioned window (not sizeable) offers move, minimise, maximise and close; the
# frameless one has no decorations.
hints() { xprop -id "$(window_id "$1")" _MOTIF_WM_HINTS 2>/dev/null | sed 's/.*= //'; }
[ "$(hints fadedcaption)" = "0x1, 0x3c, 0x0, 0x0, 0x0" ] || fail "captioned window's frame: $(hints fadedcaption)"
[ "$(hints framed)" = "0x2, 0x0, 0x0, 0x0, 0x0" ] || fail "frameless window's frame: $(hints framed)"

# Pixels: the frameless window's 1-pixel border in its colour around its page (green); the
# cut window's top corners cut by 4 pixels, its border blue where it is not cut.
pixels() { "$pixel_probe" "$@" | tr '\n' ';'; }
await_output "255 0 0;255 0 0;0 255 0;" pixels 1300,700 1599,899 1400,800 \
  || fail "framed border and page pixels: $seen"
await_output "0 0 255;0 0 255;0 0 255;" pixels 304,600 300,604 495,600 \
  || fail "cut window's border pixels: $seen"
cut_corner="$(pixels 300,600 303,600 300,603 499,600 496,600)"
[[ $cut_corner == *"0 0 255"* ]] && fail "cut corners still drawn: $cut_corner"

# A window made disabled takes no clicks; the enabled one clicked after it does.
xdotool mousemove 1100 250 click 1
xdotool mousemove 1400 800 click 1
e2e_await_report "$log" 'WIN-CLICK framed'
[ -n "$report" ] || fail "a click on an enabled window did not reach its page"
grep -q 'WIN-CLICK disabled' "$log" && fail "a disabled window took a click"

# A resize beyond the limits comes back within them where the window stands.
limited="$(window_id limited)"
xdotool windowsize "$limited" 600 100
await_output "1500 400 400 150" geometry "$limited" || fail "limits after a resize: $seen"
xdotool windowsize "$limited" 100 300
await_output "1500 400 250 260" geometry "$limited" || fail "limits after a resize: $seen"

# A close request of the window system closes the window.
"$close_request" Duvo3Win centred || fail "no window to close"
await_output "" window_id centred || fail "centred still open after a close request"
# The removed window is gone.
[ -z "$(window_id doomed)" ] || fail "removed window still open"
[ -z "$(window_id selfclose)" ] || fail "window closed by its page still open"
# The call semaphores of this instance ("sem.duvo3-<uid>-<hash>-sem<host pid>-<browser id>"):
# the application's and those of the eleven windows still open; the closed windows' are gone.
instance_semaphores() { find /dev/shm -maxdepth 1 -name "sem.duvo3-$(id -u)-*-sem${host_pid}-*" | wc -l; }
await_output 12 instance_semaphores || fail "call semaphores of this instance: $seen instead of 12"
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"

if [ "$failures" -eq 0 ]; then echo "all window checks passed"; exit 0; fi
exit 1
