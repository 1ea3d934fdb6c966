#!/usr/bin/env bash
# examples/tour end to end, as its user: a system tray (trayer) on the display, the example's
# web server (scripts/example-server.sh) for its download, the tour started on a copy of the
# example. Its pages check themselves; the script then reads what the user would see and
# what the tour left in the data folder, and quits the tour through its tray icon's menu.
# Usage: tour_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE EXAMPLE_SERVER PIXEL_PROBE
set -uo pipefail
duvo3_built="$1" library="$2" source_app="$3" example_server="$4" pixel_probe="$5"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../windows/x11_windows.sh"
. "$(dirname "$0")/checked.sh"
. "$example_server"
e2e_require_tools xdotool xwininfo trayer /usr/bin/python3
start_example_scratch
tray_host_pid=""
e2e_cleanup_more() {
  stop_example_server
  [ -n "$tray_host_pid" ] && kill "$tray_host_pid" 2>/dev/null
}

trayer --edge top --align right --widthtype request --height 32 --SetDockType true \
  --transparent false > "$tmp/trayer.txt" 2>&1 &
tray_host_pid=$!
panel="$(first_output 600 sh -c "xdotool search --classname '^panel\$' | head -1")"
[ -n "$panel" ] || { echo "FAIL: the tray host did not start"; cat "$tmp/trayer.txt"; exit 1; }

prog="$tmp/prog"
e2e_make_program "$prog" "$duvo3_built" "$library"
app="$tmp/app"
e2e_copy_app "$source_app" "$app"
start_example_server "$app" || { echo "FAIL: the example's web server did not start"; exit 1; }
"$prog/duvo3" "--app=$app" "$served_argument" > "$tmp/out.txt" 2> "$tmp/err.txt" &
host_pid=$!
log="$app/logs/tour.log"
judge_pages start side tour

# The frameless window: its left edge is the painted border, the page begins next to it.
window="$(window_id 'duvo3 tour')"
if [ -n "$window" ]; then
  read -r left top _ _ <<< "$(geometry "$window")"
  await_output "37 99 235;248 250 252;" sh -c "'$pixel_probe' $left,$((top + 300)) $((left + 1)),$((top + 300)) | tr '\n' ';'" ||
    fail "the window's border and page at its left edge: $seen"
else
  fail "no window titled 'duvo3 tour'"
fi

# What the pieces left in the data folder: the downloaded file, the list's rows, the journal.
data="$tmp/data/duvo3-example-tour"
cmp -s "$app/served/sample.txt" "$data/sample.txt" || fail "the downloaded file differs from the served one"
# places: the names in the list's table, joined by commas.
places() {
  /usr/bin/python3 -c 'import sqlite3, sys
print(",".join(row[0] for row in sqlite3.connect(sys.argv[1]).execute("select name from places order by id")))' \
    "$data/places.db" 2>&1
}
rows="$(places)"
[ "$rows" = "Lisbon,Kyoto,Valparaiso" ] || fail "the database's rows: $rows"
grep -qx 'The tour opened on .*' "$data/journal.txt" 2>/dev/null && [ "$(wc -l < "$data/journal.txt")" = 1 ] ||
  fail "the journal: '$(cat "$data/journal.txt" 2>/dev/null)'"

# The tray icon's menu quits the tour: a right click on the icon opens it, Q chooses "&Quit".
icon="$(first_output 600 sh -c "xwininfo -id $panel -tree | awk '/\"duvo3\"/ {print \$1}' | head -1")"
if [ -n "$icon" ]; then
  shown_windows() { xdotool search --onlyvisible --pid "$host_pid" 2>/dev/null | sort; }
  new_windows() { comm -13 <(echo "$1") <(shown_windows); }
  before="$(shown_windows)"
  xdotool mousemove --window "$icon" 8 8 click 3
  [ -n "$(first_output 600 new_windows "$before")" ] || fail "no menu opened on a right click on the tray icon"
  xdotool key q
  await_host_end 60
  [ "$host_rc" = 0 ] || fail "the tray menu's Quit did not end the tour: status $host_rc"
  # The tray goes before the windows at the end: its menu's toplevel is not destroyed under it.
  ! grep -q 'GLib-GObject' "$tmp/err.txt" || fail "the end of the tour misused GLib objects: $(grep -m1 'GLib-GObject' "$tmp/err.txt")"
  # Nor did GTK or GDK find a misuse anywhere in the run: the tray icon's start included.
  ! grep -q -e '-CRITICAL \*\*' "$tmp/err.txt" || fail "the tour's run was criticised: $(grep -m1 -e '-CRITICAL \*\*' "$tmp/err.txt")"
else
  fail "no tray icon of the tour in the system tray"
fi

# A second run finds what the first kept: the key store's count, the journal, the list's rows.
"$prog/duvo3" "--app=$app" "$served_argument" > "$tmp/out.txt" 2> "$tmp/err.txt" &
host_pid=$!
for _ in $(seq 1200); do
  [ "$(grep -c 'CHECKED tour ' "$log")" -ge 2 ] && break
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
report="$(grep -o 'CHECKED tour .*' "$log" | sed -n 2p)"
e2e_judge_closing "$report" "tour (second run)"
grep -q 'You have opened the tour 2 times\.' "$log" || fail "the second run did not count 2 visits"
[ "$(grep -c '^The tour opened on ' "$data/journal.txt")" = 2 ] ||
  fail "the journal after the second run: '$(cat "$data/journal.txt" 2>/dev/null)'"
rows="$(places)"
[ "$rows" = "Lisbon,Kyoto,Valparaiso" ] || fail "the database's rows after the second run: $rows"

if [ "$failures" -eq 0 ]; then echo "tour checked"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
tail -c 1500 "$prog/duvo3.log" 2>/dev/null
exit 1
