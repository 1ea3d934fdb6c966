#!/usr/bin/env bash
# Runs the host on the sample application, plain (developer mode) or encrypted (an installed
# package with a white list), and reads what its page reports about itself; then checks that
# the process ended by closing its application browser and left no web process behind.
# Usage: engine_test.sh DRIVER ENCRYPT_TOOL APP_SOURCE plain|encrypted
set -uo pipefail
driver="$1"
encrypt="$2"
source_app="$3"
mode="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/host_run.sh"
e2e_require_display
e2e_make_scratch

app_id="duvo3-e2e-engine-$mode-$$"
app="$tmp/work/app"
mkdir -p "$tmp/work"
cp -r "$source_app" "$app"
sed -i "s/@APP_ID@/$app_id/" "$app/manifest.json"
printf 'TOP SECRET\n' > "$tmp/work/secret.txt"
ln -s ../secret.txt "$app/link.txt"
whitelist="$app/dvowhitelist.txt"

export DUVO3_CIPHER_KEY="e2e-cipher-key-$$"
if [ "$mode" = encrypted ]; then
  head -c 16777216 /dev/zero > "$app/big.bin"
  # Everything but the white-listed images and one plain file is stored encrypted.
  while IFS= read -r -d '' file; do
    case "$file" in
      "$app/images/"*|"$app/plain.txt"|"$whitelist") continue ;;
    esac
    "$encrypt" "$file" "$file.enc" && mv "$file.enc" "$file" || { echo "encrypt failed: $file"; exit 1; }
  done < <(find "$app" -type f -print0)
  "$encrypt" "$whitelist" "$app/dvowhitelist" || exit 1
  if grep -q manifest_version "$app/manifest.json"; then echo "manifest not encrypted"; exit 1; fi
fi
rm -f "$whitelist"

export DUVO3_E2E_REPORT="$tmp/report.txt"
: > "$DUVO3_E2E_REPORT"
# In plain mode the page's close waits for the second start's command line (see below).
if [ "$mode" = plain ]; then
  DUVO3_E2E_AWAIT_SECOND_START=1 start_host "$driver" "--app=$app"
else
  start_host "$driver" "--app=$app"
fi
first_pid=$host_pid

second_start=""
if [ "$mode" = plain ]; then
  # A second start of the same application hands its command line to the hidden main window
  # of the first and ends.
  for _ in $(seq 1200); do
    grep -qx 'host: load end' "$DUVO3_E2E_REPORT" && break
    kill -0 "$first_pid" 2>/dev/null || break
    sleep 0.1
  done
  timeout 120 "$driver" "--app=$app" --second-start > /dev/null 2>&1
  second_start=$?
  host_pid=$first_pid
fi

await_host 180
failures=0
cat "$DUVO3_E2E_REPORT"
[ "$host_rc" -eq 0 ] || fail "exit code $host_rc"
grep -q '^FAIL' "$DUVO3_E2E_REPORT" && failures=$((failures + 1))
grep -qx 'DONE ok' "$DUVO3_E2E_REPORT" || fail "the page did not finish its checks"
[ "$(grep -cx 'host: load end' "$DUVO3_E2E_REPORT")" -eq 1 ] || fail "not exactly one load end"
grep -qx 'host: exit 0' "$DUVO3_E2E_REPORT" || fail "the engine did not return"
if [ "$mode" = plain ]; then
  [ "$second_start" = 0 ] || fail "second start ended with $second_start"
  grep -q '^copydata: 1 \[.*--second-start' "$DUVO3_E2E_REPORT" || fail "the second start's command line did not arrive"
fi
[ -n "$host_children" ] || fail "no engine process was seen"
left="$(children_left)"
[ -z "$left" ] || fail "left behind: $left"
if [ "$failures" -ne 0 ]; then
  echo "--- stderr"; tail -30 "$tmp/err.txt"
  exit 1
fi
echo "all checks passed"
