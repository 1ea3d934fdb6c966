#!/usr/bin/env bash
# Trays end to end: the sample application's page makes trays and checks itself; the test runs
# an X11 system tray (trayer) and, on a private session bus, a mock notification daemon, and acts
# as the user: it finds the icon embedded in the tray, double-clicks it, chooses menu items with
# the keys and clicks the balloon (the daemon's "default" action).
# Usage: trays_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS NOTIFICATIONS_PY
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
checks_js="$4"
notifications="$5"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_require_tools xdotool xwininfo trayer dbus-daemon gdbus /usr/bin/python3
daemon="$(cd "$(dirname "$0")/../../services/support" && pwd)/notification_daemon.py"
/usr/bin/python3 -c 'import gi' || { echo "FAIL: python3-gi missing"; exit 1; }
e2e_make_scratch
failures=0
bus_pid=""
tray_host_pid=""
daemon_pid=""
e2e_cleanup_more() {
  [ -n "$daemon_pid" ] && kill "$daemon_pid" 2>/dev/null
  [ -n "$tray_host_pid" ] && kill "$tray_host_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
}

mkdir -p "$tmp/home" "$tmp/state"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state"

# retry N COMMAND...: runs COMMAND every tenth of a second until it succeeds, at most N times;
# false when it never did.
retry() {
  local times="$1"
  shift
  for _ in $(seq "$times"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A session bus of this test alone; the notification daemon joins it later, so that the first
# balloon meets none.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3> "$tmp/bus" 4> "$tmp/bus_pid" ||
  { echo "FAIL: no session bus"; exit 1; }
bus_pid="$(cat "$tmp/bus_pid")"
DBUS_SESSION_BUS_ADDRESS="$(cat "$tmp/bus")"
export DBUS_SESSION_BUS_ADDRESS

trayer --edge top --align right --widthtype request --height 32 --SetDockType true \
  --transparent false > "$tmp/trayer.txt" 2>&1 &
tray_host_pid=$!
find_panel() { panel="$(xdotool search --classname '^panel$' 2>/dev/null | head -1)"; [ -n "$panel" ]; }
retry 600 find_panel || { echo "FAIL: the tray host did not start"; cat "$tmp/trayer.txt"; exit 1; }

prog="$tmp/prog"
e2e_make_program "$prog" "$duvo3_built" "$library"
app="$tmp/app"
cp -r "$source_app" "$app"
cp "$checks_js" "$app/"
printf 'var PATHS = {app: "%s"};\n' "$app" > "$app/paths.js"
log="$app/logs/trays.log"
"$prog/duvo3" "--app=$app" > "$tmp/out.txt" 2> "$tmp/err.txt" &
host_pid=$!

finish() {
  show_checks
  [ -f "$tmp/daemon.txt" ] && grep Notify "$tmp/daemon.txt"
  if [ "$failures" -eq 0 ]; then echo "all tray checks passed"; exit 0; fi
  echo "--- stderr"; tail -20 "$tmp/err.txt"
  tail -c 1500 "$prog/duvo3.log" 2>/dev/null
  exit 1
}

e2e_await_report "$log" 'DWIN-DONE table '
judge_report table
e2e_await_report "$log" 'TRAY-READY'
[ -n "$report" ] || { fail "the page never got its tray ready"; finish; }

# The icon windows of the host embedded in the tray host: the shown tray's, never the hidden
# tray's nor the removed one's.
find_icon() { icon="$(xwininfo -id "$panel" -tree 2>/dev/null | awk '/"duvo3"/ {print $1}')"; [ -n "$icon" ]; }
retry 600 find_icon
if [ "$(echo "$icon" | grep -c .)" != 1 ]; then
  fail "the tray host holds $(echo "$icon" | grep -c .) icon windows of the host, expected 1"
  xwininfo -id "$panel" -tree
  finish
fi

# event KIND N: waits (as e2e_await_report) until the page noted its N-th event of KIND.
noted() { [ "$(grep -c "note tray event $1 " "$log")" -ge "$2" ] || ! kill -0 "$host_pid" 2>/dev/null; }
event() { retry 600 noted "$@" && [ "$(grep -c "note tray event $1 " "$log")" -ge "$2" ]; }

xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 100 1
event dblClick 1 || fail "no OnDblClick reached the page after a double click on the icon"

shown_windows() { xdotool search --onlyvisible --pid "$host_pid" 2>/dev/null | sort; }
new_window() { [ -n "$(comm -13 <(echo "$1") <(shown_windows))" ]; }
# choose KEYS...: a right click on the icon opens its menu (a new window of the host), where
# the keys choose.
choose() {
  local before
  before="$(shown_windows)"
  xdotool mousemove --window "$icon" 8 8 click 3
  retry 300 new_window "$before" || { fail "no menu opened on a right click on the icon"; return 1; }
  xdotool key "$@"
}
# The first item; then the third (the second is greyed, the deleted one is gone).
if choose Down Return; then
  event menu 1 || fail "choosing the first menu item reached no callback"
fi
if choose Down Down Return; then
  event menu 2 || fail "choosing the item after the greyed one reached no callback"
fi
# The third again, by its mnemonic.
if choose q; then
  event menu 3 || fail "choosing an item by its mnemonic reached no callback"
fi

/usr/bin/python3 "$daemon" "$tmp/daemon.txt" body actions > "$tmp/daemon_out.txt" 2>&1 &
daemon_pid=$!
retry 600 gdbus introspect --session -d org.freedesktop.Notifications \
  -o /org/freedesktop/Notifications > /dev/null 2>&1
echo "// The notification daemon runs." > "$app/go.js"

e2e_await_report "$log" 'TRAY-BALLOONS'
three_notified() { [ "$(/usr/bin/python3 "$notifications" "$tmp/daemon.txt" count)" -ge 3 ]; }
retry 600 three_notified
checked="$(/usr/bin/python3 "$notifications" "$tmp/daemon.txt")"
while read -r line; do
  case "$line" in FAIL:*) fail "${line#FAIL: }" ;; esac
done <<< "$checked"
last_id="$(sed -n 's/^last-id //p' <<< "$checked")"
if [ "${last_id:-0}" -gt 0 ]; then
  gdbus call --session -d org.freedesktop.Notifications -o /org/freedesktop/Notifications \
    -m org.freedesktop.DBus.Mock.EmitSignal "" ActionInvoked us "[<uint32 $last_id>, <'default'>]" > /dev/null
  event balloonClick 1 || fail "no OnBalloonClick reached the page after a click on the balloon"
fi

e2e_await_report "$log" 'DWIN-DONE app '
judge_report app
# The page then shows one more balloon and closes the application, which takes it away.
for _ in $(seq 600); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$host_pid" 2>/dev/null && fail "the application did not end on dapp.close()"
grep -q '"left on show"' "$tmp/daemon.txt" || fail "the last balloon was not shown"
sed -n '/"left on show"/,$p' "$tmp/daemon.txt" | grep -q '^CloseNotification ' ||
  fail "the balloon on show stayed after the application ended"
finish
