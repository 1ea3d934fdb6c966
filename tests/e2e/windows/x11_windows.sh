# What the window tests read from the X server (sourced).
#
# window_id TITLE: the id of the top-level window of that title, "" when there is none.
# geometry ID: "left top width height" of the window as the X server has it.
# await_output EXPECTED COMMAND...: waits up to five seconds for COMMAND's output to equal
#   EXPECTED; false when it never did; $seen is its last output.
# await_pages LOG NAME...: waits for each window page's report in the application log and
#   fails the script when one is missing or the page had no dapp.
# shown_windows: the shown windows of the host ($host_pid), one id a line, in order.
# new_windows BEFORE: the shown windows of the host that BEFORE (an earlier shown_windows) had
#   not; await_new_windows BEFORE: the same, once there are any (up to a minute; "" when none
#   came). A menu the host opens is such a window.

window_id() { xdotool search --name "^$1\$" 2>/dev/null | head -1; }

# find_window TITLE: the id of a window that should be there, searched again for up to a minute:
# a search that meets another window going away finds nothing, and a window shown a moment ago
# may not be on the X server yet.
find_window() { await_nonempty window_id "$1"; }

# await_nonempty COMMAND...: the first output of COMMAND that is not empty, asked again for up
# to a minute; "" when there was none.
await_nonempty() {
  local out=""
  for _ in $(seq 600); do
    out="$("$@")"
    [ -n "$out" ] && break
    sleep 0.1
  done
  echo "$out"
}

geometry() {
  xwininfo -id "$1" 2>/dev/null |
    awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}

await_output() {
  local expected="$1"
  shift
  for _ in $(seq 600); do
    seen="$("$@")"
    [ "$seen" = "$expected" ] && return 0
    sleep 0.1
  done
  return 1
}

await_pages() {
  local log="$1"
  shift
  for name in "$@"; do
    e2e_await_report "$log" "WIN-PAGE $name "
    if [ "$report" != "WIN-PAGE $name dapp=object listed=true" ]; then
      echo "FAIL: page of $name: '$report'"
      tail -20 "$tmp/err.txt"
      exit 1
    fi
  done
}

shown_windows() { xdotool search --onlyvisible --pid "$host_pid" 2>/dev/null | sort; }
new_windows() { comm -13 <(echo "$1") <(shown_windows); }
await_new_windows() { await_nonempty new_windows "$1"; }
