#!/usr/bin/env bash
# Installs what running needs, builds the programs and runs a sample application; exits with
# duvo3's status. Needs an X display (GDK_BACKEND is x11): without DISPLAY it says so and ends
# before installing or building anything. The application given by --app= defaults to
# examples/hello. An application with a folder "served" (examples/tour) gets a local web server
# for it while it runs (scripts/example-server.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DUVO3_BUILD_DIR:-$root/build}"
if [ -z "${DISPLAY:-}" ]; then
  echo "run-example.sh: an X display is needed: DISPLAY is not set (run it in a desktop session, or under xvfb-run)" >&2
  exit 1
fi
bash "$root/scripts/build.sh" run
if [ $# -eq 0 ]; then set -- "--app=$root/examples/hello"; fi
app=""
for arg in "$@"; do
  case "$arg" in --app=*) app="${arg#--app=}" ;; esac
done
. "$root/scripts/example-server.sh"
start_example_server "$app" || { echo "the example's web server did not start" >&2; exit 1; }
if [ -z "$served_pid" ]; then exec "$build/bin/duvo3" "$@"; fi
trap stop_example_server EXIT
status=0
"$build/bin/duvo3" "$@" "$served_argument" || status=$?
exit $status
