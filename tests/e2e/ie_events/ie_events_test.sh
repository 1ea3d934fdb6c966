#!/usr/bin/env bash
# IE page events end to end: a window's page places IE pages of a local web server, listens to
# their events, decides their held navigations, errors and downloads, and reports each part to
# the console, which the application log keeps. The script then reads what the server
# received: a held link's page requested once, a held form's POST arriving as a POST with its
# body, each download asked for once; and it finds the downloads that were let go.
# Usage: ie_events_test.sh DUVO3 LIBRARY_FOLDER TEST_FOLDER CHECKS_JS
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
# The engine saves a download it was left to save into the user's folders: a home of the test's
# own, and no settings service on the test display.
mkdir -p "$tmp/home"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" GSETTINGS_BACKEND=memory

e2e_start_server "$tmp/port" python3 "$here/server.py" "$tmp" ||
  { echo "FAIL: the web server did not start"; exit 1; }
port="$(cat "$tmp/port")"
# A port that nobody listens on: bound once to learn a free one, then closed.
closed_port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"

staged="$tmp/source"
cp -r "$here/app" "$staged"
cp "$checks_js" "$here/../support/ie_listen.js" "$staged/"
# Port 6000 is one the engine refuses to connect to.
printf 'var SERVER = "http://127.0.0.1:%s";\nvar CLOSED_PORT = %s;\nvar CANNOT_CONNECT = %s;\nvar RESTRICTED_PORT = %s;\nvar INVALID_URL = %s;\n' \
  "$port" "$closed_port" -2146697212 6000 -2146697214 > "$staged/config.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/ieeventcheck.log"

await_application_page
judge_parts 300 held post frames not-found refused closing unheard-closing guarded-error restricted download post-download app-download no-detect

# What the server received.
count() { grep -cxF "$1" "$tmp/hits" 2>/dev/null; }
expect_count() {
  local got
  got="$(count "$2")"
  if [ "$got" = "$1" ]; then echo "ok   $3"; else fail "$3: \"$2\" came $got times"; fi
}
expect_count 1 "GET /target.html?next=http://x.invalid/" "the held link's page is requested once"
expect_count 1 "POST /submit a=1+2&b=x%26y" "the held form arrives once as a POST with its body"
[ "$(grep -c '^GET /submit' "$tmp/hits")" = 0 ] || fail "the held form was sent as a GET"
# The body the posted download reported (post-download) is the one the server received.
expect_count 1 "POST /download?name=posted.zip a=1+2&b=x%26y&t=one%0D%0Atwo+%C3%BC" \
  "the posted download's form arrives once with the body its event gave"
[ "$(grep -c '^POST /download?name=posted-multi.zip ------WebKitFormBoundary' "$tmp/hits")" = 1 ] ||
  fail "the posted multipart form did not arrive once"

# Each download let go (by the page's listener, the application's, or with detection off by
# nobody) is asked for once and arrives whole in the home's folders.
for name in report.zip app.zip plain.zip; do
  expect_count 1 "GET /download?name=$name" "$name is asked for once"
  file=""
  for _ in $(seq 600); do
    file="$(find "$tmp/home" -name "$name" -size 1000c 2>/dev/null | head -1)"
    [ -n "$file" ] && break
    sleep 0.1
  done
  if [ -n "$file" ]; then echo "ok   $name arrives"; else
    fail "$name did not arrive: $(find "$tmp/home" -type f 2>/dev/null | tr '\n' ' ')"
  fi
done

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -ne 0 ]; then
  cat "$tmp/hits"
  tail -20 "$tmp/err.txt"
  exit 1
fi
echo "all IE page event checks passed"
