#!/usr/bin/env bash
# dapp.releaseMemory from the start page: the start page's own web process, the host and the
# web process of another window's page each give their free heap back (malloc_trim). A probe
# library preloaded into the host, and with it into the processes it starts, notes the id of
# every process that trims; an open database file tells the two pages' web processes apart.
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

failures=0
# The caller trims itself before it returns; the host and the other page are asked after.
trimmed "$start_page" || fail "the calling page's web process ($start_page) did not trim"
for _ in $(seq 600); do
  trimmed "$host_pid" && trimmed "$other_page" && break
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
trimmed "$host_pid" || fail "the host ($host_pid) did not trim"
trimmed "$other_page" || fail "the other window's web process ($other_page) did not trim"
[ "$failures" -eq 0 ] || { echo "trims noted: $(tr '\n' ' ' < "$trims" 2>/dev/null)"; exit 1; }
echo "the caller, the host and the other window's web process gave their free heap back"
