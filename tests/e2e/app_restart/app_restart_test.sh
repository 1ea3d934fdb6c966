#!/usr/bin/env bash
# The application browser's web process killed while the start page's window, tray, database,
# shared values and listeners exist: the host loads the start page again as at the first
# start (the dead page's window and tray gone, its shared values kept, the same names made
# again), and the application then ends as the new page says when its window closes. Killed
# again within a few seconds of that reload, the host gives up with exit code 1. A window's own
# web process that dies twice in a row leaves the window without a page: the application hears
# of it as the window's load error.
# Only the web process of this test's own host that holds the start page's database open is
# killed.
# Usage: app_restart_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
here="$(dirname "$0")"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_make_scratch

host_program "$duvo3_built" "$library"
failures=0

# kill_holder FILE: kills the web process holding the database FILE (process_holding); false
# when there is not exactly one. The start page's database marks the web process of the
# application browser, the window's database the window's own (each window's page has a web
# process of its own).
kill_holder() {
  local victims
  victims="$(process_holding "$1")"
  [ -n "$victims" ] && [ "$(echo "$victims" | wc -l)" = 1 ] || return 1
  kill -9 "$victims"
}
kill_start_page() { kill_holder "$data/restart.db"; }
kill_window_page() { kill_holder "$data/win.db"; }

# run MODE: one run of the application. MODE "close": killed once, the new window closes
# itself. MODE "again": killed again as soon as the reloaded page has its database open.
# MODE "window": the window's web process instead, killed again as soon as its reloaded page
# has its database open. Sets $log, $killed and $host_rc.
run() {
  local mode="$1"
  app="$tmp/app-$mode"
  data="$tmp/data-$mode"
  mkdir -p "$data"
  cp -r "$source_app" "$app"
  sed -i "s/@APP_ID@/duvo3-e2e-app-restart-$mode-$$/" "$app/manifest.json"
  printf 'var DIR = "%s", MODE = "%s";\n' "$data" "$mode" > "$app/config.js"
  log="$app/logs/restart.log"
  start_host "$prog/duvo3" "--app=$app"
  killed=0
  # Generous: a busy machine may take its time to start a web process and load the pages.
  local deadline=$((SECONDS + 120))
  while [ "$SECONDS" -lt "$deadline" ]; do
    note_children
    kill -0 "$host_pid" 2>/dev/null || break
    # A second run that found no clean start never closes its window: nothing more to wait for.
    [ "$mode" = close ] && grep -qs 'STARTED 2' "$log" && grep -qs 'FAIL ' "$log" && break
    if [ "$mode" = window ]; then
      if [ "$killed" = 0 ] && grep -qs 'STARTED 1' "$log" && grep -qs 'WINDOW-UP 1 main' "$log"; then
        kill_window_page && killed=1
      elif [ "$killed" = 1 ] && [ "$(grep -c 'WINDOW-UP 1 main' "$log")" -ge 2 ]; then
        kill_window_page && killed=2
      fi
    elif [ "$killed" = 0 ] && grep -qs 'STARTED 1' "$log" && grep -qs 'WINDOW-UP 1 main' "$log"; then
      kill_start_page && killed=1
    elif [ "$killed" = 1 ] && [ "$mode" = again ] && grep -qs 'START 2' "$log"; then
      kill_start_page && killed=2
    fi
    sleep 0.1
  done
  await_host 10
  left="$(children_left)"
  [ -f "$log" ] || { echo "FAIL: no report from the pages in run $mode (no application log)"; tail -20 "$tmp/err.txt"; exit 1; }
  echo "--- run $mode"
  grep -E '(^|\] )(ok|FAIL) ' "$log" | sed 's/^\[[^]]*\] //'
  if [ -n "$left" ]; then fail "processes left after the host ended ($mode): $left"; fi
}

run close
grep -q 'FAIL ' "$log" && fail "a check of the start page failed"
for name in "createTray succeeds in run 1" "createWin succeeds in run 1" \
            "its OnClose listener is registered in run 1" \
            "putStr values outlive the start page" "putObj values outlive the start page" \
            "the dead page's window is gone" "the dead page's tray is gone" \
            "the database file kept the first run" \
            "createTray succeeds in run 2" "createWin succeeds in run 2" \
            "its OnClose listener is registered in run 2"; do
  grep -qF "ok $name" "$log" || fail "the start page never reported: $name"
done
[ "$killed" = 1 ] || fail "the start page's web process was killed $killed times, not once"
grep -qs 'WINDOW-UP 2 main' "$log" || fail "the window of the second run never loaded"
# The one callback of the whole run: the new window's close, heard by the new page.
heard="$(grep -o 'HEARD .*' "$log" | tr '\n' ',')"
[ "$heard" = "HEARD OnClose 2," ] || fail "callbacks heard: '$heard', not only the new window's close"
echo "host exit code: $host_rc"
[ "$host_rc" = 0 ] || fail "the application did not end with 0 when its new window closed ($host_rc)"
# shellcheck disable=SC2046
grep -qs 'WebProcessTerminated\]: the web process of browser' $(host_log) ||
  fail "the death of the start page's web process is not in the host log"

run again
grep -q 'FAIL ' "$log" && fail "a check of the start page failed in the second run"
[ "$killed" = 2 ] || fail "the start page's web process was killed $killed times, not twice"
echo "host exit code: $host_rc"
[ "$host_rc" = 1 ] || fail "the host did not end with 1 after its web process died twice ($host_rc)"
# shellcheck disable=SC2046
grep -qs 'WebProcessTerminated Error\]: .*given up' $(host_log) ||
  fail "the second death is not in the host log"

# The window's own web process dies, its page is loaded again and dies again at once: the
# window is given up and the start page hears of it as the window's load error, and closes.
run window
grep -q 'FAIL ' "$log" && fail "a check of the start page failed in the window run"
[ "$killed" = 2 ] || fail "the window's web process was killed $killed times, not twice"
grep -q 'HEARD OnLoadError -2 duvo-app://[^ ]*/win\.html 1$' "$log" ||
  fail "the start page never heard the given-up window's load error: $(grep -o 'HEARD .*' "$log" | tr '\n' ',')"
echo "host exit code: $host_rc"
[ "$host_rc" = 0 ] || fail "the application did not end with 0 after the window's load error ($host_rc)"
# shellcheck disable=SC2046
grep -qs 'WebProcessTerminated Error\]: .*(win) .*given up' $(host_log) ||
  fail "the window's second death is not in the host log"

if [ "$failures" -ne 0 ]; then
  echo "--- stderr"; tail -20 "$tmp/err.txt"
  # shellcheck disable=SC2046
  [ -n "$(host_log)" ] && tail -20 $(host_log)
  exit 1
fi
echo "all checks passed"
