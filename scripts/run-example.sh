#!/usr/bin/env bash
# Installs what is missing, builds duvo3 and runs a sample application.
# Needs an X display (GDK_BACKEND is x11); the application given by --app= defaults to
# examples/hello. An application with a folder "served" (examples/tour) gets a local web server
# for it while it runs (scripts/example-server.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DUVO3_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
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
