#!/usr/bin/env bash
# The bodies of posted forms end to end: the sample application's page posts forms to a local
# server that keeps each body it got and answers with an attachment, and compares the body its
# OnGetDownload listener was given with the server's; a page of a window posts a form into a
# new window, which becomes a page whose OnGetDownload it listens to. The page reports to the console, which
# the application log keeps.
# Usage: form_bodies_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_SCRIPT SERVER
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
checks_script="$4"
server="$5"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_require_tools python3
e2e_make_scratch
failures=0

e2e_start_server "$tmp/port" python3 "$server" "$tmp/port" ||
  { echo "FAIL: the web server did not start"; exit 1; }
staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_script" "$staged/"
printf 'var SERVER = "http://127.0.0.1:%s";\n' "$(cat "$tmp/port")" > "$staged/server.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/formbodies.log"

await_page_rounds 2 app
judge_parts 120 posting popup
show_checks | grep -v ' app: '
if [ "$failures" -eq 0 ]; then echo "all form body checks passed"; exit 0; fi
tail -20 "$tmp/err.txt"
exit 1
