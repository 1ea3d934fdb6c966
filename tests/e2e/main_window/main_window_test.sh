#!/usr/bin/env bash
# A close request for the hidden main window, as a window manager sends it: without an
# "OnWindowClosing" listener the application ends (exit code 0, no engine process left); with
# one the listener hears it and the application stays.
# Usage: main_window_test.sh DUVO3 LIBRARY_FOLDER CLOSE_REQUEST APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
close_request="$3"
source_app="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck disable=SC1091
source "$here/../support/e2e_common.sh"
# shellcheck disable=SC1091
source "$here/../support/host_run.sh"
e2e_require_display
e2e_make_scratch
failures=0
app_id="duvo3-e2e-main-window"

e2e_make_program "$tmp/prog" "$duvo3_built" "$library"

# Waits up to a minute (a start on a busy machine) for the application log to hold TEXT.
await_log() {
  for _ in $(seq 600); do
    grep -qF "$2" "$1"/logs/*.log 2>/dev/null && return 0
    note_children
    sleep 0.1
  done
  return 1
}

run_case() {  # NAME LISTEN
  local app="$tmp/$1"
  cp -r "$source_app" "$app"
  [ "$2" = 1 ] && sed -i 's/var listen = false;/var listen = true;/' "$app/index.html"
  start_host "$tmp/prog/duvo3" "--app=$app"
  if ! await_log "$app" "MAIN-WINDOW ready"; then
    fail "$1: the start page did not report ready: $(cat "$tmp/err.txt")"
    await_host 1
    return
  fi
  "$close_request" Duvo3Win "$app_id" || fail "$1: no hidden main window titled $app_id"
  if [ "$2" = 1 ]; then
    await_log "$app" "MAIN-WINDOW closing heard" || fail "$1: the listener did not hear the request"
    sleep 0.5
    kill -0 "$host_pid" 2>/dev/null || fail "$1: the application ended although a listener decides"
    await_host 0
  else
    await_host 60
    [ "$host_rc" = 0 ] || fail "$1: the host ended with $host_rc"
    left="$(children_left)"
    [ -z "$left" ] || fail "$1: engine processes left: $left"
  fi
}

run_case without-listener 0
run_case with-listener 1

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all checks passed"
