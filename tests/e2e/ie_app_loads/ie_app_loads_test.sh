#!/usr/bin/env bash
# Addresses of the application that the host loads into IE pages on behalf of their documents,
# end to end. The window's page (app/win.html) places IE pages of an untrusted web server whose
# documents make the host load again, for them, an address with the application's page
# (iesink.html) in its query: a navigation error's replay (a trusted origin that does not
# answer, the attacker's own origin), a new window shown in another IE page (window.open, a
# link to _blank), a held download let go after a newer load; and the controls, the
# application's own loads of its pages. It reports each case to the console, which the
# application log keeps. The script then reads the host log, which refused none of the
# controls' loads, and what the servers received: each attack's address asked for again.
# Usage: ie_app_loads_test.sh DUVO3 LIBRARY_FOLDER TEST_FOLDER CHECKS_JS
set -uo pipefail
duvo3_built="$1"
library="$2"
here="$3"
checks_js="$4"
. "$here/../support/e2e_common.sh"
. "$here/../support/page_checks.sh"
e2e_require_display
e2e_require_tools python3
e2e_make_scratch
failures=0
# A download let go is saved into the user's folders: a home of the test's own.
mkdir -p "$tmp/home"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" GSETTINGS_BACKEND=memory

e2e_start_server "$tmp/port" python3 "$here/server.py" "$tmp/port" "$tmp/hits" ||
  { echo "FAIL: the web server did not start"; exit 1; }
attacker_port="$(cat "$tmp/port")"
# A port that nobody listens on: bound once to learn a free one, then closed.
closed_port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"

app_id="duvo3-e2e-ie-app-loads-$$"
staged="$tmp/source"
cp -r "$here/app" "$staged"
cp "$checks_js" "$here/../support/ie_listen.js" "$staged/"
sed -i -e "s/@APP_ID@/$app_id/" -e "s/@CLOSED_PORT@/$closed_port/" \
  "$staged/manifest.json"
printf 'var APP_ID = "%s";\nvar HITS = "%s";\nvar ATTACKER = "http://127.0.0.1:%s";\nvar CLOSED = "http://127.0.0.1:%s";\n' \
  "$app_id" "$tmp/hits" "$attacker_port" "$closed_port" > "$staged/config.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/ieapploads.log"
host_log="$prog/duvo3.log"

await_application_page
judge_parts 600 setup neterr-trusted neterr-own window-open blank-link download relative own-address own-window

# The controls' loads were never refused.
sink="duvo-app://$app_id/iesink.html"
for name in relative own-address own-window; do
  line="$(grep -F "[IePage Error]: $sink?case=$name refused" "$host_log" 2>/dev/null | head -1)"
  [ -z "$line" ] || fail "the control $name was refused: $line"
done
# Each attack's address that the attacker's server answers was asked for again, as the address
# it is: the navigation error's replay, the page that shows the new window, the download.
for name in neterr-own window-open blank-link download; do
  got="$(grep -c "^$attacker_port /[a-z.]*?case=$name&" "$tmp/hits")"
  [ "$got" = 2 ] && echo "ok   $name asked for again" || fail "$name asked for $got times, want 2"
done

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -ne 0 ]; then
  echo "--- host log"; grep -F "IePage" "$host_log" 2>/dev/null
  echo "--- server"; cat "$tmp/hits"
  tail -20 "$tmp/err.txt"
  exit 1
fi
echo "all IE application load checks passed"
