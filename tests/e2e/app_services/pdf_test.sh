#!/usr/bin/env bash
# A page saved as PDF: the file at the chosen path is a PDF that pdfinfo reads, printed with
# every setting at zero (so without the page's red background), a cancelled save writes
# nothing, and a save that fails keeps the file that stood there.
# Usage: pdf_test.sh PDF_DRIVER
set -uo pipefail
driver="$1"
. "$(dirname "$0")/../support/e2e_common.sh"
e2e_require_display
e2e_require_tools pdfinfo pdftoppm python3 xdotool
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

# The page's background is red: printed without backgrounds, no pixel of the first page has
# any colour (the text is black on white).
pdftoppm -r 20 -f 1 -l 1 -singlefile "$tmp/page.pdf" "$tmp/raster" ||
  { echo "FAIL: pdftoppm cannot draw the PDF"; exit 1; }
coloured="$(python3 - "$tmp/raster.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
# "P6", width, height, maximum value, one white-space byte, then RGB triples.
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace():
        at += 1
    start = at
    while not data[at:at + 1].isspace():
        at += 1
    fields.append(data[start:at])
pixels = data[at + 1:]
count = sum(1 for i in range(0, len(pixels) - 2, 3)
            if max(pixels[i:i + 3]) - min(pixels[i:i + 3]) > 64)
print(count, "of", len(pixels) // 3)
PY
)"
case "$coloured" in
  "0 of "[1-9]*) echo "no background printed ($coloured pixels coloured)" ;;
  *) echo "FAIL: the page's background was printed ($coloured pixels coloured)"; exit 1 ;;
esac

# A print with a header and footer that fails part way (no file may grow past 2 kB, as on a
# full disk) leaves the file that stood at the path as it was, and nothing of its own beside it.
mkdir -p "$tmp/full" || exit 1
printf 'the old file' > "$tmp/full/page.pdf"
timeout 60 "$driver" "$tmp/full" full-disk > /dev/null
rc=$?
old="$(head -c 100 "$tmp/full/page.pdf" | tr -c '[:print:]' '.')"
[ "$old" = "the old file" ] || { echo "FAIL: the failed print changed the file: '$old'"; exit 1; }
[ "$rc" = 0 ] || { echo "FAIL: the print on a full disk did not end (driver exit $rc)"; exit 1; }
left="$(find "$tmp/full" -maxdepth 1 -name '.duvo3-*')"
[ -z "$left" ] || { echo "FAIL: the failed print left $left"; exit 1; }
echo "a print that failed left the old file"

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
