#!/usr/bin/env bash
# The sample application's page checks dapp in a real web process (through the probe
# extension) under the test display: every check of the page and of its frame passes, and the
# calls that tell the browser process send their messages.
# Usage: probe_test.sh PROBE_HOST EXTENSION_FOLDER APP_SOURCE
set -uo pipefail
host="$1"
extensions="$2"
source_app="$3"
. "$(dirname "$0")/../support/e2e_common.sh"
e2e_require_display
e2e_make_scratch
export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
app="$tmp/app"
cp -r "$source_app" "$app"
mkdir -p "$app/data"
report="$tmp/report.txt"
: > "$report"

timeout 180 "$host" "$extensions" "$app" "$report" 2> "$tmp/err.txt"
rc=$?

failures=0
grep -v '^console: ok \|^console: frame: ok ' "$report"
[ "$rc" -eq 0 ] || fail "the probe host ended with $rc"
grep -q '^context: main frame$' "$report" || fail "the page got no context"
grep -q '^context: sub-frame$' "$report" || fail "the frame got no context of its own"
closing="$(grep -o 'DAPP-CHECKS.*' "$report" | tail -1)"
e2e_judge_closing "$closing" app
grep -q '^console: frame: ok getStr in another context$' "$report" || fail "the frame did not read the shared text"
for name in CreateWin CreateTray RemoveTray RemoveWin; do
  grep -q "^sent: $name \[\"app\",false," "$report" || fail "no $name message"
done
if grep -q '^sent: CreateWin .*createWin' "$report"; then fail "message names"; fi
if [ "$failures" -ne 0 ]; then echo "--- stderr"; tail -20 "$tmp/err.txt"; exit 1; fi
echo "all checks passed"
