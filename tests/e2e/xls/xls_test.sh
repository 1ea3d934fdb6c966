#!/usr/bin/env bash
# Workbooks end to end: the sample application's page works workbooks in the application's
# folder through the xls object and duvo.exportToXls, and checks them itself (its report goes
# to the application log). The script then reads the exported file with another spreadsheet
# reader, and counts the offices left: only the workbook the page left open may run while the
# host runs, and none once the host has ended.
# Usage: xls_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS
set -uo pipefail
duvo3_built="$1" library="$2" source_app="$3" checks_js="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_make_scratch
failures=0
export GSETTINGS_BACKEND=memory
mkdir -p "$tmp/home" "$tmp/state"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state"

# The offices our helpers start run with profiles named after the helper. Only this run's are
# counted: they inherit the mark below in their environment, while the offices of other runs on
# the machine carry another mark or none.
export DUVO3_OFFICE_TEST_RUN="$tmp"
ours() {
  local pid count=0
  for pid in $(pgrep "$@"); do
    tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null |
      grep -qxF "DUVO3_OFFICE_TEST_RUN=$tmp" && count=$((count + 1))
  done
  echo "$count"
}
offices() { ours -f -- "UserInstallation=file:///tmp/duvo3-office-"; }
helpers() { ours -x duvo3-office; }

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_js" "$staged/"
printf 'var PLACES = {dir: "%s"};\n' "$tmp/app" > "$staged/places.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/xls.log"
# Each workbook starts an office, which takes seconds.
for _ in $(seq 2); do
  e2e_await_report "$log" 'DWIN-DONE xls '
  [ -n "$report" ] && break
  kill -0 "$host_pid" 2>/dev/null || break
done
judge_report xls

head -c 4 "$app/export.xls" 2>/dev/null | od -An -tx1 | grep -q "d0 cf 11 e0" ||
  fail "export.xls is not a 97-2003 workbook"
cells="$(/usr/bin/python3 -c '
import sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print([[sheet.cell_value(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)])
' "$app/export.xls" 2>&1)"
[ "$cells" = "[[1.0, 2.0], [3.0, 4.0]]" ] || fail "export.xls holds $cells"
[ -e "$app/refused.xls" ] && fail "the refused export saved a file"

# The dropped workbook and both exports ended their offices; the one left open still runs.
[ "$(helpers)" -eq 1 ] || fail "$(helpers) office helpers run beside the open workbook's"
[ "$(offices)" -eq 1 ] || fail "$(offices) offices run beside the open workbook's"

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
kill "$host_pid" 2>/dev/null
wait "$host_pid" 2>/dev/null
host_pid=""
# The host's end closes the web process's end of the helper's socket; the helper then closes
# the workbook and ends its office, which takes a moment.
for _ in $(seq 200); do
  [ "$(offices)" -eq 0 ] && [ "$(helpers)" -eq 0 ] && break
  sleep 0.1
done
[ "$(offices)" -eq 0 ] || fail "an office still runs after the host ended"
[ "$(helpers)" -eq 0 ] || fail "an office helper still runs after the host ended"

if [ "$failures" -eq 0 ]; then echo "all xls checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
