#!/usr/bin/env bash
# The host's reads of white-listed targets, each beside the engine's own read of the same
# address where the engine can make one: the first bytes of a target that then waits reach the
# page, a stopped read closes the connection, reads of a target that never answers do not hold
# up a later read of the same host, cookies go both ways only for a read with credentials, the
# page's Authorization stays behind on a redirect to another origin, certificates are taken as
# the engine takes them (refused, and taken after the certificate event allowed them; every one
# with "ignore-certificate-errors"), and the proxy of "config.ini" carries the reads with the
# credentials that dapp.setProxy gives. The host runs twice: with the plain "config.ini", and
# with a proxy and the certificate switch.
# Usage: cross_origin_fetch_test.sh DUVO3 LIBRARY_FOLDER PROXY_SECRET TEST_FOLDER
set -uo pipefail
duvo3_built="$1"
library="$2"
proxy_secret="$3"
here="$4"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_require_tools python3 openssl
e2e_make_scratch
failures=0

# Only "config.ini" may name a proxy here, never the environment of the test run.
unset http_proxy https_proxy all_proxy no_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY NO_PROXY
export DUVO3_PROXY_KEY="e2e-proxy-k"
user="e2e-user"
password="s3cret pass"

e2e_make_certificate
e2e_start_server "$tmp/ports" python3 "$here/server.py" "$tmp" "$user" "$password" ||
  { echo "FAIL: the servers did not start"; exit 1; }
read -r target_port second_port proxy_port https_port < "$tmp/ports"

secret() { "$proxy_secret" "$1" || { echo "FAIL: no secret for $1" >&2; exit 1; }; }
proxy_config="$(printf '[proxy]\nproxy_enable=1\nproxy_type=global\nproxy_protocol=http\n'
  printf 'proxy_host=127.0.0.1\nproxy_port=%s\n' "$proxy_port"
  printf 'proxy_start=%s\nproxy_end=%s\n' "$(secret 20000101)" "$(secret 20991231)"
  printf '[keys]\ncmdkeys=ignore-certificate-errors\n')"

# run_host NAME MODE CONFIG: runs the host once on a fresh copy of the application; its log
# lines go to $tmp/NAME.log.
run_host() {
  host_program "$duvo3_built" "$library"
  [ -n "$3" ] && printf '%s\n' "$3" >> "$prog/config.ini"
  app="$tmp/app-$1"
  e2e_copy_app "$here/app" "$app"
  sed -i "s/@APP_ID@/duvo3-e2e-cross-origin-fetch-$1-$$/" "$app/manifest.json"
  printf 'var MODE = "%s", PORTS = {target: %s, second: %s, https: %s};\n' \
    "$2" "$target_port" "$second_port" "$https_port" > "$app/config.js"
  printf 'var PROXY_USER = "%s", PROXY_PASSWORD = "%s";\n' "$user" "$password" >> "$app/config.js"
  start_host "$prog/duvo3" "--app=$app"
  await_host 600
  cat "$app"/logs/*.log > "$tmp/$1.log" 2>/dev/null
  grep -q 'done' "$tmp/$1.log" || fail "the $1 run's page did not finish"
  [ "$host_rc" = 0 ] || fail "the $1 run's host ended with $host_rc"
  left="$(children_left)"
  [ -z "$left" ] || fail "processes left after the $1 run: $left"
}

run_host plain plain ""
run_host proxied proxy "$proxy_config"

# Each case: the run, its name and the outcome its page must log.
while read -r run name want; do
  [ -n "$run" ] || continue
  got="$(grep -o "case:$name:.*" "$tmp/$run.log" 2>/dev/null | head -1 | cut -d: -f3-)"
  got="${got%\"*}"
  [ "$got" = "$want" ] || fail "$run/$name got '${got:-no report}', want '$want'"
done <<'CASES'
plain   engine-first-bytes          arrived
plain   engine-not-blocked          SECRET-77
plain   engine-cookie-kept          kept
plain   first-bytes                 arrived
plain   abort-closes                closed
plain   not-blocked                 SECRET-77
plain   upload                      50331648 whole
plain   cookie-kept                 kept
plain   cookie-sent                 sent
plain   plain-cookie-sent           none
plain   plain-cookie-kept           dropped
plain   auth-same-origin            Bearer t1
plain   auth-other-origin           dropped
plain   tls-refused-engine          failed
plain   tls-refused                 failed
plain   tls-allowed                 secure
plain   engine-cookie-sent          sent
proxied proxy-without-credentials   407
proxied proxy-with-credentials      proxied /p2
proxied proxy-engine                proxied /p3
proxied tls-ignored-engine          secure
proxied tls-ignored                 secure
CASES
for run in plain proxied; do
  echo "--- $run"
  grep -o 'case:.*' "$tmp/$run.log" 2>/dev/null | sed 's/^/  /'
done
if [ "$failures" != 0 ]; then
  tail -20 "$tmp/err.txt"
  tail -c 1500 "$(host_log | head -1)" 2>/dev/null
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
