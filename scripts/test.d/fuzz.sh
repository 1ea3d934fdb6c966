#!/usr/bin/env bash
# Runs each libFuzzer target for a short, bounded time (DUVO3_FUZZ_SECONDS, 20 by default).
# Builds them with clang into their own folder (build-fuzz, or $DUVO3_FUZZ_BUILD_DIR), with the
# libraries instrumented too. Fails when clang is not installed (scripts/install-deps.sh test
# brings it), when no fuzzer was built, and on any crash.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${DUVO3_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${DUVO3_FUZZ_SECONDS:-20}"
# A fixed seed by default, so that a run of the test command explores the same inputs each time
# and its verdict is repeatable; DUVO3_FUZZ_SEED=0 lets libFuzzer pick one.
seed="${DUVO3_FUZZ_SEED:-1}"

if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: FAILED: clang is not installed (scripts/install-deps.sh test installs it)"
  exit 1
fi

echo "fuzz: building the fuzzers with clang in $build"
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DDUVO3_FUZZ=ON -DDUVO3_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target duvo3_fuzzers
fuzzers=()
for program in "$build"/tests/fuzz/duvo3_*_fuzzer; do
  [ -x "$program" ] && fuzzers+=("$(basename "$program")")
done
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "fuzz: FAILED: no fuzzer was built in $build/tests/fuzz"
  exit 1
fi

status=0
passed=0
failed=0
for fuzzer in "${fuzzers[@]}"; do
  work="$(mktemp -d)"
  echo "fuzz: $fuzzer for ${seconds}s"
  # A fresh corpus folder each run, so nothing is written into the tree (the tree's seeds for
  # the fuzzer, tests/fuzz/seeds/NAME, are only read); crash inputs land in the build folder.
  seeds="$root/tests/fuzz/seeds/${fuzzer#duvo3_}"
  seeds="${seeds%_fuzzer}"
  [ -d "$seeds" ] || seeds=""
  if ! "$build/tests/fuzz/$fuzzer" "$work" ${seeds:+"$seeds"} -max_total_time="$seconds" -seed="$seed" -timeout=10 \
      -rss_limit_mb=2048 -max_len=4096 -print_final_stats=0 \
      -artifact_prefix="$build/$fuzzer-" 2>"$work/log"; then
    tail -n 40 "$work/log"
    echo "fuzz: $fuzzer FAILED (crash input saved under $build/$fuzzer-*)"
    status=1
    failed=$((failed + 1))
  else
    grep -E "^Done|#[0-9]+.*DONE" "$work/log" | tail -n 1 || true
    passed=$((passed + 1))
  fi
  rm -rf "$work"
done
# The step's counts, which the test command adds to its totals.
echo "fuzzers: $passed passed, $failed failed"
exit $status
