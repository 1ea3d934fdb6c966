#!/usr/bin/env bash
# The host's start-up against bad manifests and crowded starts, from the outside:
# 1. manifests that would start nothing end with the start-up error (host log line) and a
#    failure status, FIFOs and devices included, without blocking; a "name" or "logdir" that
#    points out of the application folder leaves the log inside it;
# 2. a second start's command line with bytes that are not UTF-8 reaches the running instance
#    with U+FFFD in their place;
# 3. four starts at the same moment of an application that allows one instance: exactly one
#    keeps running;
# 4. two instances of one application that allows several, storing and making waiting calls
#    at once: neither loses its values, each call gets its own instance's answer in time.
# Usage: instances_test.sh DUVO3 LIBRARY_FOLDER MAIN_WINDOW_STAND_IN TEST_FOLDER
set -uo pipefail
duvo3_built="$1"
library="$2"
stand_in="$3"
here="$4"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_require_tools python3

extra_pids=""
e2e_cleanup_more() {
  local pid
  for pid in $extra_pids; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
}
e2e_make_scratch
failures=0
pass() { echo "ok: $*"; }

prog="$tmp/prog"
e2e_make_program "$prog" "$duvo3_built" "$library"
duvo3="$prog/duvo3"
closing_page='<!DOCTYPE html><html><body><script>
console.log("INSTANCE-LOG");
window.addEventListener("load", () => setTimeout(() => window.close(), 200));
</script></body></html>'

# make_app FOLDER MANIFEST_TEXT: an application folder with a closing start page.
make_app() {
  mkdir -p "$1"
  printf '%s\n' "$2" > "$1/manifest.json"
  printf '%s\n' "$closing_page" > "$1/index.html"
}

# 1. Refused manifests: each row is a name, the manifest text, the message and what the host
# log line adds after it (the reader's complaint with its place, the value refused). The
# start-up runs without a display, so the message goes to stderr and the host log.
mkdir -p "$tmp/other"
printf '%s\n' "$closing_page" > "$tmp/other/index.html"
rows=(
  'no index|{"manifest_version": 1, "id": "bad-app"}|无效的应用初始路径！|manifest.json: "index" "" names no page'
  'index names a folder|{"manifest_version": 1, "id": "bad-app", "index": "pages"}|无效的应用初始路径！|/pages: no readable file'
  'index leaves the folder|{"manifest_version": 1, "id": "bad-app", "index": "../other/index.html"}|无效的应用初始路径！|"index" "../other/index.html" names no page'
  'absolute index|{"manifest_version": 1, "id": "bad-app", "index": "/etc/hostname"}|无效的应用初始路径！|"index" "/etc/hostname" names no page'
  'index is a link out of the folder|{"manifest_version": 1, "id": "bad-app", "index": "away.html"}|无效的应用初始路径！|/away.html: no readable file'
  'empty id|{"manifest_version": 1, "id": "", "index": "index.html"}|应用配置文件格式有误！|"id" "" cannot be an application id'
  'space in the id|{"manifest_version": 1, "id": "bad app", "index": "index.html"}|应用配置文件格式有误！|"id" "bad app" cannot be'
  'slash in the id|{"manifest_version": 1, "id": "bad/app", "index": "index.html"}|应用配置文件格式有误！|"id" "bad/app" cannot be'
  'colon in the id|{"manifest_version": 1, "id": "bad:app", "index": "index.html"}|应用配置文件格式有误！|"id" "bad:app" cannot be'
  'at sign in the id|{"manifest_version": 1, "id": "me@app", "index": "index.html"}|应用配置文件格式有误！|"id" "me@app" cannot be'
  'non-ASCII id|{"manifest_version": 1, "id": "应用", "index": "index.html"}|应用配置文件格式有误！|"id" "应用" cannot be'
  'value of the wrong kind|{"manifest_version": 1, "id": "bad-app", "index": ["index.html"]}|应用配置文件格式有误！|manifest.json: "index": '
  'missing closing brace|{"manifest_version": 1, "id": "bad-app", "index": "index.html"|应用配置文件格式有误！|manifest.json: Line 2, Column 1: Missing'
  'trailing comma|{"manifest_version": 1, "id": "bad-app", "index": "index.html",}|应用配置文件格式有误！|manifest.json: Line 1, Column 64: Missing'
  'comment|{"manifest_version": 1, "id": "bad-app", "index": "index.html" /* start */}|应用配置文件格式有误！|manifest.json: Line 1, Column 64: a comment'
  'text after the object|{"manifest_version": 1, "id": "bad-app", "index": "index.html"} more|应用配置文件格式有误！|manifest.json: Line 1, Column 65: Extra'
  'plain text without the marker|{"id": "bad-app", "index": "index.html"}|应用配置文件格式有误！|no "manifest_version" in it, read as cipher text: '
)
n=0
for row in "${rows[@]}"; do
  IFS='|' read -r what manifest message detail <<< "$row"
  n=$((n + 1))
  app="$tmp/bad/$n"
  make_app "$app" "$manifest"
  mkdir -p "$app/pages"
  ln -s "$tmp/other/index.html" "$app/away.html"
  : > "$prog/duvo3.log"
  timeout 120 env -u DISPLAY "$duvo3" "--app=$app" > "$tmp/run.out" 2> "$tmp/run.err"
  rc=$?
  logged="$(grep -F "启动出错: $message " "$prog/duvo3.log")"
  if [ "$rc" -eq 1 ] && [[ "$logged" == *"$detail"* ]] && [ "$(grep -cF "$detail" "$tmp/run.err")" -eq 1 ] \
     && [ ! -e "$app/logs" ]; then
    pass "$what: refused"
  else
    fail "$what: rc=$rc log='$(cat "$prog/duvo3.log")' err='$(cat "$tmp/run.err")'"
  fi
