#!/usr/bin/env bash
# Window events end to end: the sample application's windows listen to their own or another
# window's events from their pages and report each check to the console, which the
# application log keeps. Beside the pages' reports the script rests the pointer on a link,
# reads the windows from the X server, the files the downloads saved and the requests the local
# HTTP and HTTPS servers (a self-signed certificate made here) received (popups, links of
# target _blank and certificate errors let go or held by their listeners); at the end the
# application browser closes while windows are open, which must end the host and its web
# processes.
# Usage: win_events_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS SERVER EVENTS_JS
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
checks_js="$4"
server="$5"
events_js="$6"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../windows/x11_windows.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_require_tools xdotool xwininfo openssl python3 pgrep
e2e_make_scratch
failures=0

mkdir -p "$tmp/home" "$tmp/state"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state"
e2e_start_event_servers "$server"

prog="$tmp/prog"
e2e_make_program "$prog" "$duvo3_built" "$library"
app="$tmp/app"
cp -r "$source_app" "$app"
cp "$checks_js" "$events_js" "$app/"
cert_der="$(openssl x509 -in "$tmp/cert.pem" -outform DER | base64 -w0)"
# The windows' download folder is one the application names inside its own folder, without a
# trailing separator; nothing makes it before the first download.
printf 'var SERVERS = {http: "http://127.0.0.1:%s", https: "https://127.0.0.1:%s", downloads: "%s", certDer: "%s"};\n' \
  "$http_port" "$https_port" "$app/downloads" "$cert_der" > "$app/servers.js"
log="$app/logs/winevents.log"
"$prog/duvo3" "--app=$app" > "$tmp/out.txt" 2> "$tmp/err.txt" &
host_pid=$!

page_done() { e2e_page_done "$log" "$1"; }

# The status text of a link comes when the pointer rests on it.
e2e_await_report "$log" 'WEV-HOVER events'
if [ -z "$report" ]; then
  echo "FAIL: the events page never got to its link"
  show_checks
  tail -20 "$tmp/err.txt"
  exit 1
fi
# The pointer rests on the link; the window is raised above the popups that other pages open
# meanwhile.
rest_pointer_on_link 'events first' 100 60 'events: the pointer on a link' ||
  fail "no window titled 'events first'"
# Each of its steps may wait up to ten seconds for its event: a page with faults takes longer
# than one wait.
e2e_await_report "$log" 'DWIN-DONE events '
page_done events

# requested PATH: the HTTP server has had a request for PATH (waits up to five seconds).
requested() { await_output 1 eval "grep -cx 'http $1' '$tmp/hits'"; }

# A popup whose listener call returned false is made and loads; the one that got nothing
# stays held. So do the links of target _blank.
page_done popups
page_done tab-watch
for made in popup-made 'popup-made~tilde|bar' tab-let-go; do
  requested "/page.html?$made" || fail "the page $made, let go by its listener, was not requested"
done
for held in popup-held tab-held; do
  ! grep -q "?$held" "$tmp/hits" || fail "the page $held, held by its listener, was requested"
done

page_done dl-held
page_done dl-updated
page_done dl-silent
file_size() { stat -c %s "$app/downloads/$1" 2>/dev/null; }
await_output 1000 file_size silent.bin || fail "the download without listeners was not saved whole: '$seen'"
[ "$(file_size updated.bin)" = 1000 ] || fail "the download its update listener watched was not saved whole"
[ ! -e "$app/downloads/held.bin" ] || fail "the download held by its listener wrote a file"

# Only the request its listener allowed reached the HTTPS server.
page_done cert-watch
grep -qx 'https /cert?allow' "$tmp/hits" || fail "the allowed page was not requested"
for refused in plain refuse; do
  ! grep -qx "https /cert?$refused" "$tmp/hits" || fail "the refused page '$refused' was requested"
done

page_done watch
await_output "" window_id closer || fail "the window closed from another page is still shown"
page_done self-closer
await_output "" window_id 'self closer' || fail "the window that closed itself through dwin is still shown"

logs=("$log" "$prog/duvo3.log" "$tmp/state/duvo3/duvo3.log")
thrown_in="$(grep -ls 'wev-throwing-listener' "${logs[@]}")"
[ -n "$thrown_in" ] || fail "the throwing listener's error is in no log"
echo "the throwing listener's error is in: ${thrown_in//$tmp\//}"

# The application browser closes while windows are open: the host ends, and with it every
# process it started (the engine's web processes among them).
page_done app
descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}
started="$(descendants "$host_pid")"
grep -q WebKitWebProces <<< "$(for pid in $started; do cat "/proc/$pid/comm" 2>/dev/null; done)" ||
  fail "no web process found under the host"
echo "// The test has read the windows." > "$app/end.js"
for _ in $(seq 600); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$host_pid" 2>/dev/null; then
  fail "the host still runs a minute after its application browser closed"
else
  wait "$host_pid"
  status=$?
  host_pid=""
  [ "$status" -eq 0 ] || fail "the host ended with $status"
fi
left=""
for _ in $(seq 600); do
  left="$(for pid in $started; do kill -0 "$pid" 2>/dev/null && echo "$pid"; done)"
  [ -z "$left" ] && break
  sleep 0.1
done
[ -z "$left" ] || fail "processes of the host still run: $(ps -o pid=,comm= -p "$(echo $left | tr ' ' ,)")"

show_checks
if [ "$failures" -eq 0 ]; then echo "all window event checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
