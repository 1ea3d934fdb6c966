# Helpers for the tests whose pages report to report_server.py (sourced after e2e_common.sh
# and host_run.sh, once e2e_make_scratch has run).
#
# start_report_server SERVER_SCRIPT FOLDER [CERT KEY]: serves FOLDER on two ports; sets $pages
#   (the file the reports go to), $port_a and $port_b; with a certificate and its key also over
#   HTTPS on 127.0.0.1 ($tls_port) and 127.0.0.2 ($other_tls_port); exits the script when the
#   server does not start.
# run_host_until_done ARGS...: starts the host and waits until a page reports "done" (or the host
#   ends, or two minutes pass). end_host: ends the host.

start_report_server() {
  command -v python3 > /dev/null || { echo "FAIL: no python3"; exit 1; }
  pages="$tmp/pages.txt"
  : > "$pages"
  e2e_start_server "$tmp/ports" python3 "$1" "$2" "$pages" "$tmp/ports" "${@:3}" ||
    { echo "FAIL: the report server did not start"; exit 1; }
  read -r port_a port_b tls_port other_tls_port < "$tmp/ports"
}

run_host_until_done() {
  start_host "$@"
  for _ in $(seq 1200); do
    grep -qx done "$pages" && break
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
}

end_host() {
  kill "$host_pid" 2>/dev/null
  wait "$host_pid" 2>/dev/null
  host_pid=""
}