done

# Manifest files that are not read: a FIFO (which must not block), a device, an oversized file.
app="$tmp/bad/files"
make_app "$app" '{"manifest_version": 1, "id": "bad-app", "index": "index.html"}'
mkfifo "$tmp/bad/fifo.json"
head -c 600000 /dev/zero | tr '\0' ' ' > "$tmp/bad/large.json"
sed -i '1s/^/{"manifest_version": 1, "id": "bad-app", "index": "index.html"}/' "$tmp/bad/large.json"
for file in "$tmp/bad/fifo.json" /dev/zero "$tmp/bad/large.json"; do
  : > "$prog/duvo3.log"
  timeout 120 env -u DISPLAY "$duvo3" "--app=$app" "--manifest=$file" > /dev/null 2> "$tmp/run.err"
  rc=$?
  if [ "$rc" -eq 1 ] && grep -qF "启动出错: 应用配置文件格式有误！ $file: " "$prog/duvo3.log"; then
    pass "manifest $(basename "$file") refused unread"
  else
    fail "manifest $(basename "$file"): rc=$rc log='$(cat "$prog/duvo3.log")'"
  fi
done

# A start page that cannot be read (the check means nothing to the superuser, who reads all).
if [ "$(id -u)" != 0 ]; then
  app="$tmp/bad/locked"
  make_app "$app" '{"manifest_version": 1, "id": "bad-app", "index": "index.html"}'
  chmod 000 "$app/index.html"
  : > "$prog/duvo3.log"
  timeout 120 env -u DISPLAY "$duvo3" "--app=$app" > /dev/null 2>&1
  rc=$?
  if [ "$rc" -eq 1 ] && grep -qF "启动出错: 无效的应用初始路径！" "$prog/duvo3.log"; then
    pass "unreadable start page refused"
  else
    fail "unreadable start page: rc=$rc log='$(cat "$prog/duvo3.log")'"
  fi
fi

# "name" and "logdir" that point out of the folder: the application runs, its log stays inside.
app="$tmp/apps/escape"
make_app "$app" '{"manifest_version": 1, "id": "duvo3-e2e-escape", "index": "index.html",
  "name": "../../escaped", "logdir": "../outside"}'
timeout 120 "$duvo3" "--app=$app" > /dev/null 2> "$tmp/run.err"
rc=$?
if [ "$rc" -eq 0 ] && grep -q INSTANCE-LOG "$app/logs/.._.._escaped.log" 2>/dev/null \
   && [ ! -e "$tmp/outside" ] && [ ! -e "$tmp/escaped.log" ] && [ ! -e "$tmp/apps/escaped.log" ]; then
  pass "log kept inside the application folder"
else
  fail "log place: rc=$rc files='$(find "$tmp" -name '*.log' | grep -v duvo3.log)' err='$(tail -3 "$tmp/run.err")'"
fi

# 2. A second start hands bytes that are not UTF-8 over as U+FFFD.
single_manifest='{"manifest_version": 1, "id": "duvo3-e2e-single", "name": "single", "index": "index.html", "repeatrundisabled": true}'
app="$tmp/apps/single"
make_app "$app" "$single_manifest"
"$stand_in" duvo3-e2e-single > "$tmp/stand_in.out" 2> "$tmp/stand_in.err" &
stand_in_pid=$!
extra_pids="$extra_pids $stand_in_pid"
for _ in $(seq 600); do grep -q '^ready$' "$tmp/stand_in.out" && break; sleep 0.1; done
timeout 120 "$duvo3" "--app=$app" "$(printf 'caf\351')" "$(printf 'a\200b')" > /dev/null 2> "$tmp/run.err"
rc=$?
received=""
for _ in $(seq 600); do
  received="$(grep '^1 \[' "$tmp/stand_in.out")" && break
  sleep 0.1
