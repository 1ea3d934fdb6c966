# What the window tests read from the X server (sourced).
#
# window_id TITLE: the id of the top-level window of that title, "" when there is none.
# geometry ID: "left top width height" of the window as the X server has it.
# await_output EXPECTED COMMAND...: waits up to five seconds for COMMAND's output to equal
#   EXPECTED; false when it never did; $seen is its last output.
# await_pages LOG NAME...: waits for each window page's report in the application log and
#   fails the script when one is missing or the page had no dapp.

window_id() { xdotool search --name "^$1\$" 2>/dev/null | head -1; }

# find_window TITLE: the id of a window that should be there, searched again for up to a minute:
# a search that meets another window going away finds nothing, and a window shown a moment ago
# may not be on the X server yet.
find_window() {
  local id=""
  for _ in $(seq 600); do
    id="$(window_id "$1")"
    [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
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
