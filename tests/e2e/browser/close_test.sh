#!/usr/bin/env bash
# The host with its own web extension on an application whose only page closes itself: the
# page loads through the application scheme, closing the application browser ends the message
# loop, the process exits with code 0 and leaves no engine process behind.
# Usage: close_test.sh DRIVER APP_SOURCE
set -uo pipefail
driver="$1"
source_app="$2"
if [ -z "${DISPLAY:-}" ]; then echo "no X display: skipped"; exit 77; fi

tmp="$(mktemp -d)"
host_pid=""
trap '[ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null; rm -rf "$tmp"' EXIT
. "$(dirname "$0")/host_run.sh"

app="$tmp/app"
cp -r "$source_app" "$app"
sed -i "s/@APP_ID@/duvo3-e2e-close-$$/" "$app/manifest.json"
export DUVO3_E2E_REPORT="$tmp/report.txt"
: > "$DUVO3_E2E_REPORT"

start_host "$driver" "--app=$app"
await_host 30
cat "$DUVO3_E2E_REPORT"
failures=0
[ "$host_rc" -eq 0 ] || { echo "FAIL: exit code $host_rc"; failures=$((failures + 1)); }
grep -qx 'host: load end' "$DUVO3_E2E_REPORT" || { echo "FAIL: the page did not load"; failures=$((failures + 1)); }
grep -qx 'host: exit 0' "$DUVO3_E2E_REPORT" || { echo "FAIL: the engine did not return"; failures=$((failures + 1)); }
[ -n "$host_children" ] || { echo "FAIL: no engine process was seen"; failures=$((failures + 1)); }
[ "$host_extension_seen" = 1 ] || { echo "FAIL: no web process loaded the web extension"; failures=$((failures + 1)); }
left="$(children_left)"
[ -z "$left" ] || { echo "FAIL: left behind: $left"; failures=$((failures + 1)); }
if [ "$failures" -ne 0 ]; then echo "--- stderr"; tail -30 "$tmp/err.txt"; exit 1; fi
echo "all checks passed"
