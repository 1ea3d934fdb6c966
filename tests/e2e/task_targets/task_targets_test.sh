#!/usr/bin/env bash
# Download tasks whose server names the file, end to end: the sample application's page runs
# its tasks against the transfer tests' web server and checks where each wrote and how it ended
# (its report goes to the application log). The script then reads the files: a page of the
# application and a user's file that the server named stand as they were, with the downloads
# beside them under free names; a file: url copied nothing; the address that answers only a
# POST got the method and body once; a file the application named, and a file a task made
# itself, were continued; the failed downloads into a folder left nothing there.
# Usage: task_targets_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS SERVER
set -uo pipefail
duvo3_built="$1" library="$2" source_app="$3" checks_js="$4" server="$5"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_require_tools python3 curl
e2e_make_dotless_scratch duvo3-targets
failures=0
export GSETTINGS_BACKEND=memory
mkdir -p "$tmp/home" "$tmp/state"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state"

e2e_start_transfer_server "$server"

# The user's folder the tasks download into, with the files that stand there: one the server
# will name, one the application names itself (the first 400 bytes of its resource, byte i is
# i % 251), and one in a folder of its own that the server names for a task it stops and
# starts again. A file of this machine that a file: url names.
downloads="$tmp/downloads"
mkdir -p "$downloads/own"
printf "the user's own victim.txt\n" > "$downloads/victim.txt"
printf "the user's own own-part\n" > "$downloads/own/own-part"
python3 -c 'import sys; sys.stdout.buffer.write(bytes(i % 251 for i in range(400)))' > "$downloads/partial.bin"
printf 'a secret of this machine\n' > "$tmp/secret.txt"

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_js" "$staged/"
app="$tmp/app"
printf 'var SERVERS = {base: "%s", dir: "%s", app: "%s", secret: "%s"};\n' \
  "$base" "$downloads" "$app" "$tmp/secret.txt" > "$staged/servers.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/tasktargets.log"
e2e_page_done "$log" targets

curl -s "$base/log" > "$tmp/requests.json" || fail "the server's log could not be read"
continued="$(grep -o 'continued from [0-9]*' "$log" 2>/dev/null | tail -1 | grep -o '[0-9]*$')"
python3 - "$downloads" "$app" "$staged" "$tmp/requests.json" "${continued:-none}" <<'PY' || failures=$((failures + 1))
import json
import os
import sys

downloads, app, staged, requests_file, continued = sys.argv[1:6]
requests = json.load(open(requests_file))
problems = []


def resource(size):
    return bytes(i % 251 for i in range(size))


def read(path):
    try:
        with open(path, "rb") as data:
            return data.read()
    except OSError as error:
        return "no file (%s)" % error.strerror


def listing(folder):
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, _, names in os.walk(folder) for name in names)


# Each file: what it must hold.
expected = {
    os.path.join(app, "target.html"): read(os.path.join(staged, "target.html")),
    os.path.join(app, "target (1).html"): resource(100),
    os.path.join(downloads, "victim.txt"): b"the user's own victim.txt\n",
    os.path.join(downloads, "victim (1).txt"): resource(1000),
    os.path.join(downloads, "copied.txt"): b"",
    os.path.join(downloads, "posted", "report.csv"): resource(100),
    os.path.join(downloads, "partial.bin"): resource(1000),
    os.path.join(downloads, "own", "own-part"): b"the user's own own-part\n",
    os.path.join(downloads, "own", "own-part (1)"): resource(400000),
}
for path, content in expected.items():
    got = read(path)
    if got != content:
        problems.append("%s: %s" % (path, got if isinstance(got, str) or len(got) < 100
                                    else "%d bytes, not the %d expected" % (len(got), len(content))))
# Nothing else was written: the application's folder holds its files, its log and the one
# download; the user's folder the files above.
made = sorted(listing(staged) + ["target (1).html"])
have = [name for name in listing(app) if not name.startswith("logs/")]
if have != made:
    problems.append("the application's folder holds %s" % have)
wanted = sorted(os.path.relpath(path, downloads) for path in expected if path.startswith(downloads + "/"))
if listing(downloads) != wanted:
    problems.append("the download folder holds %s" % listing(downloads))


def header(request, name):
    return [value for key, value in request["headers"] if key.lower() == name.lower()]


# The address that answers only a POST was sent the method and body once: a posted download
# has no probe.
posted = [[r["method"], r["body"]] for r in requests if "only=POST" in r["path"]]
if posted != [["POST", "q=1"]]:
    problems.append("the requests to the POST-only address: %s" % posted)
# The continued files asked for the rest from where they stood.
ranges = [header(r, "Range") for r in requests if "own-part" in r["path"] and header(r, "Range")]
if ranges != [["bytes=%s-" % continued]]:
    problems.append("the ranges of the task's own file: %s (stopped at %s)" % (ranges, continued))
ranges = [header(r, "Range") for r in requests if "other.bin" in r["path"] and header(r, "Range")]
if ranges != [["bytes=400-"]]:
    problems.append("the ranges of the application's file: %s" % ranges)

for problem in problems:
    print("FAIL: " + problem)
print("the files and the server's requests: %d problems" % len(problems))
sys.exit(1 if problems else 0)
PY

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all task target checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
