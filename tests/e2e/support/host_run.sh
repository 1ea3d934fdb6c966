# Helpers for the engine's end-to-end scripts (sourced).
#
# host_program BUILT LIBRARY: a program folder $prog (as e2e_make_program) and a home and a
#   state folder of this run's own ($HOME and $XDG_STATE_HOME under $tmp).
# host_log: prints the path of the host log of that program ("" before the host wrote one).
# start_host ARGS...: starts the host in the background, output in $tmp/out.txt and err.txt.
# await_host SECONDS: waits for it to end, noting its child processes (the engine's web and
#   network processes) meanwhile; sets host_rc (124 when it did not end in time).
#   host_extension_seen is 1 once a child had the host's web extension library loaded.
# children_left: prints the noted children that still run after a grace of up to thirty seconds.
# process_holding FILE: prints the children of the host whose open files hold FILE (a page's
#   open database file marks its web process).
# judge_answer_watch LOG: waits (as e2e_await_report) for the "WATCHED ..." line of a page
#   that watched the host's answers (support/answer_watch.js) and fails the check (fail) when
#   none came, the page made no call or a call went unanswered; $watch_longest is then the
#   page's longest pause in ms ("" when none came).

host_program() {
  prog="$tmp/prog"
  mkdir -p "$tmp/home" "$tmp/state"
  e2e_make_program "$prog" "$1" "$2"
  export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state"
}

host_log() { ls "$prog/duvo3.log" "$tmp/state/duvo3/duvo3.log" 2>/dev/null; }

start_host() {
  "$@" > "$tmp/out.txt" 2> "$tmp/err.txt" &
  host_pid=$!
  host_children=""
  host_extension_seen=0
}

note_children() {
  local child
  for child in $(pgrep -P "$host_pid" 2>/dev/null); do
    case " $host_children " in *" $child "*) ;; *) host_children="$host_children $child" ;; esac
    if [ "$host_extension_seen" = 0 ] && grep -q 'libduvo3-webext\.so' "/proc/$child/maps" 2>/dev/null; then
      host_extension_seen=1
    fi
  done
}

await_host() {
  local ticks=$(( $1 * 10 ))
  for _ in $(seq "$ticks"); do
    note_children
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$host_pid" 2>/dev/null; then
    kill "$host_pid" 2>/dev/null
    wait "$host_pid" 2>/dev/null
    host_rc=124
  else
    wait "$host_pid"
    host_rc=$?
  fi
  host_pid=""
}

# A process that has ended but is not yet reaped by its new parent counts as gone.
process_alive() {
  local state
  state="$(ps -o stat= -p "$1" 2>/dev/null)"
  [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}

children_left() {
  local child
  for child in $host_children; do
    # A web process ends as soon as it sees its host gone, which on a busy machine may take
    # a while.
    for _ in $(seq 300); do process_alive "$child" || break; sleep 0.1; done
    if process_alive "$child"; then
      echo "$child $(ps -o args= -p "$child")"
      kill "$child" 2>/dev/null
    fi
  done
}

process_holding() {
  local child
  for child in $(pgrep -P "$host_pid" 2>/dev/null); do
    if find "/proc/$child/fd" -maxdepth 1 -lname "$1" 2>/dev/null | grep -q .; then
      echo "$child"
    fi
  done
}

judge_answer_watch() {
  local calls="" unanswered=""
  watch_longest=""
  e2e_await_report "$1" 'WATCHED'
  read -r _ _ calls _ unanswered _ watch_longest <<< "$report"
  if [ -z "$watch_longest" ]; then
    fail "the watching page did not report (report: '$report')"
    return
  fi
  [ "$calls" -gt 0 ] || fail "the watching page made no call during the flood ($report)"
  [ "$unanswered" -eq 0 ] || fail "the host left waiting calls unanswered during the flood ($report)"
  echo "$report"
}
