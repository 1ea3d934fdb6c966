#!/usr/bin/env bash
# Other programs' windows, screen images and the clipboard's image end to end: under openbox,
# the script starts two fixture windows (one with a child, one red) and puts a small blue PNG
# on the clipboard with xclip; the sample application's page finds, reads, renames, clicks,
# hides, shows, minimises, raises, moves and enumerates them, saves the screen and the
# clipboard, and reports to the application log. The script then reads the windows from the
# X server and the files the page wrote.
# Usage: otherwin_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS FIXTURE_WINDOW
set -uo pipefail
duvo3_built="$1" library="$2" source_app="$3" checks_js="$4" fixture_window="$5"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_require_tools openbox xclip xwininfo xprop xdotool python3
e2e_make_scratch
failures=0

e2e_cleanup_more() {
  [ -n "${fixture_pid:-}" ] && kill "$fixture_pid" 2>/dev/null
  [ -n "${red_pid:-}" ] && kill "$red_pid" 2>/dev/null
  [ -n "${clip_pid:-}" ] && kill "$clip_pid" 2>/dev/null
}

e2e_start_window_manager || { echo "FAIL: openbox did not start"; exit 1; }

# A fixture window, its ids in FILE; mapped again until openbox manages it (a window mapped
# while openbox still starts is dropped).
start_fixture() {
  local file="$1"
  shift
  "$fixture_window" "$@" > "$file" &
  for _ in $(seq 1200); do [ -s "$file" ] && break; sleep 0.05; done
  local window
  window="$(head -1 "$file")"
  for _ in $(seq 600); do
    xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && return 0
    xdotool windowmap "$window" 2>/dev/null
    sleep 0.1
  done
  echo "FAIL: openbox never managed the fixture window $*"
  exit 1
}
start_fixture "$tmp/fixture.ids" OtherWinFixture "Other program" white 40 40 200 150 --child OtherWinChild inner
fixture_pid=$!
start_fixture "$tmp/red.ids" OtherWinRed "Red program" red 700 500 120 80
red_pid=$!
fixture="$(sed -n 1p "$tmp/fixture.ids")" child="$(sed -n 2p "$tmp/fixture.ids")"
red="$(sed -n 1p "$tmp/red.ids")"
red_x="$(xwininfo -id "$red" | sed -n 's/.*Absolute upper-left X: *//p')"
red_y="$(xwininfo -id "$red" | sed -n 's/.*Absolute upper-left Y: *//p')"
read -r screen_w screen_h < <(xwininfo -root | sed -n 's/.*-geometry \([0-9]*\)x\([0-9]*\).*/\1 \2/p')

# A 7 x 5 blue PNG on the clipboard, served by xclip until the script ends.
python3 - "$tmp/clip.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
rows = b''.join(b'\x00' + b'\x00\x00\xff' * 7 for _ in range(5))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 7, 5, 8, 2, 0, 0, 0)) + \
      chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(png)
PY
xclip -quiet -selection clipboard -t image/png -i "$tmp/clip.png" > /dev/null 2>&1 &
clip_pid=$!
for _ in $(seq 1200); do
  xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q image/png && break
  sleep 0.05
done

mkdir -p "$tmp/out"
staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_js" "$staged/"
printf 'var PLACES = {dir: "%s", fixture: %d, child: %d, red_window: %d, red: [%d, %d, %d, %d], screen: [%d, %d]};\n' \
  "$tmp/out" "$fixture" "$child" "$red" "$red_x" "$red_y" "$((red_x + 120))" "$((red_y + 80))" \
  "$screen_w" "$screen_h" > "$staged/places.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/otherwin.log"
e2e_await_report "$log" 'DWIN-DONE otherwin '
judge_report otherwin

# What the page did, seen from the X server.
read -r left right top bottom < <(xprop -id "$fixture" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
info="$(xwininfo -id "$fixture")"
number() { sed -n "s/.*$1: *//p" <<< "$info"; }
[ "$(number 'Absolute upper-left X') $(number 'Absolute upper-left Y') $(number Width) $(number Height)" = \
  "$((100 + left)) $((120 + top)) $((400 - left - right)) $((300 - top - bottom))" ] ||
  fail "the moved window is at $(number 'Absolute upper-left X'),$(number 'Absolute upper-left Y') $(number Width)x$(number Height) inside frame extents $left $right $top $bottom"
[ "$(number 'Map State')" = IsViewable ] || fail "the fixture window is not shown: $(number 'Map State')"
xprop -id "$fixture" _NET_WM_NAME | grep -q '"Renamed ü€"' ||
  fail "the fixture's title is $(xprop -id "$fixture" _NET_WM_NAME)"
xprop -id "$fixture" DUVO3_FIXTURE_CLICKS | grep -q '= 1$' ||
  fail "the fixture counted $(xprop -id "$fixture" DUVO3_FIXTURE_CLICKS) clicks"
[ "$(head -c 2 "$tmp/out/deeper/clip.bmp" 2>/dev/null)" = BM ] || fail "the clipboard's file is no BMP"
file "$tmp/out/red.png" | grep -q 'PNG image data, 120 x 80' || fail "red.png: $(file "$tmp/out/red.png")"
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"

show_checks
if [ "$failures" -eq 0 ]; then echo "all other-window checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
