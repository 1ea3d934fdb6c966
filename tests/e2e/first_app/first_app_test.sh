#!/usr/bin/env bash
# The README's first application end to end, from the README's own text: each file it shows
# after a "<!-- first-app: NAME -->" line is written to a fresh application folder, which then
# runs. The window's page logs its visit count; a reload (the user presses Enter on the
# focused Reload button) must find the database again through getDB and count on; the file it
# wrote must hold the last visit's time; the window's close request must end the application.
# Usage: first_app_test.sh DUVO3 LIBRARY_FOLDER README CLOSE_REQUEST
set -uo pipefail
duvo3_built="$1" library="$2" readme="$3" close_request="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../windows/x11_windows.sh"
. "$(dirname "$0")/../examples/checked.sh"
e2e_require_tools xdotool
start_example_scratch

source_app="$tmp/source"
mkdir -p "$source_app"
awk -v out="$source_app" '
  /^<!-- first-app: [^ ]+ -->$/ { name = $3; next }
  name != "" && !inside && /^```/ { inside = 1; file = out "/" name; printf "" > file; next }
  inside && /^```$/ { inside = 0; close(file); name = ""; next }
  inside { print >> file }
' "$readme"
for file in manifest.json index.html notes.html; do
  [ -s "$source_app/$file" ] || { echo "FAIL: the README shows no $file of the first application"; exit 1; }
done

e2e_start_copied_app "$duvo3_built" "$library" "$source_app"
log="$app/logs/notes.log"

# The first load: one visit, no earlier one.
e2e_await_report "$log" 'visits: '
[ "$report" = "visits: 1, last: none" ] || fail "the first load logged '$report'"

# A reload through the page's own button. The key may come before the button has the focus:
# it is given again (a few times at most) until the second visit is logged.
id="$(first_output 600 window_id Notes)"
[ -n "$id" ] || fail "no window titled Notes"
if [ -n "$id" ]; then
  for _ in $(seq 20); do
    xdotool mousemove --window "$id" 5 5 windowfocus "$id" key Return 2>/dev/null
    for _ in $(seq 30); do
      grep -q 'visits: 2' "$log" 2>/dev/null && break 2
      sleep 0.1
    done
  done
fi
second="$(grep -o 'visits: 2, .*' "$log" 2>/dev/null | head -1)"
[[ $second =~ ^visits:\ 2,\ last:\ .+ ]] && [ "$second" != "visits: 2, last: none" ] ||
  fail "after a reload the page logged '$second' (log: $(grep -o 'visits: .*\|[A-Za-z]*Error.*\|.*already exists.*' "$log" 2>/dev/null | tr '\n' '|'))"

# What the visits left in the application's folder.
[ -s "$app/notes.db" ] || fail "no database notes.db in the application's folder"
[ -s "$app/last-visit.txt" ] || fail "no last-visit.txt in the application's folder"

# Closing the window ends the application.
"$close_request" Duvo3Win Notes || fail "no window Notes to close"
await_host_end 60
[ "$host_rc" = 0 ] || fail "the application did not end with its window: status $host_rc"

if [ "$failures" -eq 0 ]; then echo "the README's first application runs"; exit 0; fi
echo "--- log"; tail -20 "$log" 2>/dev/null
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
