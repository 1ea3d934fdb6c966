#!/usr/bin/env bash
# A page's life in the host itself: an extra header on a fetch made right after
# setHeaderMap, dapp after history brings the page back (from a remote page and from another
# application page), a web server's login redirect back to the application's pages with its
# cookie, and the application browser's web process killed: once the page comes back, twice
# within a few seconds the host ends with a non-zero code and says why in the host log.
# Usage: page_life_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
here="$(dirname "$0")"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_make_scratch

prog="$tmp/prog"
mkdir -p "$tmp/home" "$tmp/state"
e2e_make_program "$prog" "$duvo3_built" "$library"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state"

app="$tmp/app"
app_id="duvo3-e2e-page-life-$$"
cp -r "$source_app" "$app"
sed -i "s/@APP_ID@/$app_id/" "$app/manifest.json"
log="$app/logs/pagelife.log"

e2e_start_server "$tmp/port" python3 "$here/../events/serve.py" "$tmp/port" ||
  { echo "FAIL: the web server did not start"; exit 1; }
printf 'var PORT = %s, APP_ID = "%s";\n' "$(cat "$tmp/port")" "$app_id" > "$app/config.js"

web_process() { pgrep -P "$host_pid" -f WebKitWebProcess | head -1; }

start_host "$prog/duvo3" "--app=$app"
killed=0
for _ in $(seq 1800); do
  note_children
  kill -0 "$host_pid" 2>/dev/null || break
  if [ "$killed" = 0 ] && grep -qs 'READY-FOR-KILL' "$log"; then
    victim="$(web_process)"
    [ -n "$victim" ] && kill -9 "$victim" && killed=1
  elif [ "$killed" = 1 ] && grep -qs 'READY-FOR-SECOND-KILL' "$log"; then
    victim="$(web_process)"
    [ -n "$victim" ] && kill -9 "$victim" && killed=2
  fi
  sleep 0.1
done
await_host 60
left="$(children_left)"

[ -f "$log" ] && grep -E '(^|\] )(ok|FAIL) ' "$log" | sed 's/^\[[^]]*\] //'
failures=0
[ -f "$log" ] || { echo "FAIL: no report from the page (no application log)"; tail -20 "$tmp/err.txt"; exit 1; }
grep -q 'FAIL ' "$log" && fail "a check of the page failed"
for name in "a fetch right after setHeaderMap carries the header" \
            "dapp works after coming back from a remote page" \
            "dapp works after coming back from another application page" \
            "the login redirect lands on after.html" \
            "the login's cookie is kept" \
            "the page comes back after its web process was killed"; do
  grep -qF "ok $name" "$log" || fail "the page never reported: $name"
done
[ "$killed" = 2 ] || fail "the web process was killed $killed times, not twice"
echo "host exit code: $host_rc"
case "$host_rc" in
  0|124) fail "the host did not end with an error after its web process died twice ($host_rc)" ;;
esac
host_log="$(ls "$prog/duvo3.log" "$tmp/state/duvo3/duvo3.log" 2>/dev/null)"
# shellcheck disable=SC2086
grep -qs 'WebProcessTerminated\]: the web process of browser' $host_log ||
  fail "the first death is not in the host log"
# shellcheck disable=SC2086
grep -qs 'WebProcessTerminated Error\]: .*given up' $host_log ||
  fail "the second death is not in the host log"
if [ -n "$left" ]; then fail "processes left after the host ended: $left"; fi
if [ "$failures" -ne 0 ]; then
  echo "--- stderr"; tail -20 "$tmp/err.txt"
  # shellcheck disable=SC2086
  [ -n "$host_log" ] && tail -20 $host_log
  exit 1
fi
echo "all checks passed"
