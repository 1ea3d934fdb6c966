#!/usr/bin/env bash
# Which requests the host fetches for the cross-origin list. The application white-lists a
# plain-http server at an address that is not loopback (in a network namespace this test makes,
# where WebKit marks no request with Sec-Fetch headers) and one on loopback. Its scripts' reads
# (fetch, XMLHttpRequest sync and async) of both must read, bodies of every kind must reach the
# target with their bytes (or fail alone), and forms posted to the target, in a window, a
# targeted frame and a new window, must show the target as an untrusted page without the host's
# objects; a form posted straight to the host's reserved address and a page's own read of it
# with a forged mark are refused. The host must end normally after all of it.
# Usage: cross_origin_routes_test.sh DUVO3 LIBRARY_FOLDER TEST_FOLDER
set -uo pipefail
duvo3_built="$1"
library="$2"
here="$3"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_require_tools python3 ip
e2e_make_scratch
failures=0

# A namespace, a veth pair and a /30 in 198.18.0.0/15 of this run's own (by its process id, so
# that runs side by side do not meet).
ns="duvo3-e2e-routes-$$"
outer="d3r$$a"
inner="d3r$$b"
n=$(( $$ % 32768 ))
net="198.$(( 18 + n / 16384 )).$(( n % 16384 / 64 ))"
low=$(( n % 64 * 4 ))
outer_address="$net.$(( low + 1 ))"
target_address="$net.$(( low + 2 ))"
target_pid=""
e2e_cleanup_more() {
  [ -n "$target_pid" ] && kill "$target_pid" 2>/dev/null && wait "$target_pid" 2>/dev/null
  ip netns del "$ns" 2>/dev/null
  ip link del "$outer" 2>/dev/null
}
{ ip netns add "$ns" &&
  ip link add "$outer" type veth peer name "$inner" &&
  ip link set "$inner" netns "$ns" &&
  ip addr add "$outer_address/30" dev "$outer" && ip link set "$outer" up &&
  ip -n "$ns" addr add "$target_address/30" dev "$inner" &&
  ip -n "$ns" link set "$inner" up && ip -n "$ns" link set lo up; } ||
  { echo "FAIL: no network namespace with a veth pair could be made (the test runs as root)"; exit 1; }

e2e_start_server "$tmp/report-port" python3 "$here/server.py" report "$tmp" ||
  { echo "FAIL: the report server did not start"; exit 1; }
report_port="$(cat "$tmp/report-port")"
report_pid="$server_pid"
e2e_start_server "$tmp/target-port" ip netns exec "$ns" \
  python3 "$here/server.py" target "$tmp" "$target_address" "$report_port"
started=$?
target_pid="$server_pid"
server_pid="$report_pid"
[ "$started" = 0 ] || { echo "FAIL: the target server did not start"; exit 1; }
target="http://$target_address:$(cat "$tmp/target-port")"

host_program "$duvo3_built" "$library"
app="$tmp/app"
e2e_copy_app "$here/app" "$app"
sed -i "s/@APP_ID@/duvo3-e2e-routes-$$/" "$app/manifest.json"
printf "var TARGET = '%s', TARGET_HOST = '%s', REPORT_PORT = %s;\n" \
  "$target" "$target_address" "$report_port" > "$app/config.js"

start_host "$prog/duvo3" "--app=$app"
await_host 300
left="$(children_left)"

reports="$tmp/reports"
[ -f "$reports" ] && sed 's/^/  /' "$reports"
grep -qx 'done' "$reports" 2>/dev/null || fail "the application page did not finish"
grep '^FAIL ' "$reports" 2>/dev/null | while read -r line; do echo "$line"; done
# Each case and what it must report ("none": no report at all).
e2e_judge_cases "$reports" < <(sed "s/ secret$/ read SECRET-7d2a/;
  s| untrusted$| dapp=undefined duvo=undefined at=$target field=v|" <<'CASES'
fetch-far            secret
xhr-far              secret
xhr-sync-far         secret
fetch-near           secret
xhr-near             secret
xhr-sync-near        secret
post-echo            201 echoed POST abc v
upload-file          201 echoed POST multipart[note=:n;file=a.txt:hello]
upload-blob          201 echoed POST hello
xhr-blob             201 echoed POST hello
xhr-form             201 echoed POST multipart[note=:n;file=b.txt:bytes]
xhr-sync-form        201 echoed POST multipart[note=:n]
xhr-sync-blob        error NetworkError
reserved-forged      refused 403
form-window          untrusted
form-frame           untrusted
form-new-window      untrusted
form-reserved        none
form-reserved-frame  opaque
app-objects          object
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
