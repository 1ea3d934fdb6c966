#!/usr/bin/env bash
# The application events in the host itself: the sample page listens to its own browser's
# events through dapp (load end, title after a throwing listener, address, a download taken
# over by its listener and one saved by the manifest's settings, extra request headers, a
# second start's command line), prints its checks to the
# console, which a developer-mode application writes to its application log, and closes.
# Usage: dapp_events_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
. "$(dirname "$0")/../support/e2e_common.sh"
e2e_require_display
e2e_make_scratch

prog="$tmp/prog"
# The manifest's download folder is not there yet: the host makes it, parents included.
downloads="$tmp/downloads/not/made/yet"
mkdir -p "$tmp/home" "$tmp/state"
e2e_make_program "$prog" "$duvo3_built" "$library"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state"

app="$tmp/app"
app_id="duvo3-e2e-dapp-events-$$"
cp -r "$source_app" "$app"
sed -i "s/@APP_ID@/$app_id/; s#@DOWNLOADS@#$downloads#" "$app/manifest.json"
log="$app/logs/dappevents.log"

e2e_start_server "$tmp/port" python3 "$(dirname "$0")/serve.py" "$tmp/port" ||
  { echo "FAIL: the web server did not start"; exit 1; }
cp "$tmp/port" "$app/port.txt"

"$prog/duvo3" "--app=$app" > "$tmp/out.txt" 2> "$tmp/err.txt" &
host_pid=$!
second_started=""
for _ in $(seq 600); do
  kill -0 "$host_pid" 2>/dev/null || break
  if [ -z "$second_started" ] && grep -qs 'READY-FOR-SECOND-START' "$log"; then
    timeout 120 "$prog/duvo3" "--app=$app" --second-start > /dev/null 2>&1
    second_started=$?
  fi
  sleep 0.1
done
if kill -0 "$host_pid" 2>/dev/null; then
  kill "$host_pid"; wait "$host_pid" 2>/dev/null; rc=124
else
  wait "$host_pid"; rc=$?
fi
host_pid=""

[ -f "$log" ] && grep -E '(^|\] )(ok|FAIL) ' "$log" | sed 's/^\[[^]]*\] //'
report="$( [ -f "$log" ] && grep -o 'EVENTS-RESULT.*' "$log" | tail -1)"
case "$report" in
  ""|*missing*)
    echo "FAIL: no report from the page, or it had no dapp (${report:-no log})"
    tail -20 "$tmp/err.txt"
    exit 1 ;;
esac
failures=0
e2e_judge_closing "$report" app
[ "$rc" -eq 0 ] || fail "exit code $rc"
[ "$second_started" = 0 ] || fail "the second start ended with '$second_started'"
grep -q "e2e-console-marker" "$log" || fail "the console message is not in the application log"
grep -qs "e2e-dapp-throwing-listener" "$prog/duvo3.log" "$tmp/state/duvo3/duvo3.log" ||
  fail "the throwing listener was not logged"
[ "$(find "$tmp/downloads" -type f | wc -l)" -eq 1 ] || fail "not exactly one file saved"
[ "$(stat -c %s "$downloads/evil name.bin" 2>/dev/null)" = 1000 ] || fail "the download was not saved whole"
if [ "$failures" -ne 0 ]; then
  echo "--- stderr"; tail -20 "$tmp/err.txt"
  exit 1
fi
echo "all checks passed"
