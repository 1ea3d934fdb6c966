#!/usr/bin/env bash
# Download and upload tasks end to end: the sample application's page makes its tasks against
# the transfer tests' web server and checks their events and members itself (its report goes to
# the application log). The script then reads the files the downloads wrote (byte i of a served
# resource is i % 251) and the requests the server received: the Range of the resumed download,
# the one POST of a posted download with its headers and cookie, and the uploaded file's part.
# Usage: transfers_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS SERVER
set -uo pipefail
duvo3_built="$1" library="$2" source_app="$3" checks_js="$4" server="$5"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_require_tools python3 curl
e2e_make_dotless_scratch duvo3-transfers
failures=0
export GSETTINGS_BACKEND=memory
mkdir -p "$tmp/home" "$tmp/state"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state"

e2e_start_transfer_server "$server"

# A disk with no room left (a small file system filled up): a download into it fails.
full="$tmp/full"
mkdir "$full"
mount -t tmpfs -o size=64k duvo3-full "$full" ||
  { echo "FAIL: the full disk cannot be mounted (the test mounts a tmpfs as root)"; exit 1; }
e2e_cleanup_more() { umount -l "$full" 2>/dev/null; }
dd if=/dev/zero of="$full/filler" bs=4096 2>/dev/null
[ "$(df --output=avail "$full" | tail -1 | tr -d ' ')" = 0 ] || { echo "FAIL: the full disk has room"; exit 1; }

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_js" "$staged/"
app="$tmp/app"
got="$app/got"
printf 'var SERVERS = {base: "%s", dir: "%s", full: "%s"};\n' "$base" "$got" "$full" > "$staged/servers.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/transfers.log"
# The page's steps take some seconds each: up to two minutes for all of them.
for _ in $(seq 1200); do
  grep -q 'DWIN-DONE transfers ' "$log" 2>/dev/null && break
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
report="$(grep -o 'DWIN-DONE transfers .*' "$log" 2>/dev/null | tail -1)"
judge_report transfers

curl -s "$base/log" > "$tmp/requests.json" || fail "the server's log could not be read"
resumed_from="$(grep -o 'resumed from [0-9]*' "$log" 2>/dev/null | tail -1 | grep -o '[0-9]*$')"
python3 - "$got" "$tmp/requests.json" "$tmp" "${resumed_from:-none}" <<'PY' || failures=$((failures + 1))
import json
import os
import sys

got, requests_file, scratch, resumed_from = sys.argv[1:5]
requests = json.load(open(requests_file))
problems = []


def resource(size, version=0):
    return bytes((i + 7 * version) % 251 for i in range(size))


def read(name):
    try:
        with open(os.path.join(got, name), "rb") as data:
            return data.read()
    except OSError as error:
        return "no file (%s)" % error.strerror


# Each download's file, whole (a 404's body is written as it came, a stalled one up to the
# stall, a cancelled and continued one whole again, one whose resource changed before it was
# continued the new version alone).
for name, size, version in (("order.bin", 200000, 0), ("missing.bin", 3000, 0),
                            ("named/report.pdf", 100, 0), ("hostile/escape.txt", 100, 0),
                            ("resumed.bin", 400000, 0), ("changed.bin", 200000, 1),
                            ("stalled.bin", 5000, 0), ("made/early.bin", 0, 0)):
    content = read(name)
    if content != resource(size, version):
        problems.append("%s: %s" % (name, content if isinstance(content, str)
                                    else "%d bytes, not the resource of %d" % (len(content), size)))
for name in ("absent.bin", "missing-source.bin"):
    if os.path.exists(os.path.join(got, name)):
        problems.append("%s was made for a refused source file" % name)
escaped = [os.path.join(folder, name) for folder, _, names in os.walk(scratch)
           for name in names if name == "escape.txt"]
if escaped != [os.path.join(got, "hostile", "escape.txt")]:
    problems.append("the server's path reached %s" % escaped)


def header(request, name):
    values = [value for key, value in request["headers"] if key.lower() == name.lower()]
    return values[0] if len(values) == 1 else values


# The continued download asked for the rest of its file, from where the cancelled one stopped.
# (The page notes where the cancelled one stopped.)
ranges = [header(r, "Range") for r in requests
          if r["method"] == "GET" and r["path"] == "/file?size=400000&ranges=1"
          and header(r, "Range") != []]
if ranges != ["bytes=%s-" % resumed_from]:
    problems.append("the continued download's ranges: %s" % ranges)

# The download started again after its resource changed asked for the rest only of the version
# its part came from.
guards = [[header(r, "Range") != [], header(r, "If-Range")] for r in requests
          if r["method"] == "GET" and "rev=e2e" in r["path"] and header(r, "Range") != []]
if guards != [[True, '"e2e-0"']]:
    problems.append("the changed download's ranges and their If-Range: %s" % guards)

# The posted download: its body went out once, with its headers (the first value of a name
# stays) and the cookie; the file holds the server's echo of that request.
posts = [r for r in requests if r["path"] == "/echo"]
if [[r["method"], r["body"]] for r in posts] != [["POST", "a=1&b=two"]]:
    problems.append("the requests to /echo: %s" % [[r["method"], r["body"]] for r in posts])
try:
    echo = json.loads(read("echo.json"))
    seen = {key: header(echo, key) for key in ("X-One", "X-Two", "X-Three", "Cookie")}
    if [echo["method"], echo["body"], seen] != ["POST", "a=1&b=two", {
            "X-One": "1", "X-Two": "2", "X-Three": "3", "Cookie": "k=v"}]:
        problems.append("the posted request as the server saw it: %s %r %s"
                        % (echo["method"], echo["body"], seen))
except (ValueError, TypeError, KeyError) as error:
    problems.append("echo.json: %s" % error)

# The upload: one part "file" named by the file's base name, its bytes exactly.
uploads = [r for r in requests if r["path"] == "/upload" and r["method"] == "POST"]
if len(uploads) != 1:
    problems.append("uploads to /upload: %d, not one" % len(uploads))
else:
    upload = uploads[0]
    parts = [(p["name"], p["filename"], p["contentType"], p["text"].encode("latin-1"))
             for p in upload.get("parts") or []]
    if parts != [("file", "order.bin", "application/octet-stream", resource(200000))]:
        problems.append("the uploaded parts: %s" % [part[:3] + (len(part[3]),) for part in parts])
    if [header(upload, "X-Upload"), header(upload, "Cookie")] != ["yes", "u=1"]:
        problems.append("the upload's headers: %s" % upload["headers"])

for problem in problems:
    print("FAIL: " + problem)
print("the files and the server's requests: %d problems" % len(problems))
sys.exit(1 if problems else 0)
PY

# Why the download into the full disk failed is in the host log.
grep -qs "full/full.bin\": No space left on device" "$prog/duvo3.log" ||
  fail "the host log does not say the disk was full: $(grep -s 'Download Error' "$prog/duvo3.log")"

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all transfer checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
