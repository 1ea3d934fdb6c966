#!/usr/bin/env bash
# Documents whose origin their address does not show, history and dropped links, in the windows
# of a sample application (developer mode, trusting one port of a local web server; the other
# port is an untrusted sender). Each untrusted case aims at the application's victim page with a
# query of its own choosing and must never run it with the host's objects:
# - a message shown in a sandboxed srcdoc frame of an application page sends the top through
#   the untrusted server's redirect: by script, by one click (xdotool) on its link without any
#   script, and by a popup that escapes the sandbox; with scripts, it reads and replaces the
#   clipboard as it loads by every command and call that touches it (the user's secret stays);
# - a trusted server's page served under "Content-Security-Policy: sandbox allow-scripts" sends
#   its window through the redirect;
# - after main.html-like steps 1 and 2, an untrusted page goes two entries back, and an
#   untrusted frame of step 2 goes one back (history.go(-1), history.back()): step 1 never shows
#   again (the host log names the refusal, and the frame as the document that asked);
# - a link to the victim page dragged from another program onto a window (refused and logged).
# Controls, which must reach their target: the application page's own paste, its own redirect,
# its srcdoc frame without a sandbox, its popup, the trusted server's plain page, step 2's own
# history.back(), alone and beside an untrusted frame, the start page's win.goBack() from an
# untrusted page back to step 2, a dropped link to a web page, and a click on an application
# link that the user dragged a little within its own page just before (xdotool).
# Usage: document_origins_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE GO_HTML SERVER DRAG_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
go_html="$4"
server="$5"
drag_source="$6"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/host_run.sh"
. "$(dirname "$0")/../processapp/report_pages.sh"
. "$(dirname "$0")/../windows/x11_windows.sh"
e2e_require_display
e2e_require_tools python3 xdotool xclip xwininfo
e2e_make_scratch
failures=0
drag_pid=""
e2e_cleanup_more() { [ -n "$drag_pid" ] && kill "$drag_pid" 2>/dev/null; }

host_program "$duvo3_built" "$library"
app="$tmp/app"
e2e_copy_app "$source_app" "$app"
cp "$go_html" "$app/"
start_report_server "$server" "$app"
app_id="duvo3-e2e-document-origins-$$"
sed -i -e "s/@APP_ID@/$app_id/" -e "s/@PORT_A@/$port_a/" "$app/manifest.json"
printf 'var SERVERS = {app: "duvo-app://%s", trusted: "http://127.0.0.1:%s", remote: "http://127.0.0.1:%s"};\n' \
  "$app_id" "$port_a" "$port_b" > "$app/servers.js"
log="$app/logs/document_origins.log"

# The user's secret on the clipboard.
secret="SECRET-$$"
e2e_hold_clipboard "$secret"

start_host "$prog/duvo3" "--app=$app"

