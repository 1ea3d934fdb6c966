#!/usr/bin/env bash
# The system object from a page: the sample application checks duvo's members, the argument
# rules of its sixty functions and this machine's facts, and prints its report to the console,
# which the application log keeps. The run passes when the closing line reports no failed
# check and the folders and host name the page saw are this run's.
# Usage: duvo_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
. "$(dirname "$0")/../support/e2e_common.sh"
e2e_require_display
e2e_make_scratch

e2e_start_copied_app "$duvo3_built" "$library" "$source_app"
log="$app/logs/duvocheck.log"

e2e_await_report "$log" 'DUVO-CHECKS'

[ -f "$log" ] && grep -E '(^|\] )(ok|FAIL|facts )' "$log" | sed 's/^\[[^]]*\] //'
failures=0
facts="$( [ -f "$log" ] && grep -o 'facts .*' "$log" | tail -1)"
case "$report" in
  "")
    # A crashed host, a lost duvo or a missing application log all end here.
    echo "FAIL: no report from the page"
    tail -20 "$tmp/err.txt"
    exit 1 ;;
  *missing*)
    echo "FAIL: $report"
    exit 1 ;;
  *" failed=0") ;;
  *) fail "$report" ;;
esac
[ "$facts" = "facts binPath=$prog/ workPath=$app/ hostname=$(hostname)" ] ||
  fail "the page saw '$facts'"
if [ "$failures" -eq 0 ]; then
  echo "$report"
  echo "all checks passed"
fi
exit "$failures"
