#!/usr/bin/env bash
# The close protocol of windows under a window manager: the sample application's windows
# listen to OnCloseQuery and OnWindowClosing (or not) and report each call to the console,
# which the application log keeps; a watcher window reports the OnBeforeClose and OnClose of
# the others. The script closes each window as the window manager's close button does
# (wmctrl -c) or with Alt+F4 and reads which windows stay and which calls came.
# Usage: close_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../windows/x11_windows.sh"
e2e_require_display
e2e_require_tools openbox wmctrl xdotool xprop
e2e_make_scratch
failures=0
e2e_start_window_manager || { echo "FAIL: openbox did not start"; exit 1; }

e2e_start_copied_app "$duvo3_built" "$library" "$source_app"
log="$app/logs/winclose.log"

CASES=(plain keep query-false closing-only hold alt-keep alt-close alt-query-false)
for name in "${CASES[@]}" watcher; do
  e2e_await_report "$log" "WEV-READY $name "
  case "$report" in
    "WEV-READY $name added="*false*|"WEV-READY $name added="*threw*) fail "$report" ;;
    "WEV-READY $name added="*) ;;
    *)
      echo "FAIL: the window $name reported nothing: '$report'"
      tail -20 "$tmp/err.txt"
      exit 1 ;;
  esac
done

calls() { [ -f "$log" ] && grep -o "WEV-CALL $1 .*" "$log" | sed "s/^WEV-CALL $1 //"; }
calls_line() { calls "$1" | tr '\n' ';'; }
shown() { window_id "close $1" | wc -l; }

# close_by HOW NAME: the window manager's close request for the window, or Alt+F4 into it.
close_by() {
  local id
  id="$(find_window "close $2")"
  [ -n "$id" ] || { fail "no window 'close $2' to close"; return 1; }
  case "$1" in
    wm) wmctrl -i -c "$id" ;;
    alt) xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4 ;;
  esac
}

# [window|how|calls its listeners got, in order|shown afterwards (1) or gone (0)]. A window
# that stays is waited for by its last call, one that goes by its window.
WIN=win
ROWS=(
  "plain|wm||0"
  "keep|wm|OnCloseQuery $WIN:keep;|1"
  "query-false|wm|OnCloseQuery $WIN:query-false;|0"
  "closing-only|wm|OnWindowClosing $WIN:closing-only;|1"
  "hold|wm|OnCloseQuery $WIN:hold;OnWindowClosing $WIN:hold;|1"
  "hold|wm|OnCloseQuery $WIN:hold;OnWindowClosing $WIN:hold;OnCloseQuery $WIN:hold;OnWindowClosing $WIN:hold;|0"
  "alt-keep|alt|OnCloseQuery $WIN:alt-keep;|1"
  "alt-close|alt||0"
  "alt-query-false|alt|OnCloseQuery $WIN:alt-query-false;|0"
)
for row in "${ROWS[@]}"; do
  IFS='|' read -r name how expected stays <<< "$row"
  close_by "$how" "$name" || continue
  if [ "$stays" = 1 ]; then
    await_output "$expected" calls_line "$name" || fail "$name ($how): calls '$seen', want '$expected'"
    [ "$(shown "$name")" = 1 ] || fail "$name ($how) closed, it should stay"
  else
    await_output 0 shown "$name" || fail "$name ($how) is still shown"
    await_output "$expected" calls_line "$name" || fail "$name ($how): calls '$seen', want '$expected'"
  fi
done

# The windows that stayed are still there after all the others went, and the watcher saw
# OnBeforeClose and then OnClose of each window that went, and nothing of those that stayed.
for name in keep closing-only alt-keep; do
  [ "$(shown "$name")" = 1 ] || fail "$name went after all"
done
for name in "${CASES[@]}"; do
  case "$name" in
    keep|closing-only|alt-keep) expected="" ;;
    *) expected="OnBeforeClose $WIN:?;OnClose $WIN:?;" ;;
  esac
  watched() { calls "watcher:$name" | grep -E '^On(Before)?Close ' | sed -E 's/ win:[^;]*$/ win:?/' | tr '\n' ';'; }
  await_output "$expected" watched || fail "the watcher saw of $name: '$seen', want '$expected'"
done

[ -f "$log" ] && grep -E 'WEV-' "$log" | sed 's/^\[[^]]*\] //'
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all window close checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
