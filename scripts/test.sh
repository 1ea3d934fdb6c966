#!/usr/bin/env bash
# Installs every package the tests need, builds every target and runs every test: the unit
# tests and the end-to-end tests, all under one virtual X display, then any extra bounded test
# steps (fuzzing) that the tree provides. Each step is named ("== ...") as it starts, ctest
# names each test as it starts and ends, and the last line gives the totals of the whole run,
# "tests: P passed, F failed" (the fuzzers counted among them); the status is 1 when anything
# failed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DUVO3_BUILD_DIR:-$root/build}"
. "$root/scripts/test-totals.sh"
bash "$root/scripts/build.sh" test
jobs="$(nproc)"
status=0
output="$(mktemp)"
trap 'rm -f "$output"' EXIT

echo "== unit and end-to-end tests: ctest in $build, $jobs at a time, under Xvfb"
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300 2>&1 | tee "$output" || status=1
totals_add_ctest "$output"
for step in "$root"/scripts/test.d/*.sh; do
  [ -e "$step" ] || continue
  echo "== $(basename "$step" .sh): scripts/test.d/$(basename "$step")"
  step_status=0
  bash "$step" 2>&1 | tee "$output" || step_status=$?
  totals_add_step "$output" "$step_status"
  [ "$step_status" -eq 0 ] || status=1
done
[ "$totals_failed" -eq 0 ] || status=1
totals_line
exit $status
