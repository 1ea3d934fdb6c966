#!/usr/bin/env bash
# The application's services from a page, in the host itself: a local web server sets cookies
# that getCookie reads and removeCookie deletes, the application's extra headers reach the
# server with the page and its sub-resources, executeJavaScript runs in the application
# browser, keys and mouse reach an X window, and close leaves no process of the application.
# Usage: services_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE TEST_FOLDER
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
here="$4"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_require_tools python3 xev xdotool

xev_pid=""
e2e_cleanup_more() { [ -n "$xev_pid" ] && kill "$xev_pid" 2>/dev/null; }
e2e_make_scratch

e2e_start_server "$tmp/port" python3 "$here/server.py" "$tmp" ||
  { echo "FAIL: the web server did not start"; exit 1; }
port="$(cat "$tmp/port")"

# The window that the keys and the mouse must reach, focused.
xev -geometry 300x300+0+0 -name duvo3-input-target > "$tmp/xev.txt" 2>&1 &
xev_pid=$!
window=""
for _ in $(seq 1200); do
  window="$(xdotool search --name '^duvo3-input-target$' 2>/dev/null | head -1)"
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "FAIL: no input window"; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

prog="$tmp/prog"
e2e_make_program "$prog" "$duvo3_built" "$library"
app="$tmp/app"
mkdir -p "$app"
cp "$source_app/index.html" "$app/"
sed "s/@PORT@/$port/" "$source_app/manifest.json.in" > "$app/manifest.json"
printf 'var PORT = %s, INPUT_X = 120, INPUT_Y = 130;\n' "$port" > "$app/config.js"

start_host "$prog/duvo3" "--app=$app"
await_host 180
left="$(children_left)"

status=0
if [ ! -f "$tmp/report.json" ]; then
  echo "FAIL: no report from the page"
  [ -f "$tmp/requests.log" ] && cat "$tmp/requests.log"
  tail -20 "$tmp/err.txt"
  exit 1
fi
if grep -q '"noDapp": *true' "$tmp/report.json"; then
  echo "FAIL: the page got no dapp"
  exit 1
fi

python3 - "$tmp/report.json" <<'PY' || status=1
import json, sys
results = json.load(open(sys.argv[1]))
failed = [r for r in results if not r["ok"]]
for r in results:
    print(("ok   " if r["ok"] else "FAIL ") + r["name"] + ("" if r["ok"] else ": got %r, want %r" % (r["got"], r["want"])))
sys.exit(1 if failed else 0)
PY

echo "host exit code: $host_rc"
[ "$host_rc" = 0 ] || { echo "FAIL: close did not end the host with 0"; status=1; }
# shellcheck disable=SC2086
set -- $host_children
echo "engine processes seen while the application ran: $#"
[ "$#" -gt 0 ] || { echo "FAIL: no process of the engine was seen"; status=1; }
if [ -n "$left" ]; then echo "FAIL: processes left after close: $left"; status=1; fi

# The extra headers: on the page and on each of its sub-resources.
python3 - "$tmp/requests.log" <<'PY' || status=1
import json, sys
seen = {}
for line in open(sys.argv[1]):
    r = json.loads(line)
    seen.setdefault(r["path"].split("?")[0], []).append((r["x-app"], r["x-num"]))
wanted = ["/page.html", "/sub.js", "/style.css"]
missing = [p for p in wanted if not any(h == ("e2e", "2") for h in seen.get(p, []))]
for p in wanted:
    print(("FAIL " if p in missing else "ok   ") + "extra headers on " + p + ("" if p not in missing else ": %r" % seen.get(p)))
sys.exit(1 if missing else 0)
PY

# Keys and mouse in the X window.
grep -q 'ButtonPress event' "$tmp/xev.txt" || { echo "FAIL: no button press reached the window"; status=1; }
grep -q 'ButtonRelease event' "$tmp/xev.txt" || { echo "FAIL: no button release reached the window"; status=1; }
grep -q 'keysym 0x61, a)' "$tmp/xev.txt" || { echo "FAIL: key A did not reach the window"; status=1; }
grep -q 'keysym 0x42, B)' "$tmp/xev.txt" || { echo "FAIL: Shift+B did not reach the window"; status=1; }
grep -q 'ButtonPress event.*' "$tmp/xev.txt" && grep -A2 'ButtonPress event' "$tmp/xev.txt" | grep -q '(120,130)' \
  || { echo "FAIL: the click was not at the moved position"; status=1; }
[ "$status" = 0 ] && echo "all checks passed"
exit "$status"
