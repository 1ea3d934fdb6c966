#!/usr/bin/env bash
# "config.ini"'s engine switches in the host itself. The application browser, a window the
# application makes and a popup its page opens each read a local server that sends no CORS
# header: only "disable-web-security" lets them; they are told of dark colours only with
# "force-dark-mode". With "remote-debugging-port" the engine's inspector server lists the
# application's pages. A window of an HTTPS server on 127.0.0.1 with a self-signed certificate
# loads only with "allow-insecure-localhost". Each row of the table below runs the host once
# with its own "config.ini" and reads what the views reported to the server.
# Usage: engine_switches_test.sh DUVO3 LIBRARY_FOLDER TEST_FOLDER
set -uo pipefail
duvo3_built="$1"
library="$2"
here="$3"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_require_tools python3 openssl
e2e_make_scratch
failures=0
holder_pid=""
# shellcheck disable=SC2317
e2e_cleanup_more() {
  if [ -n "$holder_pid" ]; then kill "$holder_pid" 2>/dev/null; wait "$holder_pid" 2>/dev/null; fi
}
# The test display resets when its last client leaves, and a host that starts during the reset
# finds no display; one client stays connected from the first run of the host to the last.
e2e_require_tools xprop
xprop -root -spy >/dev/null 2>&1 &
holder_pid=$!

e2e_make_certificate
e2e_start_server "$tmp/ports" python3 "$here/server.py" "$tmp" "$tmp/cert.pem" "$tmp/key.pem" ||
  { echo "FAIL: the web server did not start"; exit 1; }
read -r port inspector_port tls_port < "$tmp/ports"
host_program "$duvo3_built" "$library"

# The rows: name, the [keys] and [cmdlines] lines of "config.ini" (\n between lines, - for
# none), then what the application browser, the window, the popup and the inspector's list
# must report, the colour scheme the three views are told, and how the HTTPS window's load
# ended and whether its page ran.
read_it="read SECRET-73a1"
readers=(app window popup inspector app-scheme window-scheme popup-scheme tls tls-page)
light="light light light"
dark="dark dark dark"
cases=(
  "plain       -                                                        refused refused refused refused $light refused none"
  "no-security cmdkeys=disable-web-security                             read    read    read    refused $light refused none"
  "inspector   cmdkeys=disable-web-security|remote-debugging-port\n[cmdlines]\nremote-debugging-port=$inspector_port  read read read lists $light refused none"
  "removed     cmdkeys=disable-web-security\ncmdkeys_disabled=disable-web-security  refused refused refused refused $light refused none"
  "dark        cmdkeys=force-dark-mode                                  refused refused refused refused $dark refused none"
  "localhost   cmdkeys=allow-insecure-localhost                         refused refused refused refused $light loaded loaded"
)
for row in "${cases[@]}"; do
  read -r name keys wanted <<< "$row"
  read -ra wants <<< "$wanted"
  app="$tmp/app-$name"
  e2e_copy_app "$here/app" "$app"
  sed -i "s/@APP_ID@/duvo3-e2e-engine-switches-$name-$$/" "$app/manifest.json"
  rm -f "$tmp/reports"
  printf 'var SERVER = "http://127.0.0.1:%s", INSPECTOR = "http://127.0.0.1:%s/";\n' \
    "$port" "$inspector_port" > "$app/config.js"
  printf 'var TLS = "https://127.0.0.1:%s";\n' "$tls_port" >> "$app/config.js"
  printf 'var REPORTS = "%s";\n' "$tmp/reports" >> "$app/config.js"
  printf '[global]\ndllpath=%s\n' "$library" > "$prog/config.ini"
  [ "$keys" != - ] && printf '[keys]\n%b\n' "$keys" >> "$prog/config.ini"
  start_host "$prog/duvo3" "--app=$app"
  await_host 180
  left="$(children_left)"
  echo "$name:"
  [ -f "$tmp/reports" ] && sed 's/^/  /' "$tmp/reports"
  grep -qx 'done' "$tmp/reports" 2>/dev/null || fail "$name: the application page did not finish"
  for i in "${!readers[@]}"; do
    reader="${readers[$i]}"
    want="${wants[$i]}"
    [ "$want" = read ] && want="$read_it"
    got="$(sed -n "s/^case:$reader://p" "$tmp/reports" 2>/dev/null | head -1)"
    # The page of a refused load never runs: "none" is its want, and no report.
    [ "$want" = none ] && [ -z "$got" ] && got=none
    [ "$got" = "$want" ] || fail "$name: $reader got '${got:-no report}', want '$want'"
  done
  [ "$host_rc" = 0 ] || fail "$name: the host ended with $host_rc"
  [ -z "$left" ] || fail "$name: processes left after close: $left"
  if [ "$failures" != 0 ]; then
    tail -20 "$tmp/err.txt"
    tail -5 "$prog/duvo3.log" 2>/dev/null
  fi
done
if [ "$failures" != 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
