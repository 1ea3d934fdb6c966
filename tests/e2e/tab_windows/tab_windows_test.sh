#!/usr/bin/env bash
# Tab windows end to end, under a window manager: the sample application opens a bare tab
# window (createChromeWin), a plain window and the tab window "tabs", whose page adds tabs and
# closes one; the pages report their checks to the console, which the application log keeps.
# The script finds the bare tab window among the host's windows by the request its page made to
# the local server, closes it as the window manager's close button does, and then closes the
# window "tabs" with its remaining tabs the same way, which the application page watches.
# Usage: tab_windows_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS EVENTS_JS SERVER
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
e2e_require_tools openbox wmctrl xprop openssl python3
e2e_make_scratch
failures=0
e2e_start_window_manager || { echo "FAIL: openbox did not start"; exit 1; }

mkdir -p "$tmp/home" "$tmp/state"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state"
e2e_start_event_servers "$server"
staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_js" "$events_js" "$staged/"
printf 'var SERVERS = {http: "http://127.0.0.1:%s"};\n' "$http_port" > "$staged/servers.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/tabwindows.log"
await_application_page

# host_windows: the titles of the host's windows that the window manager keeps, one a line,
# each after its id.
host_windows() {
  wmctrl -lp | awk -v pid="$host_pid" '$3 == pid { id = $1; $1 = $2 = $3 = $4 = ""; sub(/^ +/, ""); print id, $0 }' | sort
}
# titled TITLE...: the ids of the host's windows with one of those titles; "!" first: with none.
titled() {
  local negate=0
  [ "$1" = "!" ] && { negate=1; shift; }
  host_windows | while read -r id title; do
    local found=0 wanted
    for wanted in "$@"; do [ "$title" = "$wanted" ] && found=1; done
    [ "$found" != "$negate" ] && echo "$id"
  done
}
window_count() { host_windows | wc -l; }

# The bare tab window loads its page, which has no window object and goes to the server; the
# empty URL opened nothing: the host shows the plain window, "tabs" and that one window.
await_output 1 eval "grep -csx 'http /page.html?chrome-dwin-undefined' '$tmp/hits'" ||
  fail "the page of createChromeWin did not load as a page without dwin: requests '$(cat "$tmp/hits" 2>/dev/null | tr '\n' ' ')'"
await_output 3 window_count || fail "want the windows plain, tabs and the bare tab window; have: $(host_windows | tr '\n' ';')"
chrome="$(titled ! plain tabs)"
if [ "$(wc -w <<< "$chrome")" != 1 ]; then
  fail "no bare tab window beside plain and tabs: $(host_windows | tr '\n' ';')"
else
  # The manifest's icon (16 x 16) is the icon of every window of the application, tab windows
  # included; the window manager gives a window without one an icon of its own (48 x 48).
  has_icon() { xprop -id "$1" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (16 x 16)'; }
  has_icon "$chrome" || fail "the bare tab window has no icon: $(xprop -id "$chrome" _NET_WM_ICON 2>&1 | head -1)"
  has_icon "$(titled plain)" || fail "the plain window has no icon"
  # The user closes it: it goes, alone.
  wmctrl -i -c "$chrome"
  await_output "" titled ! plain tabs || fail "the bare tab window stays after its close request"
  kill -0 "$host_pid" 2>/dev/null || fail "the host ended with the bare tab window"
fi

judge_parts 120 tabs tab-added tab-opened
grep -q 'DWIN-DONE tab-stray ' "$log" && fail "the URL given to addTab of a plain window was loaded"

# The application page listens to the closing of "tabs" and its remaining tab; the window
# manager's close request closes every tab of the window.
e2e_await_report "$log" 'TABS-CLOSE-READY'
if [ -z "$report" ]; then
  fail "the application page never got ready for the closing of the tab window"
else
  tabs_id="$(titled tabs)"
  if [ -z "$tabs_id" ]; then
    fail "no window titled 'tabs': $(host_windows | tr '\n' ';')"
  else
    wmctrl -i -c "$tabs_id"
    window_titles() { host_windows | cut -d' ' -f2- | tr '\n' ';'; }
    await_output "plain;" window_titles || fail "the tab window stays after its close request: '$seen'"
  fi
fi
judge_parts 120 closed

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all tab window checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
