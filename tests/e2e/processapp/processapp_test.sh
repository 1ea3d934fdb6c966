#!/usr/bin/env bash
# The host with its own web extension on an application whose pages report what they see to a
# local HTTP server: the application's own page and its same-origin frame get dapp, a frame
# and a main-frame page of an unlisted origin get nothing, those of an origin the manifest
# lists get it, the next document of the main frame gets fresh objects; and waiting messages
# from the host to the page are released by the web process.
# Usage: processapp_test.sh DRIVER APP_SOURCE REMOTE_SOURCE SERVER_SCRIPT
set -uo pipefail
driver="$1"
source_app="$2"
remote="$3"
server_script="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/host_run.sh"
e2e_require_display
. "$(dirname "$0")/report_pages.sh"
e2e_make_scratch
start_report_server "$server_script" "$remote"

app="$tmp/app"
cp -r "$source_app" "$app"
app_id="duvo3-e2e-processapp-$$"
for file in "$app"/*; do
  sed -i -e "s/@APP_ID@/$app_id/g" -e "s/@PORT_A@/$port_a/g" -e "s/@PORT_B@/$port_b/g" "$file"
done
export DUVO3_E2E_REPORT="$tmp/host.txt"
: > "$DUVO3_E2E_REPORT"

run_host_until_done "$driver" "--app=$app"
# Give the host's checks the time they may still need, then end it.
for _ in $(seq 600); do grep -q '^relayed: receiver' "$DUVO3_E2E_REPORT" && break; sleep 0.1; done
end_host

echo "--- pages"; cat "$pages"
echo "--- host"; cat "$DUVO3_E2E_REPORT"
failures=0
expect() {
  local file="$1" line="$2" why="$3"
  grep -qxF "$line" "$file" || { echo "FAIL: $why (no line \"$line\")"; failures=$((failures + 1)); }
}
expect "$pages" "main-own:object:works=yes" "the application's page has a working dapp"
expect "$pages" "frame-own:object" "a same-origin frame has dapp"
expect "$pages" "frame-unlisted:undefined" "a frame of an unlisted origin has nothing"
expect "$pages" "frame-listed:object" "a frame of a listed origin has dapp"
expect "$pages" "main-next:object:fresh,works" "the next document gets fresh, working objects"
expect "$pages" "main-unlisted:undefined" "a page of an unlisted origin in the application browser has nothing"
expect "$pages" "main-listed:object" "a page of a listed origin in the application browser has dapp"
expect "$DUVO3_E2E_REPORT" "not waiting: left alone" "a message that waits for nothing releases nothing"
expect "$DUVO3_E2E_REPORT" "waiting: released" "a waiting message is released"
expect "$DUVO3_E2E_REPORT" "relayed: released" "a relayed source answer releases the asking browser"
expect "$DUVO3_E2E_REPORT" "relayed: receiver left alone" "a relayed answer does not release the receiver"
if [ "$failures" -ne 0 ]; then echo "--- stderr"; tail -30 "$tmp/err.txt"; exit 1; fi
echo "all checks passed"
