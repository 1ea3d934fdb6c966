#!/usr/bin/env bash
# Prints that must not happen or that fail, end to end: a window's page of the sample
# application asks for prints with settings no paper can have, into a path holding NUL and into
# a FIFO, and queues prints the engine fails, then one that works (its page checks the
# answers and waits for that file). The script checks that the FIFO is still a FIFO, that none
# of the refused or failed prints left a file (nor one at the text before the NUL), that what a
# print of an ended process left in the folder went and what a running one writes stayed, that
# the host runs on and that nothing released an object twice.
# Usage: print_refusals_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS
set -uo pipefail
duvo3_built="$1" library="$2" source_app="$3" checks_js="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_require_tools pdfinfo
e2e_make_scratch
failures=0

prints="$tmp/prints"
mkdir -p "$prints" && mkfifo "$prints/fifo.pdf" || { echo "FAIL: no FIFO made"; exit 1; }
# Left beside the target by a print whose process ended (a crash), and by one that runs (this
# script stands for it).
ended="$(sh -c 'echo $$')"
printf 'stale' > "$prints/.duvo3-$ended-0123456789ab"
printf 'running' > "$prints/.duvo3-$$-0123456789ab"
staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_js" "$staged/"
export DUVO3_E2E_PRINTS="$prints"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/printrefusals.log"

judge_parts 240 app printer
[ -p "$prints/fifo.pdf" ] || fail "the FIFO is no longer a FIFO"
pdfinfo "$prints/control.pdf" > /dev/null 2>&1 || fail "the control print is no PDF"
left="$(cd "$prints" && ls -A | grep -v -x -e fifo.pdf -e control.pdf -e ".duvo3-$$-0123456789ab")"
[ -z "$left" ] || fail "left in the folder: $(echo $left)"
[ -e "$prints/.duvo3-$$-0123456789ab" ] || fail "the file of a running print was removed"
[ ! -e "$prints/cut" ] || fail "the text before the NUL was printed into"
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if grep -q 'g_object_unref: assertion' "$tmp/err.txt" "$tmp/out.txt" "$prog/duvo3.log" 2>/dev/null; then
  fail "an object was released twice: $(grep -h 'g_object_unref' "$tmp/err.txt" | head -3)"
fi
grep -q 'is no regular file; nothing printed' "$prog/duvo3.log" 2>/dev/null ||
  fail "the host log does not say the FIFO was not printed into"

show_checks
if [ "$failures" -eq 0 ]; then echo "all print refusal checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
echo "--- host log"; tail -20 "$prog/duvo3.log" 2>/dev/null
exit 1