done
expected="1 [\"$duvo3\",\"--app=$app\",\"caf$(printf '\357\277\275')\",\"a$(printf '\357\277\275')b\"]"
if [ "$rc" -eq 0 ] && [ "$received" = "$expected" ] && ! grep -q CRITICAL "$tmp/run.err"; then
  pass "invalid UTF-8 handed over as U+FFFD"
else
  fail "invalid UTF-8: rc=$rc received='$received' expected='$expected' err='$(cat "$tmp/run.err")'"
fi
kill "$stand_in_pid" 2>/dev/null; wait "$stand_in_pid" 2>/dev/null

# 3. Four starts at the same moment, one instance allowed: exactly one keeps running, the
# others hand their arguments over to it and end with status 0.
printf '%s\n' '<!DOCTYPE html><html><body>staying</body></html>' > "$app/index.html"
pids=""
for _ in 1 2 3 4; do
  "$duvo3" "--app=$app" > /dev/null 2>> "$tmp/crowd.err" &
  pids="$pids $!"
done
extra_pids="$extra_pids $pids"
alive_count() {
  local pid count=0
  for pid in $pids; do process_alive "$pid" && count=$((count + 1)); done
  echo "$count"
}
for _ in $(seq 450); do [ "$(alive_count)" -le 1 ] && break; sleep 0.1; done
sleep 2
alive="$(alive_count)"
ended_ok=1
for pid in $pids; do
  if ! process_alive "$pid"; then
    wait "$pid"; [ $? -eq 0 ] || ended_ok=0
  fi
done
if [ "$alive" -eq 1 ] && [ "$ended_ok" -eq 1 ]; then
  pass "four simultaneous starts: exactly one keeps running"
else
  fail "simultaneous starts: $alive running, ended ok=$ended_ok err='$(tail -5 "$tmp/crowd.err")'"
fi
for pid in $pids; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
extra_pids=""

# 4. Two instances of one application side by side.
e2e_start_server "$tmp/port" python3 "$here/server.py" "$tmp" ||
  { echo "FAIL: the web server did not start"; exit 1; }
port="$(cat "$tmp/port")"
make_instance() {  # WHO
  local folder="$tmp/apps/pair-$1"
  mkdir -p "$folder"
  printf '%s\n' "{\"manifest_version\": 1, \"id\": \"duvo3-e2e-pair\", \"name\": \"pair\",
    \"index\": \"index.html\", \"repeatrundisabled\": false, \"cache_path\": \"cache\",
    \"trustedOrigins\": [\"http://127.0.0.1:$port\"]}" > "$folder/manifest.json"
  printf '%s\n' "<!DOCTYPE html><html><body><script>
location.href = 'http://127.0.0.1:$port/page.html?who=$1';
</script></body></html>" > "$folder/index.html"
}
make_instance A
make_instance B
"$duvo3" "--app=$tmp/apps/pair-A" > /dev/null 2> "$tmp/pair-A.err" &
pair_a=$!
extra_pids="$extra_pids $pair_a"
for _ in $(seq 300); do [ -e "$tmp/stored-A" ] && break; sleep 0.1; done
[ -e "$tmp/stored-A" ] || fail "instance A never stored its values: $(tail -5 "$tmp/pair-A.err")"
"$duvo3" "--app=$tmp/apps/pair-B" > /dev/null 2> "$tmp/pair-B.err" &
pair_b=$!
extra_pids="$extra_pids $pair_b"
for _ in $(seq 600); do
  [ -e "$tmp/report-A.json" ] && [ -e "$tmp/report-B.json" ] && break
  sleep 0.1
done
for who in A B; do
  report="$tmp/report-$who.json"
  if [ ! -s "$report" ]; then
    fail "instance $who reported nothing: $(tail -5 "$tmp/pair-$who.err")"
    continue
  fi
  bad="$(python3 -c 'import json,sys
for r in json.load(open(sys.argv[1])):
    if not r["ok"]: print("%s: got %s, want %s" % (r["name"], r["got"], r["want"]))' "$report")"
  if [ -z "$bad" ]; then
    pass "instance $who kept its values and got its own answers"
  else
    fail "instance $who: $bad"
  fi
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all passed"
