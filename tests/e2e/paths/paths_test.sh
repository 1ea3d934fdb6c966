#!/usr/bin/env bash
# Paths that are not plain files, end to end: the sample application's page gives two FIFOs
# made here (named to the page in DUVO3_E2E_PATHS, beside a plain file) and texts holding NUL to
# every function that opens or writes a path, and checks each answer (its report goes to the
# application log). A function whose open waits on a FIFO leaves the page without a report,
# which fails the run. The script then checks that the FIFOs are still FIFOs and that nothing
# was made under the name the texts hold before their NUL.
# Usage: paths_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS
set -uo pipefail
duvo3_built="$1" library="$2" source_app="$3" checks_js="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_make_scratch
failures=0
export GSETTINGS_BACKEND=memory
mkdir -p "$tmp/home" "$tmp/state"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state"

# The processes the host started (its web processes among them), deepest first.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    descendants "$child"
    echo "$child"
  done
}
# A page hung in the open of a FIFO never sees its host go: the host's own processes are ended
# with it.
e2e_cleanup_more() {
  [ -n "${host_pid:-}" ] || return 0
  local left
  left="$(descendants "$host_pid")"
  kill "$host_pid" 2>/dev/null
  wait "$host_pid" 2>/dev/null
  host_pid=""
  # shellcheck disable=SC2086  # one process id per word
  [ -n "$left" ] && kill -9 $left 2>/dev/null
  return 0
}

files="$tmp/files"
mkdir -p "$files"
printf 'abc' > "$files/plain.txt"
mkfifo "$files/pipe.txt" "$files/pipe.png"
export DUVO3_E2E_PATHS="$files"

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_js" "$staged/"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/paths.log"
e2e_await_report "$log" 'DWIN-DONE paths '
judge_report paths

for fifo in pipe.txt pipe.png; do
  [ -p "$files/$fifo" ] || fail "$fifo is no longer a FIFO"
done
landed="$(find "$files" "$app" -name 'nul*' 2>/dev/null)"
[ -z "$landed" ] || fail "a text holding NUL made $landed"
[ "$(cat "$files/plain.txt")" = "abc" ] || fail "plain.txt was changed"

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all paths checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
