#!/usr/bin/env bash
# IE pages inside windows end to end: the sample application opens windows (blue pages) whose
# pages place red IE pages through dwin.createIEPage and drive them through dwin and the IE
# pages' objects, and report each check to the console, which the application log keeps. The
# script reads where the IE pages stand on the screen (placed, after their window grew, after
# one was hidden and one removed) and what the remote IE page told the web server about
# window.external.
# Usage: iepages_test.sh DUVO3 LIBRARY_FOLDER PIXEL_PROBE APP_SOURCE CHECKS_SCRIPT
set -uo pipefail
duvo3_built="$1"
library="$2"
pixel_probe="$3"
source_app="$4"
checks_script="$5"
here="$(dirname "$0")"
. "$here/../support/e2e_common.sh"
. "$here/../windows/x11_windows.sh"
. "$here/../support/page_checks.sh"
e2e_require_display
e2e_require_tools xdotool xwininfo openssl
e2e_make_scratch
failures=0

e2e_start_event_servers "$here/../support/serve.py"
staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_script" "$staged/"
printf 'var SERVER = "http://127.0.0.1:%s";\n' "$http_port" > "$staged/config.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/iepagecheck.log"

await_application_page

# The parts run side by side; every pixel the script reads is the state a part ends in.
PARTS=(place anchors table external remote removal)
judge_parts 180 "${PARTS[@]}"

# expect_pixels LABEL PART ROWS: expect_window_pixels on the part's window (titled "iepage
# PART", without a border of its own); the rows' colours are red or blue.
expect_pixels() { expect_window_pixels "$1" "$2" "iepage $2" 0 "$3"; }

# The IE page at left 10, top 20 (50 x 40) over its window's page.
expect_pixels "the placed IE page" place "10 20 red
59 59 red
9 20 blue
10 19 blue
60 59 blue
59 60 blue"

# Anchored IE pages after their window grew by 100 x 50.
expect_pixels "anchored IE pages" anchors "$ANCHORED_EDGES"

# Listed IE pages: a shown, b hidden, c removed.
expect_pixels "hidden and removed IE pages" removal "12 12 red
102 12 blue
192 12 blue"

# The remote IE page (a site the manifest does not list) got neither window.external nor any
# of the host's objects; its probe reports once loaded.
probe=""
for _ in $(seq 600); do
  probe="$(grep -o 'http /probe-report?.*' "$tmp/hits" 2>/dev/null | head -1)"
  [ -n "$probe" ] && break
  sleep 0.1
done
case "$probe" in
  "") fail "the remote IE page reported nothing" ;;
  "http /probe-report?external=none&objects=undefined,undefined,undefined,undefined") ;;
  *) fail "the remote IE page saw: $probe" ;;
esac

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all IE page checks passed"; exit 0; fi
exit 1
