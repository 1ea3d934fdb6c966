#!/usr/bin/env bash
# Printed headers and footers end to end: a window's page of the sample application prints
# itself four times into PDF files with header and footer templates and tells the log which of
# the application's semaphores stood in /dev/shm before. The script checks each file's header
# and footer, then that the semaphores are the same once the files are printed: the offscreen
# views that render the templates open none of the application's shared state.
# Usage: print_templates_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS
set -uo pipefail
duvo3_built="$1" library="$2" source_app="$3" checks_js="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_require_tools python3 pdftotext
e2e_make_scratch
failures=0

prefix="sem.$(e2e_object_prefix duvo3-e2e-print-templates)-"
staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_js" "$staged/"
printf 'var SEMAPHORE_PREFIX = "%s";\n' "$prefix" > "$staged/names.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/printcheck.log"

judge_parts 90 app printer
before="$(grep -o 'SEMAPHORES-BEFORE .*' "$log" 2>/dev/null | tail -1 | cut -d' ' -f2- | tr ' ' '\n' | sort)"
[ -n "$before" ] || fail "the page told no semaphores"

# Each file, once printed, reads its own header and footer.
for n in 1 2 3 4; do
  text=""
  for _ in $(seq 1200); do
    text="$(pdftotext "$app/p$n.pdf" - 2>/dev/null | tr -s ' \n\f' ' ')"
    [[ "$text" == *HeadMark$n*FootMark$n* ]] && break
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  [[ "$text" == *HeadMark$n*printed\ marker*FootMark$n* ]] || fail "p$n.pdf reads '$text'"
done

after="$(cd /dev/shm && ls -1d "$prefix"* 2>/dev/null | sort)"
[ "$after" = "$before" ] ||
  fail "the application's semaphores were: $(echo $before); after the prints: $(echo $after)"

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all print template checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
