#!/usr/bin/env bash
# A page saved as PDF: the file at the chosen path is a PDF that pdfinfo reads, and a
# cancelled save writes nothing.
# Usage: pdf_test.sh PDF_DRIVER
set -uo pipefail
driver="$1"
. "$(dirname "$0")/../support/e2e_common.sh"
e2e_require_display
e2e_require_tools pdfinfo xdotool
e2e_make_scratch
# No settings service on the test display: the toolkit keeps its settings in memory.
export GSETTINGS_BACKEND=memory

timeout 60 "$driver" "$tmp"
rc=$?
[ "$rc" = 0 ] || { echo "FAIL: no PDF was written (driver exit $rc)"; exit 1; }
info="$(pdfinfo "$tmp/page.pdf" 2>&1)" || { echo "FAIL: pdfinfo cannot read it: $info"; exit 1; }
echo "$info" | grep -E '^(Pages|Page size):'
echo "$info" | grep -qE '^Pages: +[1-9]' || { echo "FAIL: the PDF has no page"; exit 1; }
# Only the chosen file: nothing appeared for the cancelled save.
others="$(find "$tmp" -maxdepth 1 -name '*.pdf' ! -name page.pdf)"
[ -z "$others" ] || { echo "FAIL: unexpected files: $others"; exit 1; }
echo "PDF written and readable"

# Through the save dialog: a path typed into it gets the PDF; a cancelled dialog writes none.
mkdir -p "$tmp/dialog" && cd "$tmp/dialog" || exit 1
"$driver" "$tmp/dialog" dialog "$tmp/dialog/chosen.pdf" > /dev/null &
driver_pid=$!
window="$(e2e_dialog_window "$driver_pid")"
[ -n "$window" ] || { kill "$driver_pid"; echo "FAIL: no save dialog"; exit 1; }
# Keys can reach a dialog before its name field takes them on a busy machine: while the dialog
# is still shown a few seconds after the answer, the answer is typed again. The save dialog
# opens in the program's working folder, so the answer is the file's name alone: a typed
# folder would race with the field's completion of folder names.
for attempt in 1 2 3; do
  xdotool windowfocus --sync "$window" 2>/dev/null
  sleep 0.3
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "chosen.pdf"
  xdotool key Return
  for _ in $(seq 50); do
    xdotool getwindowname "$window" > /dev/null 2>&1 || break
    sleep 0.1
  done
  xdotool getwindowname "$window" > /dev/null 2>&1 || break
  echo "the dialog is still shown after answer $attempt"
done
if ! wait "$driver_pid"; then
  xdotool getwindowname "$window" > /dev/null 2>&1 && echo "FAIL: the dialog took no answer"
  echo "FAIL: the dialog's path got no PDF"
  exit 1
fi
pdfinfo "$tmp/dialog/chosen.pdf" > /dev/null 2>&1 || { echo "FAIL: the dialog's PDF is unreadable"; exit 1; }
echo "PDF written at the path chosen in the dialog"

rm -f "$tmp/dialog/chosen.pdf"
"$driver" "$tmp/dialog" dialog "$tmp/dialog/never.pdf" > /dev/null &
driver_pid=$!
window="$(e2e_dialog_window "$driver_pid")"
[ -n "$window" ] || { kill "$driver_pid"; echo "FAIL: no save dialog"; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.3
xdotool key Escape
sleep 2
kill "$driver_pid" 2>/dev/null
wait "$driver_pid" 2>/dev/null
written="$(find "$tmp/dialog" -name '*.pdf')"
[ -z "$written" ] || { echo "FAIL: a cancelled dialog wrote $written"; exit 1; }
echo "a cancelled dialog wrote nothing"
