#!/usr/bin/env bash
# More windows than the X server has room for: on an X server of its own that takes 64 clients,
# with most of them taken by idle clients of the test, the application opens 20 windows at
# once. Each web process holds a connection of its own, and one that finds the server full
# cannot start; the windows past the room must fail alone (their load reports the error), the
# host and the windows that loaded go on, and the application ends normally.
# Usage: many_windows_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
. "$(dirname "$0")/../support/e2e_common.sh"
e2e_require_tools Xvfb xprop
e2e_make_scratch
failures=0
xvfb_pid=""
holders=()
# shellcheck disable=SC2317
e2e_cleanup_more() {
  local holder
  for holder in "${holders[@]}"; do kill "$holder" 2>/dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}

# The smallest client limit the server knows; the idle clients leave room for a few windows.
exec 3> "$tmp/display"
Xvfb -displayfd 3 -maxclients 64 -screen 0 1280x1024x24 -nolisten tcp > "$tmp/xvfb.txt" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 600); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "FAIL: the test's X server did not start"; cat "$tmp/xvfb.txt"; exit 1; }
export DISPLAY=":$(head -1 "$tmp/display")"
idle_clients=44
for i in $(seq "$idle_clients"); do
  xprop -root -spy > "$tmp/holder-$i.txt" 2>&1 &
  holders+=($!)
done
# Each idle client prints the root window's properties once it is connected.
for i in $(seq "$idle_clients"); do
  for _ in $(seq 600); do [ -s "$tmp/holder-$i.txt" ] && break; sleep 0.1; done
  [ -s "$tmp/holder-$i.txt" ] || { echo "FAIL: idle client $i did not connect"; exit 1; }
done

e2e_start_copied_app "$duvo3_built" "$library" "$source_app"
log="$app/logs/manywins.log"
e2e_await_report "$log" 'MANY-DONE'
done_line="$report"
echo "application: '${done_line:-nothing}'"
alive=""
if [ -n "$done_line" ]; then
  e2e_await_report "$log" 'MANY-ALIVE'
  alive="$report"
fi
# The application ends itself; a host that ended by the engine's abort has status 133.
for _ in $(seq 1200); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$host_pid" 2>/dev/null; then
  fail "the host did not end"
  kill "$host_pid"
fi
wait "$host_pid"
status=$?
host_pid=""

[ "$status" = 0 ] || fail "the host ended with $status"
grep -q 'readPIDFromPeer' "$tmp/err.txt" && fail "a web process that could not start ended the host"
if [[ $done_line =~ ^MANY-DONE\ loaded=([0-9]+)\ refused=([0-9]+)$ ]]; then
  loaded="${BASH_REMATCH[1]}"
  refused="${BASH_REMATCH[2]}"
  [ "$loaded" -ge 1 ] || fail "no window loaded"
  [ "$refused" -ge 1 ] || fail "no window was refused: the idle clients left room for all"
  [ $((loaded + refused)) = 20 ] || fail "windows told: $loaded + $refused of 20"
  # Every refusal names why, and only the refused windows heard one.
  [ "$(grep -c 'MANY-REFUSED .* code=-12 text=ERR_INSUFFICIENT_RESOURCES main=true' "$log")" = "$refused" ] ||
    fail "refusals: $(grep 'MANY-REFUSED' "$log" | head -3)"
  [ "$(grep -c 'MANY-REFUSED' "$log")" = "$refused" ] || fail "more load errors than refused windows"
  [ "$(grep -c 'MANY-LOADED' "$log")" = "$loaded" ] || fail "pages loaded: $(grep -c 'MANY-LOADED' "$log") of $loaded"
  [ "$(grep -c 'no room on the X server for another web process' "$prog/duvo3.log" 2>/dev/null)" = "$refused" ] ||
    fail "the host log does not name each refused window"
else
  fail "the application did not tell the end of its windows: '$done_line'"
fi
[[ $alive == MANY-ALIVE\ w* ]] || fail "a loaded window did not run a script after the refusals: '$alive'"

if [ "$failures" != 0 ]; then
  tail -20 "$tmp/err.txt"
  tail -5 "$prog/duvo3.log" 2>/dev/null
  [ -f "$log" ] && tail -30 "$log"
  exit 1
fi
echo "all checks passed"
