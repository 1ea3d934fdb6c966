#!/usr/bin/env bash
# Property writes of the wrong kind end to end: the sample application's window page writes
# values of another kind than each property's to its dwin, to a page and to an IE page of its
# window, and values of the right kind after them; it reports each check to the console, which
# the application log keeps. The run passes when the page's closing line reports no failed check.
# Usage: property_writes_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_SCRIPT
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
log="$app/logs/writecheck.log"

await_application_page
# A write of the right kind that the host never shows waits half a minute before its check
# fails: the page may take several rounds of two minutes to close.
await_page_rounds 3 writes
kill -0 "$host_pid" 2>/dev/null || { fail "the host ended"; tail -20 "$tmp/err.txt"; }
if [ "$failures" -eq 0 ]; then echo "all property write checks passed"; exit 0; fi
exit 1
