#!/usr/bin/env bash
# Databases end to end: the sample application's page opens its databases in the application's
# folder and checks the db object itself (its report goes to the application log), while the
# pages of two windows write one database at the same time and check that every statement
# waited its turn. The script then compares the file that the page wrote from a blob with the
# file it loaded into it.
# Usage: db_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS
set -uo pipefail
duvo3_built="$1" library="$2" source_app="$3" checks_js="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_make_scratch
failures=0
export GSETTINGS_BACKEND=memory
mkdir -p "$tmp/home" "$tmp/state"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state"

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_js" "$staged/"
printf 'var PLACES = {dir: "%s"};\n' "$tmp/app" > "$staged/places.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/db.log"
e2e_await_report "$log" 'DWIN-DONE db '
judge_report db
# The two pages that write one database at the same time.
judge_parts 150 writer-a writer-b

if ! cmp -s "$app/blob.bin" "$app/out.bin"; then
  fail "the file written from the blob differs from the file loaded into it"
  od -c "$app/out.bin" 2>&1 | head -5
fi

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all db checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
