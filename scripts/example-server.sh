# The local web server of an example application (sourced). An application folder that holds a
# folder "served" (examples/tour, whose download comes from it) gets a web server for that
# folder on a free loopback port while it runs; the application learns the address from its
# command line as --served=ADDRESS.
#
# start_example_server APP_FOLDER: starts the server when the folder has "served"; sets
#   served_pid and served_argument ("--served=http://127.0.0.1:PORT/"), both empty when there is
#   no such folder. False when the server did not come up within five seconds.
# stop_example_server: stops it again; always true, so that a caller under "set -e" (an EXIT
#   trap included) ends with its own status, not the server's.

start_example_server() {
  served_pid=""
  served_argument=""
  [ -d "$1/served" ] || return 0
  local announced
  announced="$(mktemp)"
  # -u: the line that names the port arrives at once.
  /usr/bin/python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$1/served" > "$announced" 2> /dev/null &
  served_pid=$!
  local port=""
  for _ in $(seq 100); do
    port="$(sed -n 's/^Serving HTTP on 127\.0\.0\.1 port \([0-9]*\).*/\1/p' "$announced")"
    [ -n "$port" ] && break
    sleep 0.05
  done
  rm -f "$announced"
  [ -n "$port" ] || { stop_example_server; return 1; }
  served_argument="--served=http://127.0.0.1:$port/"
}

stop_example_server() {
  if [ -n "${served_pid:-}" ]; then
    kill "$served_pid" 2>/dev/null || true
    # A server ended by the signal reports 143.
    wait "$served_pid" 2>/dev/null || true
    served_pid=""
  fi
  return 0
}
