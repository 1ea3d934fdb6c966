# Reading the reports of the example applications (sourced after e2e_common.sh). Each page of
# an example checks itself and writes "FAIL <page>: <what>" for each failed check and then its
# closing line "CHECKED <page> passed=N failed=M" to the console; the application log ($log)
# keeps the lines.
#
# start_example_scratch: the scratch folder $tmp (e2e_make_scratch) with a home, state and data
#   folder of the run's own, so that what the examples keep starts empty; $failures counts.
# first_output TIMES COMMAND...: runs COMMAND every tenth of a second, at most TIMES times,
#   until it prints something, and prints that (nothing when it never did).
# judge_pages PAGE...: waits (as e2e_await_report) for each page's closing line and fails the
#   check of a page that reported nothing, no check or a failure (e2e_judge_closing); then
#   prints the pages' failures.

start_example_scratch() {
  e2e_require_display
  e2e_make_scratch
  failures=0
  export GSETTINGS_BACKEND=memory
  mkdir -p "$tmp/home" "$tmp/state" "$tmp/data"
  export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state" XDG_DATA_HOME="$tmp/data"
}

first_output() {
  local times="$1" out
  shift
  for _ in $(seq "$times"); do
    out="$("$@" 2>/dev/null)"
    [ -n "$out" ] && { echo "$out"; return; }
    sleep 0.1
  done
}

judge_pages() {
  local page
  for page in "$@"; do
    e2e_await_report "$log" "CHECKED $page "
    e2e_judge_closing "$report" "$page"
  done
  [ -f "$log" ] && grep -o 'FAIL .*' "$log"
  return 0
}

# await_host_end SECONDS: waits for the host ($host_pid) to end; sets host_rc (124 when it was
# still running, and then it is stopped).
await_host_end() {
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$host_pid" 2>/dev/null; then
    host_rc=124
  else
    wait "$host_pid"
    host_rc=$?
    host_pid=""
  fi
}
