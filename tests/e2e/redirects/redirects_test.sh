#!/usr/bin/env bash
# A web server's 302 answer that points to the application's own page, reached from pages in
# windows of a sample application: from an untrusted origin by a link, location, a form's
# POST, a meta refresh, a frame that sends the whole view on, a frame that goes itself and a
# popup; from an untrusted frame inside the application's page by a popup or by a named window
# that page opened, from an untrusted popup that sends its opener on, each also without a
# referrer, by a link that the window's listener lets go on, and by an untrusted frame inside
# the application's page that sends the whole view on when it is clicked; from the host, the application's own page and a trusted origin as the positive
# controls. The application's page checks what arrives (the windows' load errors, what the
# redirect's target page ran with) and reports to the console, which the application log
# keeps; the script also reads what the web server answered and which target pages ran.
# Usage: redirects_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS EVENTS_JS SERVER
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
checks_js="$4"
events_js="$5"
server="$6"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/host_run.sh"
. "$(dirname "$0")/../support/page_checks.sh"
. "$(dirname "$0")/../processapp/report_pages.sh"
e2e_require_display
e2e_require_tools python3
e2e_make_scratch
failures=0

mkdir -p "$tmp/home" "$tmp/state"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state"
prog="$tmp/prog"
e2e_make_program "$prog" "$duvo3_built" "$library"
app="$tmp/app"
cp -r "$source_app" "$app"
cp "$checks_js" "$events_js" "$app/"
# The server serves the application's folder too: go.html is the same page on every origin.
start_report_server "$server" "$app"
app_id="duvo3-e2e-redirects-$$"
sed -i -e "s/@APP_ID@/$app_id/" -e "s/@PORT_A@/$port_a/" "$app/manifest.json"
printf 'var SERVERS = {app: "duvo-app://%s", trusted: "http://127.0.0.1:%s", remote: "http://127.0.0.1:%s"};\n' \
  "$app_id" "$port_a" "$port_b" > "$app/servers.js"
log="$app/logs/redirects.log"
"$prog/duvo3" "--app=$app" > "$tmp/out.txt" 2> "$tmp/err.txt" &
host_pid=$!

# Each case may wait fifteen seconds for its effect: up to five minutes in all.
await_page_rounds 10 app
echo "--- server"; cat "$pages"
untrusted="link location form meta frame-top frame-self popup frame-popup frame-popup-noref
  frame-named frame-named-noref opener opener-noref open-url frame-click"
for name in $untrusted host app app-form trusted app-popup; do
  grep -qxF "redirected:$name" "$pages" || fail "the server never answered the redirect of $name"
done
for name in $untrusted; do
  ! grep -q "ACTION-RAN $name " "$log" 2>/dev/null ||
    fail "action.html ran for the untrusted $name: $(grep -o "ACTION-RAN $name .*" "$log")"
done
if [ "$failures" -ne 0 ]; then
  echo "--- stderr"; tail -20 "$tmp/err.txt"
  exit 1
fi
echo "all checks passed"
