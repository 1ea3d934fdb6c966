#!/usr/bin/env bash
# The host ended by a signal ends as the application's close ends it: Ctrl+C (SIGINT), a kill
# (SIGTERM) and the terminal going away (SIGHUP) each end a running application with a window
# and a tray promptly with exit code 0, its web processes ended with it and its shared state
# (stores and semaphores) gone from /dev/shm. Ctrl+C in a terminal
# reaches the whole process group at once, the web processes included: the host must not
# load their pages again but end all the same. A signal that the host was started with ignored
# (nohup, a background job of a script) stays ignored. A second Ctrl+C or kill while the
# orderly end hangs ends the host at once, by that signal.
# Usage: signals_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
here="$(dirname "$0")"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_require_tools setsid python3 flock
e2e_make_scratch

host_program "$duvo3_built" "$library"
failures=0

# The application's own objects in /dev/shm (semaphores are the files "sem.<name>"): its
# stores, answer slots and semaphores. Its lock files live in the user's private folder.
shared_objects() {
  find /dev/shm -maxdepth 1 \( -name "$prefix*" -o -name "sem.$prefix*" \) \
    -printf '%f\n' 2>/dev/null
}

# The folder of the application's lock files, as the host picks it: the runtime folder when it
# is this user's and closed to others, else the machine's private folder under the state folder.
lock_folder() {
  if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -d "$XDG_RUNTIME_DIR" ] && [ -O "$XDG_RUNTIME_DIR" ] &&
     [ "$(( 0$(stat -c %a "$XDG_RUNTIME_DIR") & 077 ))" = 0 ]; then
    echo "$XDG_RUNTIME_DIR"
  elif [[ ${XDG_STATE_HOME:-} == /* ]]; then
    echo "$XDG_STATE_HOME/duvo3/runtime-$(hostname | tr -c 'A-Za-z0-9.\n-' '_')"
  else
    echo "$HOME/.local/state/duvo3/runtime-$(hostname | tr -c 'A-Za-z0-9.\n-' '_')"
  fi
}

# start_case NAME ENV_OPTION...: one run of the application, started with the signal
# dispositions that env's options give; false when its window's page never came up.
start_case() {
  local name="$1"
  shift
  local id="duvo3-e2e-signals-$name-$$"
  app="$tmp/app-$name"
  cp -r "$source_app" "$app"
  rm -rf "$app/logs"
  sed -i "s/@APP_ID@/$id/" "$app/manifest.json"
  prefix="$(e2e_object_prefix "$id")"
  log="$app/logs/signals.log"
  rm -f "$prog/duvo3.log" "$tmp/state/duvo3/duvo3.log"
  # A process group of its own, as a program started from a terminal has. Started in the
  # background of this script, the host would begin with SIGINT ignored: env sets what the case
  # asks for.
  start_host env "$@" setsid "$prog/duvo3" "--app=$app"
  e2e_await_report "$log" "WINDOW-UP main held"
  note_children
  echo "--- $name"
  if [ -z "$report" ]; then
    fail "$name: the window's page never came up"
    grep -s 'FAIL ' "$log"
    tail -5 "$tmp/err.txt"
    await_host 1
    return 1
  fi
  [ "$(ps -o pgid= -p "$host_pid" | tr -d ' ')" = "$host_pid" ] ||
    fail "$name: the host does not lead a process group of its own"
  [ -n "$(shared_objects)" ] || fail "$name: no shared state of the application in /dev/shm while it runs"
}

# end_checks NAME SIGNAL: the host, ended by SIGNAL, left with exit code 0, nothing of it runs
# and its shared state is gone.
end_checks() {
  local name="$1" signal="$2" objects
  # Generous: a busy machine; an orderly end takes well under a second.
  await_host 60
  echo "host exit code: $host_rc"
  [ "$host_rc" = 0 ] || fail "$name: the host did not end with 0 after SIG$signal ($host_rc)"
  left="$(children_left)"
  [ -z "$left" ] || fail "$name: processes left after the host ended: $left"
  objects="$(shared_objects | tr '\n' ' ')"
  [ -z "$objects" ] || fail "$name: shared state left in /dev/shm: $objects"
  # shellcheck disable=SC2046
  if [ -n "$(host_log)" ] && grep -qs 'WebProcessTerminated\]: .* loading .* again' $(host_log); then
    fail "$name: a page was loaded again while the application ended"
  fi
}

# The signals that end the application: NAME SIGNAL WHOM, SIGNAL sent to the host ("host") or
# to its whole process group ("group").
ending=(
  "int     INT  host"
  "term    TERM host"
  "hup     HUP  host"
  "ctrl-c  INT  group"
)
for row in "${ending[@]}"; do
  read -r name signal whom <<< "$row"
  start_case "$name" --default-signal=INT || continue
  if [ "$whom" = group ]; then
    kill -s "$signal" -- "-$host_pid"
  else
    kill -s "$signal" "$host_pid"
  fi
  end_checks "$name" "$signal"
done

# Signals the host was started with ignored: NAME IGNORED ENDING. The host keeps IGNORED
# ignored, so that sending it changes nothing, and the ENDING signal that follows ends it.
ignored=(
  "int-ignored   INT  TERM"
  "term-ignored  TERM INT"
  "hup-ignored   HUP  INT"
)
for row in "${ignored[@]}"; do
  read -r name signal ending <<< "$row"
  dispositions=("--ignore-signal=$signal")
  [ "$signal" = INT ] || dispositions+=(--default-signal=INT)
  start_case "$name" "${dispositions[@]}" || continue
  number="$(kill -l "$signal")"
  mask="$(sed -n 's/^SigIgn:\t*//p' "/proc/$host_pid/status")"
  (( (16#$mask >> (number - 1)) & 1 )) || fail "$name: the host does not ignore SIG$signal (SigIgn $mask)"
  kill -s "$signal" "$host_pid"
  kill -s "$ending" "$host_pid"
  end_checks "$name" "$ending"
  # shellcheck disable=SC2046
  ended_by="$(sed -n 's/.*\[Shutdown\]: signal \([0-9]*\),.*/\1/p' $(host_log) 2>/dev/null | tr '\n' ' ')"
  [ "$ended_by" = "$(kill -l "$ending") " ] || fail "$name: the host ended by the signals '$ended_by'"
done

# A second signal while the orderly end hangs: NAME FIRST SECOND. The test holds the lock that
# the host's end takes to leave the shared state (as a start of the same application may), so
# that the end waits; SECOND then ends the host at once, killed by it.
second=(
  "term-then-int  TERM INT"
  "int-then-term  INT  TERM"
)
for row in "${second[@]}"; do
  read -r name first again <<< "$row"
  start_case "$name" --default-signal=INT || continue
  exec {gate}>> "$(lock_folder)/$prefix.gate"
  flock "$gate"
  kill -s "$first" "$host_pid"
  # shellcheck disable=SC2046
  for _ in $(seq 600); do
    [ -n "$(host_log)" ] && grep -qs "\[Shutdown\]: signal $(kill -l "$first")," $(host_log) && break
    sleep 0.1
  done
  kill -s "$again" "$host_pid"
  for _ in $(seq 600); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$host_pid" 2>/dev/null; then
    fail "$name: the host still runs a minute after SIG$again"
    exec {gate}>&-
  fi
  await_host 60
  exec {gate}>&- 2>/dev/null
  echo "host exit code: $host_rc"
  [ "$host_rc" = "$((128 + $(kill -l "$again")))" ] ||
    fail "$name: the host was not ended by SIG$again ($host_rc)"
  left="$(children_left)"
  [ -z "$left" ] || fail "$name: processes left after the host ended: $left"
  # Ended at once, the host left its shared state to the next start, which would clear it.
  shared_objects | while read -r object; do rm -f "/dev/shm/$object"; done
done

if [ "$failures" -ne 0 ]; then
  echo "--- stderr"; tail -20 "$tmp/err.txt"
  # shellcheck disable=SC2046
  [ -n "$(host_log)" ] && tail -20 $(host_log)
  exit 1
fi
echo "all checks passed"
