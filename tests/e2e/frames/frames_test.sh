#!/usr/bin/env bash
# Code run by frame name and identifier end to end: a window of the sample application holds a
# frame of its own origin and one of a loopback web server; its page runs code in each frame
# of its own browser, and the application page runs code in them through the browser process.
# Each frame that runs the code posts its name to the window's page, which checks and reports
# to the console (the application log keeps it).
# The application page also checks the window's OnLoadEnd for the window and for each frame,
# and, for the window, a page of it and the application browser, OnLoadError for a frame whose
# address refuses the connection and OnBeforeBrowse for frames' navigations and their own.
# Usage: frames_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_SCRIPT SERVER EVENTS_SCRIPT
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
checks_script="$4"
server="$5"
events_script="$6"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_require_tools openssl python3
e2e_make_scratch
failures=0

e2e_start_event_servers "$server"
staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_script" "$events_script" "$staged/"
# A port that was free a moment ago serves nothing: a frame's load from it is refused.
closed_port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
printf 'var HTTP_PORT = %s;\nvar REFUSED = "http://127.0.0.1:%s";\n' "$http_port" "$closed_port" > "$staged/port.js"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/framecheck.log"

judge_parts 90 framed app
show_checks
if [ "$failures" -eq 0 ]; then echo "all frame checks passed"; exit 0; fi
tail -20 "$tmp/err.txt"
exit 1
