#!/usr/bin/env bash
# examples/hello end to end: its start page opens the window that greets the user, both pages
# check themselves, and the window system's close request for the window ends the application.
# Usage: hello_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CLOSE_REQUEST
set -uo pipefail
duvo3_built="$1" library="$2" source_app="$3" close_request="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../windows/x11_windows.sh"
. "$(dirname "$0")/checked.sh"
start_example_scratch

e2e_start_copied_app "$duvo3_built" "$library" "$source_app"
log="$app/logs/hello.log"
judge_pages start window

# The window the user sees, and its end: the application ends with it.
await_output 1 sh -c "xdotool search --name '^Hello\$' 2>/dev/null | wc -l" || fail "no window titled Hello"
"$close_request" Duvo3Win Hello || fail "no window Hello to close"
await_host_end 60
[ "$host_rc" = 0 ] || fail "the application did not end with its window: status $host_rc"

if [ "$failures" -eq 0 ]; then echo "hello checked"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
tail -c 1500 "$prog/duvo3.log" 2>/dev/null
exit 1
