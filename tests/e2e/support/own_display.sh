#!/usr/bin/env bash
# Runs a command on an X display of its own: a new Xvfb that picks a free display number
# itself (-displayfd), so tests that start at the same moment never race for one number as
# "xvfb-run -a" does.
# Usage: own_display.sh COMMAND...
set -uo pipefail
fifo="$(mktemp -u /tmp/duvo3-display.XXXXXX)"
mkfifo -m 600 "$fifo" || exit 1
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3> "$fifo" 2> /dev/null &
xvfb_pid=$!
number=""
read -r -t 20 number < "$fifo"
rm -f "$fifo"
if [ -z "$number" ]; then
  echo "FAIL: no display of its own could be started"
  kill "$xvfb_pid" 2>/dev/null
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $status
