#!/usr/bin/env bash
# Installs what is missing, builds duvo3 and runs a sample application.
# Needs an X display (GDK_BACKEND is x11); the application given by --app= defaults to
# examples/hello.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DUVO3_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
if [ $# -eq 0 ]; then set -- "--app=$root/examples/hello"; fi
exec "$build/bin/duvo3" "$@"
