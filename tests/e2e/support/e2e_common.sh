# The start that the end-to-end scripts share (sourced).
#
# e2e_require_display: fails the script when there is no X display (the test command always
#   provides one, so a missing display is a broken run, never a reason to pass).
# e2e_make_scratch: makes the scratch folder $tmp and arranges that, when the script ends, the
#   host and the web server it started ($host_pid, $server_pid; set them back to empty once
#   they are reaped) are stopped and the folder removed. A script with other processes of its
#   own defines e2e_cleanup_more, which runs first.
# e2e_make_dotless_scratch NAME: as e2e_make_scratch, with a folder named NAME and a suffix
#   and holding no dot (mktemp's default names hold one), for tests that give download tasks
#   folders inside it: a download task takes a target path without any dot for a folder.
# e2e_start_transfer_server SERVER: starts the transfer tests' web server (tests/services/
#   support/transfer_server.py) for this script ($server_pid; the script holds its input, so
#   it ends with the script at the latest); $base is its address. Ends the script as failed
#   when it did not start.
# e2e_start_server PORT_FILE COMMAND...: starts a web server in the background ($server_pid)
#   and waits up to sixty seconds (a start on a busy machine) for it to write PORT_FILE; false
#   when it did not or the server ended first.
# e2e_start_event_servers SERVER: starts the event tests' web servers (tests/e2e/support/
#   serve.py) with a self-signed certificate made here ($tmp/cert.pem, key.pem); their requests
#   go to $tmp/hits, their ports to $http_port, $https_port and $other_https_port (HTTPS on
#   127.0.0.2). Ends the script as failed when
#   they did not start.
# e2e_make_certificate: a self-signed certificate and its key, $tmp/cert.pem and key.pem; ends
#   the script as failed when openssl made none.
# e2e_make_program FOLDER BUILT LIBRARY: a program folder holding a copy of the host BUILT as
#   "duvo3" and a "config.ini" that names LIBRARY as its library folder.
# e2e_await_report LOG MARKER: waits up to two minutes, while the host ($host_pid) runs, for
#   a line of the application log LOG holding MARKER; $report is the last such line from MARKER
#   on, "" when none came.
# e2e_copy_app APP_SOURCE FOLDER: a copy of the application APP_SOURCE as FOLDER without its
#   application log folder "logs": an application run from its source folder (the examples,
#   by the run command) leaves its log there, and a test reads only the lines of its own run.
# e2e_start_copied_app BUILT LIBRARY APP_SOURCE: a program folder $prog (as e2e_make_program), a
#   copy of APP_SOURCE as $app (e2e_copy_app), and the host started on it in the background
#   ($host_pid), its output in $tmp/out.txt and $tmp/err.txt.
# fail TEXT: reports a failed check and counts it in $failures.
# e2e_judge_cases REPORTS: reads lines "NAME WANT" (blank ones skipped) and fails each case whose
#   first line "case:NAME:OUTCOME" in the file REPORTS does not give WANT as its OUTCOME; WANT
#   "none" asks that the case reported nothing.
# e2e_require_tools TOOL...: fails the script when a tool is missing (never a reason to pass).
# e2e_hold_clipboard TEXT: puts TEXT on the display's clipboard, held by xclip ($clip_pid, ended
#   with the script) until something else takes it; ends the script as failed when it never
#   got there.
# e2e_object_prefix APP_ID [UID]: the prefix of the names in /dev/shm of the objects of the
#   application APP_ID of the user UID (this user's by default): "duvo3-<uid>-" and a hash of
#   the id (64-bit FNV-1a, 16 hex digits).
# e2e_start_window_manager: starts openbox on the test display for this script alone ($wm_pid,
#   stopped when the script ends) and waits up to sixty seconds for it; false when it never
#   came.
# e2e_closing_passed LINE: true when LINE, the closing line "... passed=N failed=M" of a
#   self-checking page, counts at least one passed check and no failed one.
# e2e_judge_closing LINE PAGE: fails the check of PAGE unless e2e_closing_passed LINE; a page
#   that reported nothing ("" for LINE) or no check fails too.
# e2e_page_done LOG PAGE: waits (as e2e_await_report) for the closing line "DWIN-DONE PAGE ..."
#   of a self-checking page (tests/e2e/dwin/app/checks.js) and judges it (e2e_judge_closing).
# e2e_dialog_window PID [TITLE]: prints the shown window of process PID titled TITLE (empty by
#   default) that is more than a pixel (a file dialog without a title of its own is titled ""
#   or by its program's name), waiting up to sixty seconds; nothing when none came.

e2e_require_display() {
  if [ -z "${DISPLAY:-}" ]; then
    echo "FAIL: no X display"
    exit 1
  fi
}

e2e_cleanup() {
  if declare -F e2e_cleanup_more > /dev/null; then e2e_cleanup_more; fi
  [ -n "${clip_pid:-}" ] && kill "$clip_pid" 2>/dev/null
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
  if [ -n "${host_pid:-}" ]; then kill "$host_pid" 2>/dev/null; wait "$host_pid" 2>/dev/null; fi
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null
  rm -rf "$tmp"
}

