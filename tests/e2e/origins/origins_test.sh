#!/usr/bin/env bash
# An encrypted application tried as an attacker would: sandboxed documents (by attribute, and
# by a "Content-Security-Policy: sandbox" header from a local server) get no host objects; an
# untrusted page of the same host on another port cannot reach a trusted page's dapp through
# document.domain; untrusted pages, framed or navigated to, cannot include the application's
# code, nor can any page by another host in the address. The pages report to a local server.
# Usage: origins_test.sh DRIVER ENCRYPT_TOOL APP_SOURCE REMOTE_SOURCE SERVER_SCRIPT
set -uo pipefail
driver="$1"
encrypt="$2"
source_app="$3"
remote="$4"
server_script="$5"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/host_run.sh"
. "$(dirname "$0")/../processapp/report_pages.sh"
e2e_require_display
e2e_make_scratch
start_report_server "$server_script" "$remote"

app="$tmp/app"
cp -r "$source_app" "$app"
app_id="duvo3-e2e-origins-$$"
export DUVO3_CIPHER_KEY="e2e-origins-key-$$"
# Every file, the manifest included, is stored encrypted as an installed package stores it.
for file in "$app"/*; do
  sed -i -e "s/@APP_ID@/$app_id/g" -e "s/@PORT_A@/$port_a/g" -e "s/@PORT_B@/$port_b/g" "$file"
  "$encrypt" "$file" "$file.enc" && mv "$file.enc" "$file" || { echo "FAIL: encrypt $file"; exit 1; }
done
grep -q manifest_version "$app/manifest.json" && { echo "FAIL: manifest not encrypted"; exit 1; }
export DUVO3_E2E_REPORT="$tmp/host.txt"
: > "$DUVO3_E2E_REPORT"

run_host_until_done "$driver" "--app=$app"
end_host

echo "--- pages"; cat "$pages"
failures=0
expect() {
  local line="$1" why="$2"
  grep -qxF "$line" "$pages" || fail "$why (no line \"$line\")"
}
refused="own=error,no-referrer=error,other-host=error,secret=none"
expect "app-secret:decrypted" "the application's own page runs its decrypted code"
expect "app-other-host:error" "another host in the address is refused to the application itself"
expect "sandbox-attribute:undefined:null" "a frame sandboxed by its attribute has no dapp"
expect "sandbox-header:undefined:null" "a page sandboxed by a CSP header has no dapp"
expect "domain-trusted:object:127.0.0.1" "a trusted page keeps dapp and reads document.domain"
expect "domain-untrusted:blocked" "an untrusted same-host page cannot reach dapp via document.domain"
expect "include-frame:undefined:$refused" "an untrusted frame cannot include the application's code"
expect "include-main:undefined:$refused" "an untrusted page navigated to cannot include the application's code"
expect "done" "the pages finished"
if [ "$failures" -ne 0 ]; then echo "--- stderr"; tail -30 "$tmp/err.txt"; exit 1; fi
echo "all checks passed"
