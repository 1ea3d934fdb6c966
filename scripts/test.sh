#!/usr/bin/env bash
# Installs every package the tests need, builds every target and runs every test: the unit
# tests and the end-to-end tests, all under one virtual X display, then any extra bounded test
# steps (fuzzing) that the tree provides.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DUVO3_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh" test
jobs="$(nproc)"
status=0
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300 || status=1
for step in "$root"/scripts/test.d/*.sh; do
  [ -e "$step" ] || continue
  echo "== $(basename "$step")"
  bash "$step" || status=1
done
exit $status
