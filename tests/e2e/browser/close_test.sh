#!/usr/bin/env bash
# The host with its own web extension on an application whose only page closes itself: the
# page loads through the application scheme, closing the application browser ends the message
# loop, the process exits with code 0 and leaves no engine process behind.
# Usage: close_test.sh DRIVER APP_SOURCE
set -uo pipefail
driver="$1"
source_app="$2"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/host_run.sh"
e2e_require_display
e2e_make_scratch

app="$tmp/app"
cp -r "$source_app" "$app"
sed -i "s/@APP_ID@/duvo3-e2e-close-$$/" "$app/manifest.json"
export DUVO3_E2E_REPORT="$tmp/report.txt"
: > "$DUVO3_E2E_REPORT"

start_host "$driver" "--app=$app"
await_host 120
cat "$DUVO3_E2E_REPORT"
failures=0
[ "$host_rc" -eq 0 ] || fail "exit code $host_rc"
grep -qx 'host: load end' "$DUVO3_E2E_REPORT" || fail "the page did not load"
grep -qx 'host: exit 0' "$DUVO3_E2E_REPORT" || fail "the engine did not return"
[ -n "$host_children" ] || fail "no engine process was seen"
[ "$host_extension_seen" = 1 ] || fail "no web process loaded the web extension"
left="$(children_left)"
[ -z "$left" ] || fail "left behind: $left"
if [ "$failures" -ne 0 ]; then echo "--- stderr"; tail -30 "$tmp/err.txt"; exit 1; fi
echo "all checks passed"
