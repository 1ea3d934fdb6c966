#!/usr/bin/env bash
# A page's life in the host itself: an extra header on a fetch made right after
# setHeaderMap, dapp after history brings the page back (from a trusted server's page and from another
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
# The server's page goes back into the application: only a document the application trusts may.
sed -i "s/@PORT@/$(cat "$tmp/port")/" "$app/manifest.json"
printf 'var PORT = %s, APP_ID = "%s";\n' "$(cat "$tmp/port")" "$app_id" > "$app/config.js"

web_process() { pgrep -P "$host_pid" -f WebKitWebProcess | head -1; }

start_host "$prog/duvo3" "--app=$app"
# The web process is killed each time the page says it is ready for it. The host gives the
# browser up when its web process dies again within a few seconds of its reload; on a busy
# machine the reload itself may take longer than that, and the host then rightly loads the page
# once more, which says it is ready again.
killed=0
deadline=$((SECONDS + 240))
while [ "$SECONDS" -lt "$deadline" ]; do
  note_children
  kill -0 "$host_pid" 2>/dev/null || break
  if [ "$killed" -lt 6 ] && [ "$(grep -cs 'READY-FOR-' "$log")" -gt "$killed" ]; then
    victim="$(web_process)"
    [ -n "$victim" ] && kill -9 "$victim" && killed=$((killed + 1))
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
[ "$killed" -ge 2 ] || fail "the web process was killed $killed times, not twice"
grep -c 'READY-FOR-KILL' "$log" | grep -qx 1 || fail "the page was ready for its first kill more than once"
echo "host exit code: $host_rc"
case "$host_rc" in
  0|124) fail "the host did not end with an error after its web process died twice ($host_rc)" ;;
esac
host_log="$(ls "$prog/duvo3.log" "$tmp/state/duvo3/duvo3.log" 2>/dev/null)"
# Every death but the last was a reload; the last gave the browser up.
# shellcheck disable=SC2086
reloads="$(cat $host_log 2>/dev/null | grep -c 'WebProcessTerminated\]: the web process of browser')"
[ "$reloads" -eq $((killed - 1)) ] ||
  fail "$reloads reloads in the host log for $killed deaths"
# shellcheck disable=SC2086
grep -qs 'WebProcessTerminated Error\]: .*given up' $host_log ||
  fail "the last death is not in the host log as given up"
if [ -n "$left" ]; then fail "processes left after the host ended: $left"; fi
if [ "$failures" -ne 0 ]; then
  echo "--- stderr"; tail -20 "$tmp/err.txt"
  # shellcheck disable=SC2086
  [ -n "$host_log" ] && tail -20 $host_log
  exit 1
fi
echo "all checks passed"
