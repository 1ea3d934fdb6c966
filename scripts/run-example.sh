#!/usr/bin/env bash
# Installs what is missing, builds duvo3 and runs a sample application.
# Until the application browser exists this runs the smoke program of the foundation.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DUVO3_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
exec "$build/source/lib/base/duvo3-smoke" "$@"
