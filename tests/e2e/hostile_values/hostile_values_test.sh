#!/usr/bin/env bash
# Values too large for the host: a window's page gives its members sparse arrays of 2^32-1
# elements, byte arrays of 16 Mi, arrays nested 10^5 deep and texts of 16 MiB for dialog titles
# and messages. Every call must answer and the host keep answering; the dialogs are answered
# here with keys. The run passes when the page's closing line reports no failed check and the
# host still runs.
# Usage: hostile_values_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
. "$(dirname "$0")/../support/e2e_common.sh"
e2e_require_display
e2e_require_tools xdotool
e2e_make_scratch
failures=0

e2e_start_copied_app "$duvo3_built" "$library" "$source_app"
log="$app/logs/hostilecheck.log"

# The shown window of the host whose title starts with TITLE.
dialog_window() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$host_pid" 2>/dev/null); do
    case "$(xdotool getwindowname "$window" 2>/dev/null)" in
      "$1"*) echo "$window"; return ;;
    esac
  done
}

# answer_dialog STEP TITLE KEYS...: waits for the page to open the dialog and for its window,
# focuses it and sends the keys until the dialog has gone.
answer_dialog() {
  local step="$1" title="$2" window=""
  shift 2
  e2e_await_report "$log" "HOSTILE-DIALOG $step"
  [ -n "$report" ] || { fail "the page never opened the $step dialog"; return 1; }
  for _ in $(seq 600); do
    window="$(dialog_window "$title")"
    [ -n "$window" ] && break
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] || { fail "no dialog titled '$title...' for $step"; return 1; }
  for _ in $(seq 20); do
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
    xdotool key --clearmodifiers "$@"
    for _ in $(seq 30); do
      [ -z "$(dialog_window "$title")" ] && return 0
      sleep 0.1
    done
  done
  fail "the $step dialog did not close"
  return 1
}

# [step|keys|title start]
DIALOG_STEPS=(
  "msg-caption|Return|hostile caption xxx"
  "msg-text|Return|hostile text box"
  "select-dir|Escape|hostile folder xxx"
  "file-dialog|Escape|hostile file xxx"
)
for row in "${DIALOG_STEPS[@]}"; do
  IFS='|' read -r step keys title <<< "$row"
  answer_dialog "$step" "$title" "$keys" || break
done

e2e_await_report "$log" 'HOSTILE-DONE'
[ -f "$log" ] && grep -E '(^|\] )(ok|FAIL) ' "$log" | sed 's/^\[[^]]*\] //'
e2e_judge_closing "$report" hostile
kill -0 "$host_pid" 2>/dev/null || { fail "the host ended"; tail -20 "$tmp/err.txt"; }
if [ "$failures" -eq 0 ]; then echo "all hostile value checks passed"; exit 0; fi
exit 1
