#!/usr/bin/env bash
# Page events end to end: the sample application's window places pages that listen to their
# own events or to another page's (through dwin.getPage) and pages that close themselves; each
# reports its checks to the console, which the application log keeps. The script serves the
# pages' remote loads (the window events test's web server), rests the pointer on a link of the
# self-listening page, presses Alt+F4 in a page, in the window's own view and in a tab of a tab
# window, and reads the reports.
# Usage: page_events_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS EVENTS_JS SERVER
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
checks_js="$4"
events_js="$5"
server="$6"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../windows/x11_windows.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_require_tools xdotool openssl python3
e2e_make_scratch
failures=0

e2e_start_event_servers "$server"

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_js" "$events_js" "$staged/"
# A port that was free a moment ago serves nothing: a load from it fails.
closed_port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
printf 'var SERVERS = {http: "http://127.0.0.1:%s", refused: "http://127.0.0.1:%s/refused"};\n' \
  "$http_port" "$closed_port" > "$staged/servers.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/pageevents.log"
await_application_page

# The status text of a link comes when the pointer rests on it (the link is at the page's left
# 10, top 10 in the window).
e2e_await_report "$log" 'PEV-HOVER self'
if [ -z "$report" ]; then
  fail "the self-listening page never got to its link"
else
  rest_pointer_on_link 'page events' 110 60 'self: the pointer on a link' ||
    fail "no window titled 'page events'"
fi

# Alt+F4 with the focus in the page "keys" (left 680, top 240, 200 x 100 in the window), and
# then in the window's own view, is the window's close query: the display has no window
# manager that would take the key itself. Each row clicks into its place until the focus came
# there, presses the keys and waits for the page to have seen the query. [where x y]
focus_count() { grep -c "PEV-KEYS focus $1" "$log" 2>/dev/null; }
focus_in() {
  local before
  before="$(focus_count "$1")"
  for _ in $(seq 10); do
    xdotool windowfocus --sync "$id" mousemove --window "$id" "$2" "$3" click 1
    for _ in $(seq 30); do
      [ "$(focus_count "$1")" -gt "$before" ] && return 0
      sleep 0.1
    done
  done
  return 1
}
id="$(find_window 'page events')"
[ -n "$id" ] || fail "no window titled 'page events' for Alt+F4"
for row in "page 780 290" "window 300 420"; do
  [ -n "$id" ] || break
  read -r where x y <<< "$row"
  e2e_await_report "$log" "PEV-KEYS ready $where"
  [ -n "$report" ] || { fail "the keys page never got ready for Alt+F4 in the $where"; break; }
  focus_in "$where" "$x" "$y" || { fail "a click never gave the $where the focus"; break; }
  xdotool key alt+F4
  e2e_await_report "$log" "PEV-KEYS asked $where"
done

# Alt+F4 with the focus in the selected tab of the tab window "pevtabs" (600 x 400, its view
# below the tab row and the tool bar) closes the tab window as its close button does.
tab_focus_count() { grep -c "PEV-TABKEYS focus" "$log" 2>/dev/null; }
tabs_id="$(find_window 'pevtabs')"
e2e_await_report "$log" "PEV-TABKEYS ready"
if [ -z "$tabs_id" ]; then
  fail "no tab window titled 'pevtabs'"
elif [ -z "$report" ]; then
  fail "the tab keys page never got ready for Alt+F4"
else
  before="$(tab_focus_count)"
  focused=""
  for _ in $(seq 10); do
    xdotool windowfocus --sync "$tabs_id" mousemove --window "$tabs_id" 300 300 click 1
    for _ in $(seq 30); do
      [ "$(tab_focus_count)" -gt "$before" ] && { focused=1; break; }
      sleep 0.1
    done
    [ -n "$focused" ] && break
  done
  if [ -z "$focused" ]; then
    fail "a click never gave the selected tab the focus"
  else
    xdotool key alt+F4
  fi
fi

judge_parts 180 self watcher keeper closing keys tabkeys

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all page event checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
