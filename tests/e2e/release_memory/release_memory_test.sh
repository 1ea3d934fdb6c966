#!/usr/bin/env bash
# dapp.releaseMemory and duvo.releaseMemory from the start page: the start page's own web
# process, the host and the web process of another window's page each give their free heap
# back (malloc_trim). A probe library preloaded into the host, and with it into the processes it
# starts, notes the id of every process that trims; an open database file tells the two pages'
# web processes apart. Then duvo.releaseMemory of every instance, of the host's id and of the
# other page's web process reaches the host and that page the same way; and a flood of 20,000
# dapp.releaseMemory calls joins a few releases: the host and the other page trim a few times,
# not once a call, and the other page's waiting calls to the host are answered throughout.
# Usage: release_memory_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE TRIM_PROBE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
probe="$4"
here="$(dirname "$0")"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_make_scratch
[ -f "$probe" ] || { echo "FAIL: no probe library at $probe"; exit 1; }

host_program "$duvo3_built" "$library"
app="$tmp/app"
data="$tmp/data"
mkdir -p "$data"
e2e_copy_app "$source_app" "$app"
cp "$here/../support/answer_watch.js" "$app/"
sed -i "s/@APP_ID@/duvo3-e2e-release-memory-$$/" "$app/manifest.json"
printf 'var DIR = "%s";\n' "$data" > "$app/config.js"
log="$app/logs/releasing.log"
trims="$tmp/trims"

start_host env LD_PRELOAD="$probe" TRIM_PROBE_REPORT="$trims" "$prog/duvo3" "--app=$app"

e2e_await_report "$log" 'RELEASED'
if [ "$report" != "RELEASED true" ]; then
  echo "FAIL: the start page did not report its call (report: '$report')"
  tail -20 "$tmp/err.txt"
  exit 1
fi

start_page="$(process_holding "$data/start.db")"
other_page="$(process_holding "$data/other.db")"
if [ -z "$start_page" ] || [ -z "$other_page" ] || [ "$start_page" = "$other_page" ]; then
  echo "FAIL: the two pages' web processes are not told apart ('$start_page', '$other_page')"
  exit 1
fi

# trimmed PID: whether the probe noted a trim of process PID.
trimmed() { grep -qx "$1" "$trims" 2>/dev/null; }
# await_trims CALL: waits up to a minute for the host and the other page to trim after CALL,
# and fails the check for each that did not.
await_trims() {
  for _ in $(seq 600); do
    trimmed "$host_pid" && trimmed "$other_page" && break
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  trimmed "$host_pid" || fail "$1: the host ($host_pid) did not trim"
  trimmed "$other_page" || fail "$1: the other window's web process ($other_page) did not trim"
}

failures=0
# The caller trims itself before it returns; the host and the other page are asked after.
trimmed "$start_page" || fail "the calling page's web process ($start_page) did not trim"
await_trims "dapp.releaseMemory()"
[ "$failures" -eq 0 ] || { echo "trims noted: $(tr '\n' ' ' < "$trims" 2>/dev/null)"; exit 1; }
echo "the caller, the host and the other window's web process gave their free heap back"

# ask ROW WHAT: hands the start page the row "ROW WHAT" after the probe's notes so far are
# cleared.
ask() {
  : > "$trims"
  printf '%s %s' "$1" "$2" > "$data/row.tmp" && mv "$data/row.tmp" "$data/row"
}

# duvo.releaseMemory of the application's own processes: the host and the other page trim.
rows=("4294967295" "$host_pid" "$other_page")
for i in "${!rows[@]}"; do
  ask "$i" "${rows[$i]}"
  e2e_await_report "$log" "ROW $i "
  if [ "$report" != "ROW $i true" ]; then
    fail "duvo.releaseMemory(${rows[$i]}) was not answered true (report: '$report')"
    continue
  fi
  await_trims "duvo.releaseMemory(${rows[$i]})"
done
[ "$failures" -eq 0 ] || exit 1
echo "duvo.releaseMemory of every instance, of the host and of a web process reached the host and the other page"

# The flood: a release for each call kept the host trimming and asking every web process long
# after it, and the other page's calls to the host ran out of time meanwhile.
ask flood flood
e2e_await_report "$log" 'FLOODED'
[ "$report" = "FLOODED" ] || fail "the start page did not finish its flood (report: '$report')"
judge_answer_watch "$log"
# Generous for a busy machine: one release a call kept the page still for seconds.
if [ -n "$watch_longest" ] && [ "$watch_longest" -ge 5000 ]; then
  fail "the other page stood still for $watch_longest ms during the flood"
fi
host_trims="$(grep -cx "$host_pid" "$trims")"
other_trims="$(grep -cx "$other_page" "$trims")"
# Twenty turns of calls give at most twenty releases; 20,000 would be one a call.
[ "$host_trims" -le 200 ] || fail "the host trimmed $host_trims times for 20,000 calls"
[ "$other_trims" -le 200 ] || fail "the other page's web process trimmed $other_trims times for 20,000 calls"
[ "$host_trims" -ge 1 ] || fail "the host did not trim during the flood"
[ "$failures" -eq 0 ] || exit 1
echo "20,000 calls: the host trimmed $host_trims times, the other page $other_trims; $report"
