#!/usr/bin/env bash
# A window made with its pages in one script turn: the application's page makes a window, two
# pages and an IE page in it and listens to the pages, all before the host has made any of
# them, then checks what the window's look-ups give and that the listeners hear their pages
# load. The page reports to the console, which the application log keeps. The run fails when
# the closing line reports a failed check or when the page reports nothing.
# Usage: together_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_SCRIPT
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
checks_script="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_make_scratch
failures=0

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_script" "$staged/"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/togethercheck.log"

# The page waits up to a minute for each effect; its closing line comes within two and a half.
judge_parts 150 together
show_checks
if [ "$failures" -ne 0 ]; then
  [ -z "$report" ] && tail -20 "$tmp/err.txt"
  exit 1
fi
echo "$report"
echo "all checks passed"