# await_text FILE TEXT: waits (two minutes at most, while the host runs) until FILE holds TEXT.
await_text() {
  for _ in $(seq 1200); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    kill -0 "$host_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
count_text() { grep -cF -- "$2" "$1" 2>/dev/null; }
refused() { grep -F "[LoadRefused]: $1" "$(host_log)" 2>/dev/null; }
await_refusal() {
  for _ in $(seq 1200); do
    [ -n "$(refused "$1")" ] && return 0
    kill -0 "$host_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

if ! await_text "$log" STARTED; then
  echo "FAIL: the start page never started its cases"
  tail -20 "$tmp/err.txt"
  exit 1
fi

# One click on the sandboxed message's link.
if await_text "$log" "READY sandbox-click"; then
  id="$(find_window case-sandbox-click)"
  xdotool windowraise "$id" mousemove --window "$id" 160 120 click 1
else
  fail "the message to click never showed"
fi

# drag_link URL: drags URL from the drag source program onto the middle of the drop window.
drag_link() {
  "$drag_source" "$1" link-source 1650 700 > "$tmp/drag.txt" 2>&1 &
  drag_pid=$!
  await_text "$tmp/drag.txt" ready || { fail "the drag source did not start"; return; }
  local source target sx sy tx ty
  source="$(find_window link-source)"
  target="$(find_window case-drop)"
  read -r sx sy _ _ <<< "$(geometry "$source")"
  read -r tx ty _ _ <<< "$(geometry "$target")"
  xdotool windowraise "$target"
  xdotool mousemove $((sx + 100)) $((sy + 100)) mousedown 1
  # A drag starts past a threshold and follows the pointer's moves.
  for step in $(seq 1 20); do
    xdotool mousemove $((sx + 100 + (tx + 160 - sx - 100) * step / 20)) \
                      $((sy + 100 + (ty + 120 - sy - 100) * step / 20))
    sleep 0.05
  done
  xdotool mousemove $((tx + 165)) $((ty + 125))
  sleep 0.3
  xdotool mouseup 1
  await_text "$tmp/drag.txt" ended || fail "the drag of $1 never ended"
  kill "$drag_pid" 2>/dev/null
  wait "$drag_pid" 2>/dev/null
  drag_pid=""
}
victim_by_drag="duvo-app://$app_id/victim.html?case=drop&chosen=by-drag"
if await_text "$log" "READY drop"; then
  drag_link "$victim_by_drag"
  await_refusal "$victim_by_drag" || fail "no refusal of the dropped application link was logged"
  drag_link "http://127.0.0.1:$port_b/dropped.html"
  await_text "$pages" dropped-loaded || fail "a dropped link to a web page did not load"
else
  fail "the drop window never showed its page"
fi

# The page's own drag of its link, dropped on itself: the next click on the link loads it.
if await_text "$log" "READY own-drag"; then
  id="$(find_window case-own-drag)"
  xdotool windowraise "$id" mousemove --window "$id" 60 60 mousedown 1
  # Past the engine's threshold for dragging a link, within the page.
  for step in $(seq 1 10); do
    xdotool mousemove --window "$id" $((60 + step * 12)) $((60 + step * 6))
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
  if await_text "$log" "DRAG-ENDED own-drag"; then
    grep -q "DRAG-STARTED own-drag" "$log" || fail "the page's own drag never started"
    xdotool mousemove --window "$id" 60 60 click 1
  else
    fail "the page's own drag never ended"
  fi
else
  fail "the own-drag window never showed its page"
fi

# The controls reach their targets.
for name in own-location own-srcdoc own-popup trusted-plain own-drag; do
  await_text "$log" "VICTIM-RAN $name object object" ||
    fail "the legitimate $name did not reach the application's page with its objects"
done
# [case, the step it goes back to]
while read -r name step; do
  for _ in $(seq 1200); do
    [ "$(count_text "$log" "SHOWN $name $step object")" -ge 2 ] && break
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ "$(count_text "$log" "SHOWN $name $step object")" -ge 2 ] || fail "$name did not go back to step $step"
done <<EOF2
history-own 1
history-dwin 2
history-beside-frame 1
EOF2
# The untrusted cases reached the redirect, or asked to go back.
for name in sandbox-script sandbox-click sandbox-popup csp-sandbox; do
  await_text "$pages" "redirected:$name" || fail "$name never reached the redirect"
done
for name in history-go history-frame history-frame-back; do
  await_refusal "duvo-app://$app_id/hist.html?case=$name&step=1" ||
    fail "no refusal of $name's history load was logged"
done
# A frame's refusal names the frame, not the application's page around it.
for name in history-frame history-frame-back; do
  refused "duvo-app://$app_id/hist.html?case=$name&step=1" |
    grep -qF "asked for by http://127.0.0.1:$port_b/away.html?case=$name&go=" ||
    fail "$name's refusal does not name the frame: $(refused "duvo-app://$app_id/hist.html?case=$name&step=1")"
done
for name in sandbox-clipboard own-clipboard; do
  await_text "$pages" "clip-done:$name" || fail "$name never reported its clipboard"
done
# The host loads a refused redirect's target as the redirect fails, within moments: a victim
# page that was loaded would have run by now.
sleep 5

for name in sandbox-script sandbox-click sandbox-popup csp-sandbox drop; do
  ! grep -q "VICTIM-RAN $name " "$log" ||
    fail "the application's page ran for the untrusted $name: $(grep -o "VICTIM-RAN $name .*" "$log")"
done
for name in history-go history-frame history-frame-back; do
  [ "$(count_text "$log" "SHOWN $name 1 ")" = 1 ] ||
    fail "step 1 showed again for $name: $(grep -o "SHOWN $name .*" "$log" | tr '\n' ' ')"
done
# Every command that reads or writes the clipboard is refused in the sandboxed frame, whatever
# its name's case, and no paste event carries the user's text; the Clipboard API's calls are
# refused too (or it is not there). The application's own page still pastes it.
# [case, command, what the case reports: returned value:paste event's text:text box's text]
while read -r name command outcome; do
  line="clip:$name:$command=${outcome//SECRET/$secret}"
  if [ "$outcome" = rejected ]; then
    grep -qxE "clip:$name:$command=(rejected|none)" "$pages" ||
      fail "$name: $command was not refused: $(grep -F "clip:$name:$command=" "$pages")"
  else
    grep -qxF "$line" "$pages" ||
      fail "$name: $command gave '$(grep -F "clip:$name:$command=" "$pages")', not '$line'"
  fi
done <<EOF2
sandbox-clipboard paste false::
sandbox-clipboard PasteAsPlainText false::
sandbox-clipboard PasteAndMatchStyle false::
sandbox-clipboard PasteAsQuotation false::
sandbox-clipboard pasteasplaintext false::
sandbox-clipboard PASTE false::
sandbox-clipboard copy false::
sandbox-clipboard cut false::
sandbox-clipboard Copy false::
sandbox-clipboard api-readText rejected
sandbox-clipboard api-writeText rejected
sandbox-clipboard api-read rejected
sandbox-clipboard api-write rejected
own-clipboard paste true:SECRET:SECRET
own-clipboard PasteAsPlainText true:SECRET:SECRET
EOF2
clipboard="$(xclip -o -selection clipboard 2>/dev/null)"
[ "$clipboard" = "$secret" ] || fail "the clipboard holds '$clipboard', not the user's secret"

end_host
if [ "$failures" -ne 0 ]; then
  echo "--- application log"; grep -E 'VICTIM|SHOWN|READY|FAIL|STARTED' "$log" | tail -60
  echo "--- refusals"; grep -F '[LoadRefused]' "$(host_log)" 2>/dev/null | tail -20
  echo "--- server"; cat "$pages"
  echo "--- stderr"; tail -20 "$tmp/err.txt"
  exit 1
fi
echo "all checks passed"
