#!/usr/bin/env bash
# Page events end to end: the sample application's window places two pages. One listens to its
# own events through dpage (its title, a popup it holds, its window.close() kept by its
# listener); the other has no listener of its own and closes itself, which ends it: the window's
# page hears of its end through the page object it holds and no longer lists it. Each page
# reports its checks to the console, which the application log keeps; the application then
# closes, which must end the host.
# Usage: page_listeners_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
checks_js="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
e2e_require_display
e2e_make_scratch
failures=0

mkdir -p "$tmp/home" "$tmp/state"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state"
staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_js" "$staged/checks.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/pagelisteners.log"

for page in pev-listen pev-win app; do e2e_page_done "$log" "$page"; done
[ -f "$log" ] && grep -E '(^|\] )(ok|FAIL) ' "$log" | sed 's/^\[[^]]*\] //'

for _ in $(seq 600); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$host_pid" 2>/dev/null; then
  fail "the host still runs a minute after the application closed"
else
  wait "$host_pid"
  status=$?
  host_pid=""
  [ "$status" -eq 0 ] || fail "the host ended with $status"
fi

if [ "$failures" -eq 0 ]; then echo "all page event checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
