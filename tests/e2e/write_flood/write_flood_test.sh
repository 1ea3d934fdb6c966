#!/usr/bin/env bash
# A window whose record holds a 900 KB style sheet is moved 2,000 times and sized 20,000 times
# in loops; another window's page makes a waiting call every 20 ms meanwhile. The host wrote the
# whole record for each write and answered nobody for minutes: now every write shows in the
# record within a minute, every waiting call is answered, and the host logs no call time-out.
# Usage: write_flood_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
here="$(dirname "$0")"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_make_scratch
failures=0

host_program "$duvo3_built" "$library"
app="$tmp/app"
e2e_copy_app "$source_app" "$app"
cp "$here/../support/answer_watch.js" "$app/"
sed -i "s/@APP_ID@/duvo3-e2e-write-flood-$$/" "$app/manifest.json"
log="$app/logs/writeflood.log"
start_host "$prog/duvo3" "--app=$app"

for loop in LEFT WIDTH; do
  e2e_await_report "$log" "$loop "
  read -r _ took <<< "$report"
  case "${took:-}" in
    ''|timeout|*[!0-9]*) fail "the record did not show the last write of the $loop loop (report: '$report')" ;;
    *) echo "$loop: the record showed the last write after $took ms" ;;
  esac
done
judge_answer_watch "$log"
if grep -q 'Call Timeout' "$(host_log)" 2>/dev/null; then
  fail "the host log names call time-outs: $(grep -c 'Call Timeout' "$(host_log)")"
fi
kill -0 "$host_pid" 2>/dev/null || { fail "the host ended"; tail -20 "$tmp/err.txt"; }
[ "$failures" -eq 0 ] || exit 1
echo "the floods of writes were shown and every waiting call was answered"