e2e_make_scratch() {
  tmp="$(mktemp -d)"
  host_pid=""
  server_pid=""
  trap e2e_cleanup EXIT
}

e2e_make_dotless_scratch() {
  e2e_make_scratch
  rmdir "$tmp"
  tmp="$(mktemp -d -t "$1-XXXXXX")"
}

e2e_start_transfer_server() {
  mkfifo "$tmp/server-input"
  exec 3<> "$tmp/server-input"
  e2e_start_server "$tmp/port" sh -c 'exec python3 "$1" < "$2" > "$3"' server "$1" \
    "$tmp/server-input" "$tmp/port"
  for _ in $(seq 100); do [ -s "$tmp/port" ] && break; sleep 0.05; done
  local port
  port="$(head -1 "$tmp/port" 2>/dev/null)"
  [ -n "$port" ] || { echo "FAIL: the transfer server did not start"; exit 1; }
  base="http://127.0.0.1:$port"
}

e2e_start_server() {
  local port_file="$1"
  shift
  "$@" &
  server_pid=$!
  for _ in $(seq 1200); do
    [ -f "$port_file" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -f "$port_file" ]
}

e2e_make_certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=duvo3-e2e-cert" \
    -keyout "$tmp/key.pem" -out "$tmp/cert.pem" > /dev/null 2>&1 ||
    { echo "FAIL: openssl made no certificate"; exit 1; }
}

e2e_start_event_servers() {
  e2e_make_certificate
  e2e_start_server "$tmp/ports" python3 "$1" "$tmp/ports" "$tmp/hits" "$tmp/cert.pem" "$tmp/key.pem" ||
    { echo "FAIL: the web servers did not start"; exit 1; }
  read -r http_port https_port other_https_port < "$tmp/ports"
}

e2e_make_program() {
  mkdir -p "$1"
  cp "$2" "$1/duvo3"
  printf '[global]\ndllpath=%s\n' "$3" > "$1/config.ini"
}

e2e_await_report() {
  report=""
  for _ in $(seq 1200); do
    if [ -f "$1" ] && grep -q "$2" "$1"; then
      report="$(grep -o "$2.*" "$1" | tail -1)"
      return
    fi
    kill -0 "$host_pid" 2>/dev/null || return
    sleep 0.1
  done
}

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

e2e_judge_cases() {
  local name want got
  while read -r name want; do
    [ -n "$name" ] || continue
    got="$(sed -n "s/^case:$name://p" "$1" 2>/dev/null | head -1)"
    if [ "$want" = none ]; then
      [ -z "$got" ] || fail "$name reported '$got', want no report"
    else
      [ "$got" = "$want" ] || fail "$name got '${got:-no report}', want '$want'"
    fi
  done
}

e2e_copy_app() {
  cp -r "$1" "$2" && rm -rf "$2/logs"
}

e2e_start_copied_app() {
  prog="$tmp/prog"
  e2e_make_program "$prog" "$1" "$2"
  app="$tmp/app"
  e2e_copy_app "$3" "$app"
  "$prog/duvo3" "--app=$app" > "$tmp/out.txt" 2> "$tmp/err.txt" &
  host_pid=$!
}

e2e_object_prefix() {
  python3 -c '
import sys
h = 14695981039346656037
for c in sys.argv[1].encode():
    h = ((h ^ c) * 1099511628211) % (1 << 64)
print("duvo3-%s-%016x" % (sys.argv[2], h))' "$1" "${2:-$(id -u)}"
}

e2e_require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool missing"; exit 1; }
  done
}

e2e_hold_clipboard() {
  printf %s "$1" | xclip -quiet -selection clipboard -i > /dev/null 2>&1 &
  clip_pid=$!
  for _ in $(seq 100); do
    [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ] && return
    sleep 0.1
  done
  echo "FAIL: xclip holds no clipboard"
  exit 1
}

e2e_start_window_manager() {
  openbox --sm-disable > "$tmp/wm.txt" 2>&1 &
  wm_pid=$!
  for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && return 0
    sleep 0.1
  done
  return 1
}

e2e_closing_passed() { [[ $1 =~ \ passed=[1-9][0-9]*\ failed=0$ ]]; }

e2e_judge_closing() {
  if [ -z "$1" ]; then
    fail "the page $2 reported nothing"
  elif [[ $1 == *" passed=0 failed=0" ]]; then
    fail "$1: the page $2 reported no check"
  elif ! e2e_closing_passed "$1"; then
    fail "$1"
  fi
}

e2e_page_done() {
  e2e_await_report "$1" "DWIN-DONE $2 "
  e2e_judge_closing "$report" "$2"
}

e2e_dialog_window() {
  local window
  for _ in $(seq 1200); do
    for window in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
      [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "${2:-}" ] || continue
      xdotool getwindowgeometry "$window" 2>/dev/null | grep -q 'Geometry: 1x1' && continue
      echo "$window"
      return
    done
    sleep 0.05
  done
}
