#!/usr/bin/env bash
# Pages of an untrusted web server in the windows of a sample application (developer mode,
# trusting only the server's other port), as an attacker would write them:
# - a page reads and replaces the clipboard from script while it loads, fresh in a window,
#   after a trusted page of the same window went on to it, and in a frame of a trusted page;
#   the trusted page is the control;
# - a page logs 20,000 short messages and one of 5 MB: the application log and what it moves
#   aside stay within about twice the manifest's limit, and the long message is cut;
# - a page logs lines that read like the application's own log entries: no line of the log
#   starts like one;
# - a page holds its window.open in the middle of the call with 900 KB of features: the shared
#   reply store keeps at most a bounded piece of them;
# - the application reads a 400 MB (sparse) file of its own: served whole, with its content
#   type, while the host's memory stays far below the file's size.
# The pages report to a local web server; the script reads its reports, the clipboard, the
# logs, the shared memory of the user and the host's peak memory.
# Usage: foreign_pages_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE SERVER
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
server="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/host_run.sh"
. "$(dirname "$0")/../processapp/report_pages.sh"
e2e_require_display
e2e_require_tools python3 xclip truncate
e2e_make_scratch
failures=0

mkdir -p "$tmp/home" "$tmp/state"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state"
prog="$tmp/prog"
e2e_make_program "$prog" "$duvo3_built" "$library"
app="$tmp/app"
e2e_copy_app "$source_app" "$app"
start_report_server "$server" "$app"
app_id="duvo3-e2e-foreign-pages-$$"
token="Q7zK$$"
sed -i -e "s/@APP_ID@/$app_id/" -e "s/@PORT_A@/$port_a/" "$app/manifest.json"
printf 'var SERVERS = {trusted: "http://127.0.0.1:%s", remote: "http://127.0.0.1:%s", token: "%s"};\n' \
  "$port_a" "$port_b" "$token" > "$app/servers.js"
big_size=$((400 * 1024 * 1024))
truncate -s "$big_size" "$app/big.pdf"
limit=200000

# The user's secret on the clipboard.
secret="SECRET-$$"
e2e_hold_clipboard "$secret"

"$prog/duvo3" "--app=$app" > "$tmp/out.txt" 2> "$tmp/err.txt" &
host_pid=$!

# The shared memory of this user's processes: how often the features' token is in it.
token_count() {
  python3 - "$token" <<'PY'
import os, sys
token = sys.argv[1].encode()
total = 0
for name in os.listdir("/dev/shm"):
    path = os.path.join("/dev/shm", name)
    try:
        if os.stat(path).st_uid != os.getuid() or not os.path.isfile(path):
            continue
        with open(path, "rb") as segment:
            total += segment.read().count(token)
    except OSError:
        pass
print(total)
PY
}
# While the features page holds its call, the store is read at its fullest.
most_tokens=""
for _ in $(seq 4000); do
  if grep -qx parked "$pages"; then
    most_tokens=0
    for _ in $(seq 20); do
      count="$(token_count)"
      [ "$count" -gt "$most_tokens" ] && most_tokens="$count"
      sleep 0.1
    done
    echo measured >> "$pages"
    break
  fi
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
for _ in $(seq 1200); do
  grep -qx done "$pages" && break
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
peak_kb="$(awk '/^VmHWM:/ {print $2}' "/proc/$host_pid/status" 2>/dev/null)"
log_dir="$app/logs"
# The messages reach the log after the pages' reports: wait for the last of each page.
for _ in $(seq 600); do
  grep -q 'FORGE-THIRD' "$log_dir"/*.log 2>/dev/null && grep -q 'FLOOD-END' "$log_dir"/*.log && break
  sleep 0.1
done
clipboard="$(xclip -o -selection clipboard 2>/dev/null)"
kill "$host_pid" 2>/dev/null
wait "$host_pid" 2>/dev/null
host_pid=""

echo "--- reports"; cat "$pages"
expect() { grep -qxF "$1" "$pages" || fail "$2 (no report \"$1\")"; }
# [report, what it shows]
while IFS='|' read -r line why; do
  expect "$line" "$why"
done <<EOF2
clip:untrusted:paste=false::copy=false|an untrusted page neither reads nor replaces the clipboard
clip:trusted:paste=true:$secret:copy=true|a trusted page reads the clipboard the untrusted one left alone, and replaces it
clip:after-trusted:paste=false::copy=false|an untrusted page after a trusted one in its window has no clipboard either
clip:in-frame:paste=false::copy=false|an untrusted frame in a trusted page has no clipboard either
big:200:application/pdf:$big_size|the application's 400 MB file is served whole with its content type
done|the application page finished
EOF2
grep -q '^timeout:' "$pages" && fail "a case timed out: $(grep '^timeout:' "$pages" | tr '\n' ' ')"
[ "$clipboard" = "PAGE-WROTE-trusted" ] || fail "the clipboard holds '$clipboard', not the trusted page's text"

# Peak resident memory of the host (about 150 MB on a quiet machine): it never holds the file.
echo "host peak memory: ${peak_kb:-?} kB"
if [ -z "$peak_kb" ] || [ "$peak_kb" -ge $((big_size / 1024)) ]; then
  fail "the host's peak memory was ${peak_kb:-unknown} kB while a 400 MB file was served"
fi

echo "features' token in shared memory at most: ${most_tokens:-never measured}"
if [ -z "$most_tokens" ]; then
  fail "the features page never held its call"
elif [ "$most_tokens" -lt 1 ] || [ "$most_tokens" -gt $((1024 / ${#token})) ]; then
  fail "the reply store held $most_tokens copies of the features' token (900 KB were given)"
fi

echo "--- logs"; ls -l "$log_dir"
log_bytes="$(cat "$log_dir"/*.log 2>/dev/null | wc -c)"
# Twice the limit, one cut message of 64 KiB and a record's frame.
bound=$((2 * limit + 65536 + 4096))
[ "$log_bytes" -le "$bound" ] || fail "the logs hold $log_bytes bytes, more than $bound"
# The log's lines as a reader splits them (at every kind of line break).
log_problems="$(python3 - "$log_dir" <<'PY'
import glob, sys
lines = []
for path in sorted(glob.glob(sys.argv[1] + "/*.log")):
    with open(path, "rb") as log:
        lines += log.read().decode("utf-8", "replace").splitlines()
if "FLOOD-END" not in lines:
    print("the flood's last message never reached the log")
if "FORGE-FIRST" not in lines:
    print("a message's first line is not kept as written")
for case in ("lf", "cr", "ls"):
    if not any(line.endswith("FORGED-ENTRY " + case) for line in lines):
        print("the forged message (%s) never reached the log" % case)
for line in lines:
    if line.startswith("[2001-01-01 00:00:0"):
        print("a page's line reads as a log entry: " + line[:120])
longest = max([len(line.encode()) for line in lines] or [0])
if longest > 65536 + 16:
    print("a logged line is %d bytes long" % longest)
PY
)"
[ -z "$log_problems" ] || while IFS= read -r problem; do fail "$problem"; done <<< "$log_problems"

if [ "$failures" -ne 0 ]; then
  echo "--- stderr"; tail -20 "$tmp/err.txt"
  exit 1
fi
echo "all checks passed"
