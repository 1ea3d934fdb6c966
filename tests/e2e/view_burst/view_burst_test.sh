#!/usr/bin/env bash
# Windows and pages made and removed in a burst: a window's page makes a child page every 60
# ms and removes the one before, then the application makes and removes windows in a loop.
# The web processes of the removed views must end (or never start): afterwards the host's own
# web processes are few, the host still runs and a window it makes then loads its page.
# Usage: view_burst_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
here="$(dirname "$0")"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_require_tools Xvfb xdpyinfo
e2e_make_scratch
e2e_cleanup_more() { [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null; }
exec 3> "$tmp/display"
Xvfb -displayfd 3 -maxclients 64 -screen 0 1280x1024x24 -nolisten tcp > "$tmp/xvfb.txt" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 600); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "FAIL: the X server of 64 clients did not start"; exit 1; }
export DISPLAY=":$(cat "$tmp/display")"
xdpyinfo > /dev/null 2>&1 || { echo "FAIL: the X server of 64 clients does not answer"; exit 1; }
host_program "$duvo3_built" "$library"

app="$tmp/app"
app_id="duvo3-e2e-view-burst-$$"
cp -r "$source_app" "$app"
sed -i "s/@APP_ID@/$app_id/" "$app/manifest.json"
log="$app/logs/viewburst.log"

# The host's own web processes: its children, not another test's.
web_processes() { pgrep -P "$host_pid" -f WebKitWebProcess | wc -l; }

# The application's page, the holder window's and the kept window's, and one to spare for a
# process the engine keeps ready.
most_left=4
failures=0
start_host "$prog/duvo3" "--app=$app"
peak=0
deadline=$((SECONDS + 300))
while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$host_pid" 2>/dev/null; do
  note_children
  count="$(web_processes)"
  [ "$count" -gt "$peak" ] && peak="$count"
  grep -qs 'BURST kept window' "$log" && break
  sleep 0.2
done
grep -s 'BURST ' "$log" | sed 's/^\[[^]]*\] //'
echo "most web processes at once: $peak"
grep -qs 'BURST pages made=150 left=\[\]' "$log" || fail "the page did not make and remove its 150 pages"
# Every window the loop removed is gone from the list at once, whatever the host has made of
# it yet; only the holder window stays.
grep -qs 'BURST windows made=100 left=\["holder"\]' "$log" ||
  fail "the application did not make and remove its 100 windows: $(grep -s 'BURST windows' "$log")"
grep -qs 'BURST kept window loaded' "$log" || fail "the window made after the burst never loaded"
kill -0 "$host_pid" 2>/dev/null || fail "the host ended during the burst"
# The processes of removed views end as their views go; a busy machine may take a while.
count="$(web_processes)"
for _ in $(seq 600); do
  [ "$count" -le "$most_left" ] && break
  kill -0 "$host_pid" 2>/dev/null || break
  note_children
  sleep 0.1
  count="$(web_processes)"
done
echo "web processes left: $count"
[ "$count" -le "$most_left" ] || fail "$count web processes of the host after the burst, not at most $most_left"
kill -0 "$host_pid" 2>/dev/null || fail "the host is not running after the burst"
host_log_file="$(host_log)"
# shellcheck disable=SC2086
if grep -qs 'no room on the X server' $host_log_file; then
  fail "the host ran out of room on the X server"
fi
kill "$host_pid" 2>/dev/null
await_host 60
left="$(children_left)"
[ -z "$left" ] || fail "processes left after the host ended: $left"
if [ "$failures" -ne 0 ]; then
  echo "--- stderr"; tail -20 "$tmp/err.txt"
  # shellcheck disable=SC2086
  [ -n "$host_log_file" ] && tail -20 $host_log_file
  exit 1
fi
echo "all checks passed"
