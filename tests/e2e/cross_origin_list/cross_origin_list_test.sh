#!/usr/bin/env bash
# Who reads a server the application white-lists, in the host itself. The application lists a
# local server that sends no CORS header for its own origin and for an origin it trusts; then
# documents that share a web process with its pages try to read it: an untrusted frame added
# after the entry, a popup the application page opens, the application window after it went to
# an untrusted page, a sandboxed srcdoc frame, and a trusted origin's document served as
# sandboxed in a window of its own (both of an opaque origin) must not; the application page,
# an application page in a window made after the entry and the trusted origin's plain document
# must. The entries taken back (remove, clear) apply to the application page's next read.
# Usage: cross_origin_list_test.sh DUVO3 LIBRARY_FOLDER TEST_FOLDER
set -uo pipefail
duvo3_built="$1"
library="$2"
here="$3"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_require_tools python3
e2e_make_scratch
failures=0

e2e_start_server "$tmp/ports" python3 "$here/server.py" "$tmp" ||
  { echo "FAIL: the web servers did not start"; exit 1; }
read -r port trusted_port < "$tmp/ports"

host_program "$duvo3_built" "$library"
app="$tmp/app"
e2e_copy_app "$here/app" "$app"
sed -i "s/@APP_ID@/duvo3-e2e-cross-origin-$$/; s/@TRUSTED_PORT@/$trusted_port/" "$app/manifest.json"
printf 'var PORT = %s, TRUSTED_PORT = %s;\n' "$port" "$trusted_port" > "$app/config.js"

start_host "$prog/duvo3" "--app=$app"
await_host 300
left="$(children_left)"

reports="$tmp/reports"
[ -f "$reports" ] && sed 's/^/  /' "$reports"
grep -qx 'done' "$reports" 2>/dev/null || fail "the application page did not finish"
grep '^FAIL ' "$reports" 2>/dev/null | while read -r line; do echo "$line"; done
# Each reader and what it must get.
e2e_judge_cases "$reports" < <(sed 's/ read$/ read SECRET-5c1e/' <<'CASES'
app-before            refused
app-after-add         read
post-echo             201 echoed POST abc v
missing-status        404
redirect-on-list      read
redirect-off-list     refused
frame-after-add       refused
popup                 refused
navigated             refused
srcdoc-sandboxed      refused
srcdoc-reserved       refused
csp-sandboxed         refused
trusted-frame         read
later-window          read
app-after-remove      refused
app-after-add-again   read
app-after-clear       refused
CASES
)
[ "$host_rc" = 0 ] || fail "the host ended with $host_rc"
[ -z "$left" ] || fail "processes left after close: $left"
if [ "$failures" != 0 ]; then
  tail -20 "$tmp/err.txt"
  tail -c 1500 "$(host_log | head -1)" 2>/dev/null
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
