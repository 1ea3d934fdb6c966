#!/usr/bin/env bash
# "config.ini"'s proxy and certificate rule in the host itself: the application's start page
# fetches a name under ".test" that only the test's proxy answers (named in "config.ini", or
# by the proxy auto-configuration script that the proxy serves), and an HTTPS server with a
# self-signed certificate. Each row of the table below runs the host once with its own
# "config.ini" and reads the page's outcome from the application log. In the row "pac-restart"
# the test kills the engine's network process after the page's fetch, and the page fetches
# again through the network process that the engine starts anew, which must have the script too.
# Usage: proxy_test.sh DUVO3 LIBRARY_FOLDER PROXY_SECRET APP_SOURCE TEST_FOLDER
set -uo pipefail
duvo3_built="$1"
library="$2"
proxy_secret="$3"
source_app="$4"
here="$5"
# shellcheck disable=SC1091
source "$here/../support/e2e_common.sh"
# shellcheck disable=SC1091
source "$here/../support/host_run.sh"
e2e_require_display
e2e_require_tools python3 openssl xprop

e2e_make_scratch
holder_pid=""
# shellcheck disable=SC2317
e2e_cleanup_more() {
  if [ -n "$holder_pid" ]; then kill "$holder_pid" 2>/dev/null; wait "$holder_pid" 2>/dev/null; fi
}
# The test display resets when its last client leaves, and a host that starts during the reset
# finds no display; one client stays connected from the first run of the host to the last.
xprop -root -spy >/dev/null 2>&1 &
holder_pid=$!

# Only "config.ini" may name a proxy here, never the environment of the test run.
unset http_proxy https_proxy all_proxy no_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY NO_PROXY
# The key of the secret values is a setting; the helper and the host both read it.
export DUVO3_PROXY_KEY="e2e-proxy-k"
user="e2e-user"
password="s3cret pass"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
  -keyout "$tmp/key.pem" -out "$tmp/cert.pem" >/dev/null 2>&1 \
  || { echo "FAIL: no test certificate"; exit 1; }
e2e_start_server "$tmp/ports" python3 "$here/servers.py" "$tmp" "$user" "$password" \
  || { echo "FAIL: the servers did not start"; exit 1; }
read -r proxy_port https_port < "$tmp/ports"

secret() { "$proxy_secret" "$1" || { echo "FAIL: no secret for $1" >&2; exit 1; }; }
proxy_section() {  # proxy_section USER PASSWORD
  printf '[proxy]\nproxy_enable=1\nproxy_type=global\nproxy_protocol=http\n'
  printf 'proxy_host=127.0.0.1\nproxy_port=%s\n' "$proxy_port"
  printf 'proxy_start=%s\nproxy_end=%s\n' "$(secret 20000101)" "$(secret 20991231)"
  printf 'proxy_username=%s\nproxy_password=%s\n' "$(secret "$1")" "$(secret "$2")"
}
pac_section() {
  printf '[proxy]\nproxy_enable=1\nproxy_type=pac\n'
  printf 'proxy_pac_url=http://127.0.0.1:%s/proxy.pac\n' "$proxy_port"
  printf 'proxy_start=%s\nproxy_end=%s\n' "$(secret 20000101)" "$(secret 20991231)"
  printf 'proxy_username=%s\nproxy_password=%s\n' "$(secret "$user")" "$(secret "$password")"
}
# The configurations of the table below, which names them.
# shellcheck disable=SC2034
with_proxy="$(proxy_section "$user" "$password")"
# shellcheck disable=SC2034
wrong_password="$(proxy_section "$user" "not the password")"
# shellcheck disable=SC2034
pac_script="$(pac_section)"
# shellcheck disable=SC2034
ignore_certificates="$(printf '[keys]\ncmdkeys=ignore-certificate-errors\n')"

prog="$tmp/prog"
mkdir -p "$prog"
cp "$duvo3_built" "$prog/duvo3"

