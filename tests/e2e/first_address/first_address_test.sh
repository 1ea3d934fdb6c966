#!/usr/bin/env bash
# The addresses of a new window and of a new page, end to end: the sample application's start
# page makes them and listens to them at once; each listener must hear the first address once
# and then the one its document gives itself (a hash, history.pushState). The page reports to
# the application log.
# Usage: first_address_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_SCRIPT
set -uo pipefail
duvo3_built="$1" library="$2" source_app="$3" checks_script="$4"
here="$(dirname "$0")"
. "$here/../support/e2e_common.sh"
. "$here/../support/page_checks.sh"
e2e_require_display
e2e_make_scratch
failures=0

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_script" "$staged/"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/firstaddresscheck.log"

# The page waits up to five seconds for each of its four awaited checks.
judge_parts 90 app
show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all first address checks passed"; exit 0; fi
exit 1
