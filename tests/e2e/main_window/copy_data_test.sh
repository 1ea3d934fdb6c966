#!/usr/bin/env bash
# Texts sent by copy data to any window of the application's class raise the application's
# "OnProcessMessage" with the text: from a page to a window made by createWin, from another
# program to that window, and from another program to the hidden main window.
# Usage: copy_data_test.sh DUVO3 LIBRARY_FOLDER SENDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
sender="$3"
source_app="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck disable=SC1091
source "$here/../support/e2e_common.sh"
# shellcheck disable=SC1091
source "$here/../support/host_run.sh"
e2e_require_display
e2e_make_scratch
failures=0
app_id="duvo3-e2e-copy-data"
target="duvo3-e2e-copy-target"

e2e_make_program "$tmp/prog" "$duvo3_built" "$library"
app="$tmp/app"
cp -r "$source_app" "$app"

# Waits up to fifteen seconds for the application log to hold TEXT.
await_log() {
  for _ in $(seq 150); do
    grep -qF "$1" "$app"/logs/*.log 2>/dev/null && return 0
    kill -0 "$host_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Sends TEXT to the window titled TITLE until it is found (it may not be mapped yet).
send_until_found() {
  for _ in $(seq 100); do
    "$sender" Duvo3Win "$1" "$2" && return 0
    sleep 0.1
  done
  return 1
}

start_host "$tmp/prog/duvo3" "--app=$app"
if ! await_log 'COPY-DATA window made ""'; then
  fail "the start page made no window: $(cat "$tmp/err.txt")"
else
  await_log 'COPY-DATA sent true' || fail "the window's page did not send its text"
  await_log "COPY-DATA heard 2 $app_id \"from-page\"" || fail "a page's text to a createWin window was not heard"
  send_until_found "$target" from-program || fail "no window of the class titled $target"
  await_log "COPY-DATA heard 2 $app_id \"from-program\"" || fail "another program's text to a createWin window was not heard"
  send_until_found "$app_id" to-main || fail "no hidden main window titled $app_id"
  await_log "COPY-DATA heard 2 $app_id \"to-main\"" || fail "another program's text to the hidden main window was not heard"
fi
await_host 0

if [ "$failures" -ne 0 ]; then
  echo "--- log"; cat "$app"/logs/*.log 2>/dev/null | tail -20
  echo "$failures failure(s)"
  exit 1
fi
echo "all checks passed"