# note_environments NAME: while the host runs, notes for each of its children whether its
# environment names the script ("COMMAND script" or "COMMAND plain", once each, in
# $tmp/environments-NAME).
note_environments() {
  local child
  while kill -0 "$host_pid" 2>/dev/null; do
    for child in $(pgrep -P "$host_pid" 2>/dev/null); do
      if tr '\0' '\n' < "/proc/$child/environ" 2>/dev/null | grep -q '^http_proxy=pac+'; then
        echo "$(cat "/proc/$child/comm" 2>/dev/null) script"
      else
        echo "$(cat "/proc/$child/comm" 2>/dev/null) plain"
      fi
    done
    sleep 0.05
  done | sort -u > "$tmp/environments-$1"
}

# run_case NAME CONFIG TARGET [ARGUMENTS...]: sets $outcome to what the page logged.
run_case() {
  local name="$1" config="$2" target="$3"
  shift 3
  local app="$tmp/app-$name"
  cp -r "$source_app" "$app"
  sed -i "s/@APP_ID@/duvo3-e2e-proxy-$name-$$/" "$app/manifest.json"
  printf 'var TARGET = "%s";\nvar AGAIN = "%s";\nvar MARKER = "%s";\n' \
    "$target" "$again" "$app/network-process-ended" > "$app/config.js"
  printf '[global]\ndllpath=%s\n%s\n' "$library" "$config" > "$prog/config.ini"
  start_host "$prog/duvo3" "--app=$app" "$@"
  note_environments "$name" &
  local noting=$!
  [ -n "$again" ] && end_network_process "$app"
  await_host 120
  wait "$noting"
  case_left="$(children_left)"
  outcome="$(sed -n 's/.*proxy-check: //p' "$app/logs/proxycheck.log" 2>/dev/null | head -1)"
  outcome_again="$(sed -n 's/.*proxy-again: //p' "$app/logs/proxycheck.log" 2>/dev/null | head -1)"
}
# The row's page fetches again (AGAIN, "" for none) after the test has ended the engine's
# network process: the engine starts a new one for that fetch.
again=""

# end_network_process APP: once the page's first fetch is done, kills the host's network
# processes (a crash, to the engine) and tells the page so by writing its marker file.
end_network_process() {
  local log="$1/logs/proxycheck.log" child network
  ended_network=""
  for _ in $(seq 1200); do
    grep -qs 'proxy-check: ' "$log" && break
    kill -0 "$host_pid" 2>/dev/null || return
    sleep 0.1
  done
  for child in $(pgrep -P "$host_pid" 2>/dev/null); do
    [ "$(cat "/proc/$child/comm" 2>/dev/null)" = WebKitNetworkPr ] && ended_network="$ended_network $child"
  done
  [ -n "$ended_network" ] || return
  for network in $ended_network; do kill -KILL "$network"; done
  for network in $ended_network; do
    for _ in $(seq 300); do process_alive "$network" || break; sleep 0.1; done
  done
  echo ended > "$1/network-process-ended"
}

proxied() {  # proxied HOST: the proxy's answered requests for HOST, one JSON line each
  grep "\"host\": \"$1\"" "$tmp/proxy.log" 2>/dev/null
}

status=0
check() {  # check WHAT CONDITION...
  local what="$1"
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; status=1; fi
}

