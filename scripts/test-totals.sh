# The counts of a test run, for scripts/test.sh, sourced: ctest's results and those of each
# further test step add up, and the run's last line gives them all. A source that ends without
# telling its counts counts as one failure, so that no broken step is read as passed.
totals_passed=0
totals_failed=0

# totals_add_ctest LOG: adds the counts of ctest's summary ("N% tests passed, F tests failed out
# of T") in LOG, ctest's output. Without one (ctest found no tests, or ended before its summary)
# it adds one failure and says so.
totals_add_ctest() {
  local summary failed total
  # Sourced by a script under "set -euo pipefail": a grep that finds nothing must not end it.
  summary="$(grep -E '^[0-9]+% tests? passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1 || true)"
  if [ -z "$summary" ]; then
    echo "ctest gave no summary of its tests"
    totals_failed=$((totals_failed + 1))
    return
  fi
  failed="$(sed -E 's/^[0-9]+% tests? passed, ([0-9]+) tests? failed out of [0-9]+.*/\1/' <<< "$summary")"
  total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<< "$summary")"
  totals_passed=$((totals_passed + total - failed))
  totals_failed=$((totals_failed + failed))
}

# totals_add_step LOG STATUS: adds the counts a test step gave on its last line of the form
# "NAME: P passed, F failed" in LOG, its output; a step that gave none counts as one test,
# passed when its STATUS is 0, failed otherwise. A step that ended with a failure yet counted
# none failed adds one failure.
totals_add_step() {
  local counts passed failed
  counts="$(grep -E '^[A-Za-z_-]+: [0-9]+ passed, [0-9]+ failed$' "$1" | tail -n 1 || true)"
  if [ -z "$counts" ]; then
    if [ "$2" -eq 0 ]; then totals_passed=$((totals_passed + 1)); else totals_failed=$((totals_failed + 1)); fi
    return
  fi
  passed="$(sed -E 's/^[^:]+: ([0-9]+) passed.*/\1/' <<< "$counts")"
  failed="$(sed -E 's/.* ([0-9]+) failed$/\1/' <<< "$counts")"
  if [ "$2" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
  totals_passed=$((totals_passed + passed))
  totals_failed=$((totals_failed + failed))
}

# The run's last line.
totals_line() {
  echo "tests: $totals_passed passed, $totals_failed failed"
}
