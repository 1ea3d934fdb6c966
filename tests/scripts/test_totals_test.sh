#!/usr/bin/env bash
# The totals line of the test command (scripts/test-totals.sh), worked out as scripts/test.sh
# does it, under "set -euo pipefail": each row gives ctest's output and the output and status
# of one further step, and the last line the run must end with. Ends with 1 on any row it gets
# wrong.
# Usage: test_totals_test.sh SOURCE_ROOT
set -uo pipefail
root="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

# ctest's output | the step's output | the step's status | the line the run ends with
# ("\n" stands for a line break)
rows=(
  "100% tests passed, 0 tests failed out of 12|fuzzers: 5 passed, 0 failed|0|tests: 17 passed, 0 failed"
  "75% tests passed, 1 tests failed out of 4|fuzzers: 4 passed, 1 failed|1|tests: 7 passed, 2 failed"
  # ctest's own lines and a test's output that looks like a summary, before the real one.
  "    Start 1: a\n1/2 Test #1: a ...   Passed\n0% tests passed, 3 tests failed out of 3\n50% tests passed, 1 tests failed out of 2|fuzzers: 1 passed, 0 failed|0|tests: 2 passed, 1 failed"
  # No summary: ctest found no test, or ended before it got to one.
  "No tests were found!!!|fuzzers: 2 passed, 0 failed|0|tests: 2 passed, 1 failed"
  "|fuzzers: 0 passed, 0 failed|0|tests: 0 passed, 1 failed"
  # A step without counts counts once, by its status.
  "100% tests passed, 0 tests failed out of 3|fuzz: FAILED: clang is not installed|1|tests: 3 passed, 1 failed"
  "100% tests passed, 0 tests failed out of 3|all went well|0|tests: 4 passed, 0 failed"
  # A step that failed after counting no failure still failed; its last counts count.
  "100% tests passed, 0 tests failed out of 3|fuzzers: 2 passed, 0 failed\nSegmentation fault|139|tests: 5 passed, 1 failed"
  "100% tests passed, 0 tests failed out of 3|fuzzers: 1 passed, 1 failed\nfuzzers: 2 passed, 0 failed|0|tests: 5 passed, 0 failed"
  # Only a line of the counts alone counts.
  "100% tests passed, 0 tests failed out of 3|fuzzers: 2 passed, 0 failed (of 2)|0|tests: 4 passed, 0 failed"
)

for row in "${rows[@]}"; do
  IFS='|' read -r ctest_output step_output step_status expected <<<"$row"
  printf '%b\n' "$ctest_output" > "$tmp/ctest.out"
  printf '%b\n' "$step_output" > "$tmp/step.out"
  got="$(bash -c 'set -euo pipefail
    . "$1/scripts/test-totals.sh"
    totals_add_ctest "$2/ctest.out" >/dev/null
    totals_add_step "$2/step.out" "$3"
    totals_line' totals "$root" "$tmp" "$step_status" 2>&1)"
  if [ "$got" != "$expected" ]; then
    echo "FAIL: ctest '$ctest_output', step '$step_output' ($step_status): '$got', not '$expected'"
    failures=$((failures + 1))
  fi
done

# The form the CI reader takes: "N passed, N failed" alone on a line after one word and a colon.
if ! bash -c '. "$1/scripts/test-totals.sh"; totals_line' totals "$root" |
    grep -qE '^[a-z]+: [0-9]+ passed, [0-9]+ failed$'; then
  echo "FAIL: the totals line is not in the form the CI reader takes"
  failures=$((failures + 1))
fi

# The test command ends with that line: it is the last thing scripts/test.sh prints.
last="$(grep -vE '^\s*(#|$)' "$root/scripts/test.sh" | tail -n 2 | head -n 1)"
[ "$last" = "totals_line" ] || { echo "FAIL: scripts/test.sh ends with '$last'"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "every row gives its totals"
exit $((failures > 0))
