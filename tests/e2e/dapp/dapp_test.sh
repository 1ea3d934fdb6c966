#!/usr/bin/env bash
# The application object from a page: the sample application checks dapp from its own page
# and from a frame of it, and prints its report to the console, which a developer-mode
# application writes to its application log. The run passes when the closing line reports no
# failed check.
# Usage: dapp_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
. "$(dirname "$0")/../support/e2e_common.sh"
e2e_require_display
e2e_make_scratch

prog="$tmp/prog"
e2e_make_program "$prog" "$duvo3_built" "$library"

app="$tmp/app"
cp -r "$source_app" "$app"
mkdir -p "$app/data"
log="$app/logs/dappcheck.log"

"$prog/duvo3" "--app=$app" > "$tmp/out.txt" 2> "$tmp/err.txt" &
host_pid=$!

e2e_await_report "$log" 'DAPP-CHECKS'

[ -f "$log" ] && grep -E '(^|\] )(ok|FAIL|frame: )' "$log" | sed 's/^\[[^]]*\] //'
case "$report" in
  "")
    # A crashed host, a lost dapp or a missing application log all end here.
    echo "FAIL: no report from the page"
    tail -20 "$tmp/err.txt"
    exit 1 ;;
  *missing*)
    echo "FAIL: $report"
    exit 1 ;;
esac
failures=0
e2e_judge_closing "$report" app
[ "$failures" -eq 0 ] || exit 1
echo "$report"
echo "all checks passed"
