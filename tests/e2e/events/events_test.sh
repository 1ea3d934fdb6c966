#!/usr/bin/env bash
# Runs the host on the events sample application with a local web server: a second browser's
# page listens to the application browser's title, address, load, load error and download
# events and reports them; a listener that throws is logged; console messages reach the
# application log in developer mode (plain) and not otherwise (encrypted).
# Usage: events_test.sh DRIVER ENCRYPT_TOOL APP_SOURCE plain|encrypted
set -uo pipefail
driver="$1"
encrypt="$2"
source_app="$3"
mode="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/host_run.sh"
e2e_require_display
e2e_make_scratch

app_id="duvo3-e2e-events-$mode-$$"
app="$tmp/work/app"
# The manifest's download folder is not there yet: the host makes it, parents included.
downloads="$tmp/downloads/not/made/yet"
mkdir -p "$tmp/work" "$tmp/home" "$tmp/state"
cp -r "$source_app" "$app"
sed -i "s/@APP_ID@/$app_id/; s#@DOWNLOADS@#$downloads#" "$app/manifest.json"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state" XDG_DOWNLOAD_DIR="$tmp/home/Downloads"
export DUVO3_CIPHER_KEY="e2e-events-key-$$"
if [ "$mode" = encrypted ]; then
  for file in "$app/manifest.json" "$app/index.html" "$app/listener.html"; do
    "$encrypt" "$file" "$file.enc" && mv "$file.enc" "$file" || { echo "encrypt failed: $file"; exit 1; }
  done
fi

e2e_start_server "$tmp/port" python3 "$(dirname "$0")/serve.py" "$tmp/port"
port="$(cat "$tmp/port" 2>/dev/null)"
[ -n "$port" ] || { echo "FAIL: the web server did not start"; exit 1; }
refused="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')"

export DUVO3_E2E_REPORT="$tmp/report.txt"
export DUVO3_E2E_LISTENER_PAGE="listener.html#port=$port&refused=$refused"
: > "$DUVO3_E2E_REPORT"
start_host "$driver" "--app=$app"
first_pid=$host_pid
second_start=""
for _ in $(seq 600); do
  grep -qx 'ready for a second start' "$DUVO3_E2E_REPORT" && break
  kill -0 "$first_pid" 2>/dev/null || break
  sleep 0.1
done
if grep -qx 'ready for a second start' "$DUVO3_E2E_REPORT"; then
  timeout 120 "$driver" "--app=$app" --second-start > /dev/null 2>&1
  second_start=$?
fi
host_pid=$first_pid
await_host 180

failures=0
expect_line() { grep -qxF -- "$1" "$DUVO3_E2E_REPORT" || fail "no line: $1"; }

cat "$DUVO3_E2E_REPORT"
[ "$host_rc" -eq 0 ] || fail "exit code $host_rc"
grep -q '^DONE ' "$DUVO3_E2E_REPORT" || fail "the listener page did not finish"
dev=false; [ "$mode" = plain ] && dev=true
grep -q "^listening [0-9]* dev $dev\$" "$DUVO3_E2E_REPORT" || fail "developer mode is not $dev"
base="http://127.0.0.1:$port"
expect_line "address app $base/titled.html"
expect_line "loadend app true $base/titled.html own-id 200"
expect_line "loadend app true $base/missing.html own-id 404"
expect_line "title app Error response"
# The event carries the frame's URL, which is still the last page's while a load fails.
expect_line "loaderror app own-id true -102 $base/missing.html"
# The engine's error page for the refused port is no load end.
! grep -q "^loadend .*:$refused/" "$DUVO3_E2E_REPORT" || fail "the error page was reported as a load end"
# The engine hands the server's name over without its folders.
expect_line "getdownload app [\"$base/download?first\",\"evil name.bin\",\"application/octet-stream\",1000,\"GET\",\"\",\"\"]"
expect_line "downloadupdated app {\"state\":2,\"fullPath\":\"$downloads/evil name.bin\",\"suggestedFileName\":\"evil name.bin\",\"receivedBytes\":1000,\"totalBytes\":1000,\"url\":\"$base/download?second\"}"
expect_line "favicon app [\"$base/icon.png\"]"
[ "$second_start" = 0 ] || fail "the second start ended with '$second_start'"
expect_line "processmessage app array --second-start"
# The listener's download was never saved; the other one only where the manifest says.
saved="$(find "$tmp/downloads" -type f | wc -l)"
[ "$saved" -eq 1 ] || fail "$saved files in the download folder"
[ "$(stat -c %s "$downloads/evil name.bin" 2>/dev/null)" = 1000 ] || fail "the download was not saved whole"
strays="$(find "$tmp" -name '*evil*' -not -path "$downloads/*" | grep -v '/report.txt$')"
[ -z "$strays" ] || fail "saved elsewhere: $strays"
# The throwing listener was logged and did not stop the later events.
host_logs="$(dirname "$driver")/duvo3.log $tmp/state/duvo3/duvo3.log"
grep -qs "e2e-throwing-listener $app_id" $host_logs || fail "the throwing listener was not logged"
if [ "$mode" = plain ]; then
  grep -rqs "e2e-console-marker" "$app/logs" || fail "the console message is not in the application log"
else
  ! grep -rqs "e2e-console-marker" "$app/logs" || fail "the console message was logged outside developer mode"
fi
left="$(children_left)"
[ -z "$left" ] || fail "left behind: $left"
if [ "$failures" -ne 0 ]; then
  echo "--- stderr"; tail -30 "$tmp/err.txt"
  ls -R "$app/logs" 2>/dev/null
  exit 1
fi
echo "all checks passed"
