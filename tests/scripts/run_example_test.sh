#!/usr/bin/env bash
# The run command (scripts/run-example.sh) as its user meets it. Without a display it says so
# on stderr and ends with 1 before installing or building anything. With one it runs a small
# application that ends itself at once, with and without a folder "served" (which gets the
# local web server and the --served= argument), and ends with duvo3's status, 0, leaving no
# web server behind.
# Usage: run_example_test.sh SOURCE_ROOT BUILD_FOLDER
set -uo pipefail
root="$1" build="$2"
. "$root/tests/e2e/support/e2e_common.sh"
e2e_require_display
e2e_require_tools setsid pgrep
e2e_make_scratch
failures=0
export GSETTINGS_BACKEND=memory HOME="$tmp/home" XDG_STATE_HOME="$tmp/state" XDG_DATA_HOME="$tmp/data"
mkdir -p "$HOME" "$XDG_STATE_HOME" "$XDG_DATA_HOME"
run_pid=""
# The run command runs in a process group of its own (setsid): a run that hangs is ended with
# everything it started, and nothing else.
e2e_cleanup_more() { [ -n "$run_pid" ] && kill -- "-$run_pid" 2>/dev/null; }

# run_command NAME SECONDS [VARIABLE=VALUE...]: runs the run command with the environment
# changed as given and the arguments in $run_args, its output in $tmp/NAME.out and .err, for at
# most SECONDS; sets run_status (124 when it had to be ended).
run_command() {
  local name="$1" seconds="$2"
  shift 2
  env "$@" setsid bash "$root/scripts/run-example.sh" "${run_args[@]}" \
    > "$tmp/$name.out" 2> "$tmp/$name.err" &
  run_pid=$!
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$run_pid" 2>/dev/null; then
    kill -- "-$run_pid" 2>/dev/null
    wait "$run_pid" 2>/dev/null
    run_status=124
  else
    wait "$run_pid"
    run_status=$?
  fi
  run_pid=""
}

# No display: one line on stderr and status 1 at once; the build folder it was given is never
# made.
run_args=()
run_command nodisplay 30 -u DISPLAY DUVO3_BUILD_DIR="$tmp/never-built"
[ "$run_status" = 1 ] || fail "without a display: status $run_status"
grep -qi 'display' "$tmp/nodisplay.err" || fail "without a display: stderr '$(cat "$tmp/nodisplay.err")'"
[ ! -s "$tmp/nodisplay.out" ] || fail "without a display it went on: $(head -3 "$tmp/nodisplay.out")"
[ ! -e "$tmp/never-built" ] || fail "without a display it configured or built"

# make_app FOLDER SERVED: an application in FOLDER whose hidden start page notes the --served=
# argument it was given (or "none") in ended.txt and ends the application; with SERVED "yes" it
# has a folder "served".
make_app() {
  mkdir -p "$1"
  printf '{"manifest_version": 1, "name": "ends", "id": "duvo3-test-run-example-%s-%s",
  "version": "1.0.0", "description": "Ends at once.", "index": "index.html", "logdir": "logs",
  "repeatrundisabled": true}\n' "$2" "$$" > "$1/manifest.json"
  cat > "$1/index.html" <<'HTML'
<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body><script>
var served = duvo.params.filter(function (arg) { return arg.indexOf('--served=') === 0; });
duvo.writeFile(dapp.path + 'ended.txt', served.length ? served[0].substring(9) : 'none', '1');
dapp.close();
</script></body></html>
HTML
  if [ "$2" = yes ]; then mkdir -p "$1/served" && echo served > "$1/served/index.txt"; fi
}

# served? | what the application notes: the local server's address, or none
cases=(
  "yes|^http://127\.0\.0\.1:[0-9]+/$"
  "no|^none$"
)
for row in "${cases[@]}"; do
  IFS='|' read -r served noted <<< "$row"
  app="$tmp/app-$served"
  make_app "$app" "$served"
  run_args=("--app=$app")
  run_command "run-$served" 120 DUVO3_BUILD_DIR="$build"
  [ "$run_status" = 0 ] ||
    fail "served=$served: the run command ended with $run_status after duvo3 ended the application"
  [[ "$(cat "$app/ended.txt" 2>/dev/null)" =~ $noted ]] ||
    fail "served=$served: the application noted '$(cat "$app/ended.txt" 2>/dev/null)'"
  left="$(pgrep -f -- "--directory $app/served" || true)"
  if [ -n "$left" ]; then
    fail "served=$served: the example's web server is still running"
    kill $left 2>/dev/null
  fi
done

if [ "$failures" -eq 0 ]; then echo "run command checked"; exit 0; fi
for f in "$tmp"/run-*.err "$tmp"/nodisplay.err; do echo "--- $f"; tail -5 "$f"; done
exit 1
