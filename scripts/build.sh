#!/usr/bin/env bash
# Installs what is missing and builds duvo3 into ./build (or $DUVO3_BUILD_DIR).
#   run (the default): the packages for running (install-deps.sh run) and only the programs
#     (the target "programs": duvo3, its web extension, the office helper, launcher).
#   test: every package (install-deps.sh test) and every target, tests included.
# The build folder is configured when it has never been, when a CMakeLists.txt or a .cmake file
# is newer than its last configuration, or for the tests; otherwise a start with nothing changed
# costs one look at the packages and ninja's check.
# Usage: build.sh [run|test]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DUVO3_BUILD_DIR:-$root/build}"
what="${1:-run}"
case "$what" in
  run | test) ;;
  *) echo "usage: build.sh [run|test]" >&2; exit 2 ;;
esac
# The test command's steps are named as they start, for a run that takes many minutes; the run
# command stays quiet.
step() {
  if [ "$what" = test ]; then echo "== $*"; fi
}
step "package check: scripts/install-deps.sh $what"
bash "$root/scripts/install-deps.sh" "$what"

configured="$build/.configured"
options=()
if [ "$what" = test ]; then
  options+=(-DDUVO3_TESTS=ON)
elif [ ! -f "$build/CMakeCache.txt" ]; then
  # A new build folder for running has no tests; one that the test command configured keeps them.
  options+=(-DDUVO3_TESTS=OFF)
fi
if [ "$what" = test ] || [ ! -f "$build/build.ninja" ] || [ ! -f "$configured" ] ||
   [ -n "$(find "$root" \( -path "$root/.git" -o -path "$root/build*" -o -path "$build" \) -prune -o \
             \( -name CMakeLists.txt -o -name '*.cmake' \) -newer "$configured" -print -quit)" ]; then
  step "configure: $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  touch "$configured"
fi

if [ "$what" = test ]; then
  step "build: every target, tests and benchmarks included, $(nproc) jobs"
  cmake --build "$build" --parallel "$(nproc)"
else
  cmake --build "$build" --parallel "$(nproc)" --target programs
fi
