#!/usr/bin/env bash
# The host ended by a signal ends as the application's close ends it: Ctrl+C (SIGINT, also
# when the host was started with it ignored, as a background job of a script is), a kill
# (SIGTERM) and the terminal going away (SIGHUP) each end a running application with a window
# and a tray promptly with exit code 0, its web processes ended with it and its shared state
# (stores and semaphores) gone from /dev/shm. Ctrl+C in a terminal
# reaches the whole process group at once, the web processes included: the host must not
# load their pages again but end all the same.
# Usage: signals_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
here="$(dirname "$0")"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_require_tools setsid python3
e2e_make_scratch

host_program "$duvo3_built" "$library"
failures=0

# The application's own objects in /dev/shm (semaphores are the files "sem.<name>"): its
# stores, answer slots and semaphores. Its lock files live in the user's private folder.
shared_objects() {
  find /dev/shm -maxdepth 1 \( -name "$prefix*" -o -name "sem.$prefix*" \) \
    -printf '%f\n' 2>/dev/null
}

# case NAME SIGNAL WHOM: one run of the application, ended by SIGNAL sent to the host
# ("host") or to its whole process group ("group").
case_run() {
  local name="$1" signal="$2" whom="$3"
  local id="duvo3-e2e-signals-$name-$$"
  app="$tmp/app-$name"
  cp -r "$source_app" "$app"
  rm -rf "$app/logs"
  sed -i "s/@APP_ID@/$id/" "$app/manifest.json"
  prefix="$(e2e_object_prefix "$id")"
  log="$app/logs/signals.log"
  rm -f "$prog/duvo3.log" "$tmp/state/duvo3/duvo3.log"
  # A process group of its own, as a program started from a terminal has; started in the
  # background of this script, the host begins with SIGINT ignored.
  start_host setsid "$prog/duvo3" "--app=$app"
  e2e_await_report "$log" "WINDOW-UP main held"
  note_children
  echo "--- $name"
  if [ -z "$report" ]; then
    fail "$name: the window's page never came up"
    grep -s 'FAIL ' "$log"
    tail -5 "$tmp/err.txt"
    await_host 1
    return
  fi
  [ "$(ps -o pgid= -p "$host_pid" | tr -d ' ')" = "$host_pid" ] ||
    fail "$name: the host does not lead a process group of its own"
  [ -n "$(shared_objects)" ] || fail "$name: no shared state of the application in /dev/shm while it runs"
  if [ "$whom" = group ]; then
    kill -s "$signal" -- "-$host_pid"
  else
    kill -s "$signal" "$host_pid"
  fi
  # Generous: a busy machine; an orderly end takes well under a second.
  await_host 60
  echo "host exit code: $host_rc"
  [ "$host_rc" = 0 ] || fail "$name: the host did not end with 0 after SIG$signal ($host_rc)"
  left="$(children_left)"
  [ -z "$left" ] || fail "$name: processes left after the host ended: $left"
  local objects
  objects="$(shared_objects | tr '\n' ' ')"
  [ -z "$objects" ] || fail "$name: shared state left in /dev/shm: $objects"
  # shellcheck disable=SC2046
  if [ -n "$(host_log)" ] && grep -qs 'WebProcessTerminated\]: .* loading .* again' $(host_log); then
    fail "$name: a page was loaded again while the application ended"
  fi
}

case_run int INT host
case_run term TERM host
case_run hup HUP host
case_run ctrl-c INT group

if [ "$failures" -ne 0 ]; then
  echo "--- stderr"; tail -20 "$tmp/err.txt"
  # shellcheck disable=SC2046
  [ -n "$(host_log)" ] && tail -20 $(host_log)
  exit 1
fi
echo "all checks passed"