# The rows: name, "config.ini" content (a variable above, or none), the page's target, the
# host's extra argument (- for none), the outcome the page must log (patterns, | between).
cases=(
  "proxied         with_proxy          http://through-proxy.test/ping   -         200 proxied /ping"
  "proxy-skipped   with_proxy          http://skipped-proxy.test/ping   --proxy=1 failed*"
  "wrong-password  wrong_password      http://wrong-password.test/ping  -         407 *|failed*"
  "pac             pac_script          http://through-pac.test/ping     -         200 proxied /ping"
  "pac-direct      pac_script          http://direct-pac.test/ping      -         failed*"
  "pac-restart     pac_script          http://through-pac.test/ping     -         200 proxied /ping"
  "certificate     none                https://127.0.0.1:$https_port/   -         failed*"
  "certificate-off ignore_certificates https://127.0.0.1:$https_port/   -         200 secure"
)
for row in "${cases[@]}"; do
  read -r name config_name target argument wanted <<< "$row"
  case "$config_name" in
    none) config="" ;;
    *) config="${!config_name}" ;;
  esac
  args=()
  [ "$argument" != "-" ] && args=("$argument")
  again=""
  [ "$name" = pac-restart ] && again="http://again-pac.test/ping"
  run_case "$name" "$config" "$target" "${args[@]}"
  # shellcheck disable=SC2154
  echo "$name: page got '${outcome}', host exit code $host_rc"
  matched=1
  IFS='|' read -ra patterns <<< "$wanted"
  for pattern in "${patterns[@]}"; do
    # shellcheck disable=SC2053
    [[ "$outcome" == $pattern ]] && matched=0
  done
  check "$name: the page's fetch gave '$wanted'" [ "$matched" = 0 ]
  check "$name: the host ended with 0" [ "$host_rc" = 0 ]
  check "$name: no engine process left" [ -z "$case_left" ]
  if [ -n "$again" ]; then
    echo "$name: after the network process $ended_network was killed the page got '$outcome_again'"
    check "$name: a network process was killed" [ -n "$ended_network" ]
    check "$name: the fetch after the network process's restart gave '200 proxied /ping'" \
      [ "$outcome_again" = "200 proxied /ping" ]
  fi
  if [ "$matched" != 0 ] || [ "$host_rc" != 0 ]; then
    tail -20 "$tmp/err.txt"
    tail -5 "$prog/duvo3.log" 2>/dev/null
  fi
done

# What the proxy saw: the proxied page with the configured credentials (they are only sent in
# answer to the proxy's challenge), nothing of the run that skipped the proxy, and a bounded
# single try of the wrong password: the request without credentials draws the challenge, the
# configured pair is sent once, and its refusal is not answered again.
check "the proxy answered /ping with the configured credentials" \
  grep -q '"target": "http://through-proxy.test/ping", .*"authorized": true' "$tmp/proxy.log"
check "--proxy=1 kept the page away from the proxy" [ -z "$(proxied skipped-proxy.test)" ]
check "the script sent through-pac.test through the proxy, with the configured credentials" \
  grep -q '"target": "http://through-pac.test/ping", .*"authorized": true' "$tmp/proxy.log"
check "the script sent direct-pac.test direct" [ -z "$(proxied direct-pac.test)" ]
check "the script of a network process started again sent again-pac.test through the proxy" \
  grep -q '"target": "http://again-pac.test/ping", .*"authorized": true' "$tmp/proxy.log"
echo "environments of the restarted run: $(tr '\n' ',' < "$tmp/environments-pac-restart")"
check "no web process had the script after the restart" \
  [ -z "$(grep -x 'WebKitWebProces script' "$tmp/environments-pac-restart")" ]
check "the script was fetched from its address" [ -s "$tmp/scripts.log" ]
# The script reaches the engine's network process through its environment; the web processes
# (whose transfers read the same variables) and the host itself keep theirs.
echo "environments of the script's run: $(tr '\n' ',' < "$tmp/environments-pac")"
check "the network process was started with the script" \
  grep -qx 'WebKitNetworkPr script' "$tmp/environments-pac"
check "a web process ran without the script" grep -qx 'WebKitWebProces plain' "$tmp/environments-pac"
check "no web process had the script" [ -z "$(grep -x 'WebKitWebProces script' "$tmp/environments-pac")" ]
tries="$(proxied wrong-password.test | wc -l)"
echo "requests with the wrong password: $tries"
check "the wrong password was sent once, not again after its refusal" \
  [ "$tries" -ge 1 -a "$tries" -le 2 ]
[ "$status" = 0 ] && echo "all checks passed"
exit "$status"
