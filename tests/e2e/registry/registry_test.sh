#!/usr/bin/env bash
# Registry keys end to end, in two runs of the host with one user data folder: the first run's
# page writes through a registry object and duvo.writeReg, the second run's page (another web
# process, after a restart) reads those values with a registry object and removes them. Both
# pages check themselves (their reports go to the application log).
# Usage: registry_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS
set -uo pipefail
duvo3_built="$1" library="$2" source_app="$3" checks_js="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_make_scratch
failures=0
export GSETTINGS_BACKEND=memory
mkdir -p "$tmp/home" "$tmp/state"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state" XDG_DATA_HOME="$tmp/data"
unset DUVO3_MACHINE_REGISTRY

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_js" "$staged/"
printf 'var PLACES = {phase: "write"};\n' > "$staged/places.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/registry.log"
e2e_await_report "$log" 'DWIN-DONE registry-write '
judge_report registry-write
kill "$host_pid" 2>/dev/null
wait "$host_pid" 2>/dev/null
host_pid=""
[ -f "$XDG_DATA_HOME/duvo3/registry.db" ] || fail "no registry file in the user's data folder"

printf 'var PLACES = {phase: "read"};\n' > "$app/places.js"
"$prog/duvo3" "--app=$app" >> "$tmp/out.txt" 2>> "$tmp/err.txt" &
host_pid=$!
e2e_await_report "$log" 'DWIN-DONE registry-read '
judge_report registry-read

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all registry checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
