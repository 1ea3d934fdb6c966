#!/usr/bin/env bash
# The shared store under values it cannot hold: the sample application's page stores a
# sentinel, tries an infinity, a value nested past the reader's depth limit and an object whose
# getter throws, and reads the sentinel and dapp.name back on the same page and on the next.
# Its console lines reach the application log. The run fails when the closing line reports a
# failed check or when the page reports nothing.
# Usage: store_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
. "$(dirname "$0")/../support/e2e_common.sh"
e2e_require_display
e2e_make_scratch

e2e_start_copied_app "$duvo3_built" "$library" "$source_app"
log="$app/logs/storecheck.log"

e2e_await_report "$log" 'STORE-CHECKS'

[ -f "$log" ] && grep -E '(^|\] )(ok|FAIL) ' "$log" | sed 's/^\[[^]]*\] //'
case "$report" in
  "")
    echo "FAIL: no report from the page"
    tail -20 "$tmp/err.txt"
    exit 1 ;;
esac
failures=0
e2e_judge_closing "$report" app
[ "$failures" -eq 0 ] || exit 1
echo "$report"
echo "all checks passed"
