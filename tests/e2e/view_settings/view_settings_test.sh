#!/usr/bin/env bash
# What the engine applies to the application's views, in the host itself: a "config.ini"
# beside the program names a user agent and a language, which the application's page and a
# window's page see (navigator and request headers); the application white-lists a local
# server that sends no CORS header for its own origin, after which an untrusted site shown in
# a window and in a frame of an application page must not read it, while the application's
# own browser and an application page in a window made later must. The pages report to the
# test's server.
# Usage: view_settings_test.sh DUVO3 LIBRARY_FOLDER TEST_FOLDER
set -uo pipefail
duvo3_built="$1"
library="$2"
here="$3"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_require_tools python3
e2e_make_scratch
failures=0

e2e_start_server "$tmp/port" python3 "$here/server.py" "$tmp" ||
  { echo "FAIL: the web server did not start"; exit 1; }
port="$(cat "$tmp/port")"

user_agent="Duvo3Check/1.0 (view settings $$)"
language="fr-CA"
host_program "$duvo3_built" "$library"
printf '[keys]\ncmdkeys=user-agent|lang\n[cmdlines]\nuser-agent=%s\nlang=%s\n' \
  "$user_agent" "$language" >> "$prog/config.ini"
app="$tmp/app"
e2e_copy_app "$here/app" "$app"
sed -i "s/@APP_ID@/duvo3-e2e-view-settings-$$/" "$app/manifest.json"
printf 'var PORT = %s, USER_AGENT = "%s", LANGUAGE = "%s";\n' \
  "$port" "$user_agent" "$language" > "$app/config.js"

start_host "$prog/duvo3" "--app=$app"
await_host 300
left="$(children_left)"

reports="$tmp/reports"
[ -f "$reports" ] && sed 's/^/  /' "$reports"
grep -qx 'done' "$reports" 2>/dev/null || fail "the application page did not finish"
grep '^FAIL ' "$reports" 2>/dev/null | while read -r line; do echo "$line"; done
failed_checks="$(grep -c '^FAIL ' "$reports" 2>/dev/null)"
[ "${failed_checks:-0}" = 0 ] || failures=$((failures + failed_checks))
# Every check the pages make must have passed, none left out.
for name in \
  "application page: navigator.userAgent is the configured one" \
  "application page: navigator.language is the configured one" \
  "application page: the requests carry the configured user agent" \
  "application page: Accept-Language names the configured language first" \
  "before the white list the application page cannot read the secret" \
  "the untrusted window is loaded" \
  "the untrusted frame is loaded" \
  "after the white list the application browser reads the secret" \
  "a later window reads the secret" \
  "later window: navigator.userAgent is the configured one" \
  "later window: navigator.language is the configured one" \
  "later window: the requests carry the configured user agent" \
  "later window: Accept-Language names the configured language first"; do
  grep -qxF "ok $name" "$reports" 2>/dev/null || grep -qF "FAIL $name" "$reports" 2>/dev/null ||
    fail "no report of: $name"
done
for who in window frame; do
  outcome="$(sed -n "s/^untrusted:$who://p" "$reports" 2>/dev/null | head -1)"
  [ "$outcome" = refused ] || fail "the untrusted $who, white-listed for the application only, got '${outcome:-nothing}'"
done
[ "$host_rc" = 0 ] || fail "the host ended with $host_rc"
[ -z "$left" ] || fail "processes left after close: $left"
if [ "$failures" != 0 ]; then
  tail -20 "$tmp/err.txt"
  tail -c 1500 "$prog/duvo3.log" 2>/dev/null
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
