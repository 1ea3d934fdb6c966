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

# The engine's data is the application's own, in the user's cache folder; beside the program
# there is only what was put there and the host log.
[ -d "$HOME/.cache/duvo3/duvo3-example-hello" ] || fail "no engine data in the user's cache folder"
beside="$(ls -A "$prog" | grep -v -x -e config.ini -e duvo3 -e duvo3.log)"
[ -z "$beside" ] || fail "written beside the program: $beside"

if [ "$failures" -eq 0 ]; then echo "hello checked"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
tail -c 1500 "$prog/duvo3.log" 2>/dev/null
exit 1
