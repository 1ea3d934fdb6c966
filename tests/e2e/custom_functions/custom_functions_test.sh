#!/usr/bin/env bash
# Runs the host on an application whose start page shares a cart with functions; a page of a
# second browser, in a web process of its own, calls them: a getter's result comes back, a
# call reaches the owner and keeps its order, a function argument is called back, a DOM event
# arrives as the empty text and a getter whose owner is gone gives null after its polls. A
# page in the start page's own web process gets its answers at once.
# Usage: custom_functions_test.sh DRIVER APP_SOURCE
set -uo pipefail
driver="$1"
source_app="$2"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/host_run.sh"
e2e_require_display
e2e_make_scratch

app="$tmp/app"
cp -r "$source_app" "$app"
sed -i "s/@APP_ID@/duvo3-e2e-custom-$$/" "$app/manifest.json"
log="$app/logs/customfuncs.log"
export DUVO3_E2E_REPORT="$tmp/host.txt"
export DUVO3_E2E_CALLER_PAGE="caller.html"
export DUVO3_E2E_SIBLING_PAGE="sibling.html"
: > "$DUVO3_E2E_REPORT"

start_host "$driver" "--app=$app"
for _ in $(seq 1200); do
  note_children
  [ -f "$log" ] && grep -q 'CUSTOM-DONE' "$log" && grep -q 'SIBLING-DONE' "$log" && break
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
web_processes=0
for child in $host_children; do
  case "$(ps -o comm= -p "$child" 2>/dev/null)" in WebKitWebProces*) web_processes=$((web_processes + 1)) ;; esac
done
kill "$host_pid" 2>/dev/null
wait "$host_pid" 2>/dev/null
host_pid=""

echo "--- host"; cat "$DUVO3_E2E_REPORT"
echo "--- pages"; [ -f "$log" ] && sed 's/^\[[^]]*\] //' "$log"
failures=0
expect() { grep -q -- "$1" "$log" 2>/dev/null || fail "no line: $1"; }
expect 'CUSTOM-DONE'
expect 'SIBLING-DONE'
expect 'SIBLING ok getTotal'
expect 'SIBLING ok callback'
for check in 'copy' 'getTotal' 'add returns null' 'getTotal after add' 'event object' 'callback' \
             'ghost copy' 'ghost getter gives null after its polls'; do
  expect "ok $check\( (\|$\)"
done
! grep -q 'FAIL ' "$log" 2>/dev/null || fail "a page check failed"
expect 'OWNER add "3" total 8'
expect 'OWNER onReady function'
# The caller and the owner are pages of different web processes.
[ "$web_processes" -ge 2 ] || fail "$web_processes web processes"
if [ "$failures" -ne 0 ]; then echo "--- stderr"; tail -30 "$tmp/err.txt"; exit 1; fi
echo "all checks passed"
