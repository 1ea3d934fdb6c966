#!/usr/bin/env bash
# The window object dwin end to end: the sample application opens windows whose pages drive
# their own dwin (properties written and read back, window states, url, navigation, methods and
# their argument checks) or another window's through dapp.getWin (live reads, code run there,
# close), and report each check to the console, which the application log keeps. The script
# reads what the X server has of the windows, the PDFs the pages printed, and answers the
# dialogs a page opens with keys.
# Usage: dwin_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../windows/x11_windows.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
for tool in xdotool xwininfo xprop pdfinfo pdftotext; do
  command -v "$tool" > /dev/null || { echo "FAIL: $tool missing"; exit 1; }
done
e2e_make_scratch
# No settings service on the test display: the toolkit's dialogs keep their settings in memory.
export GSETTINGS_BACKEND=memory
failures=0

e2e_start_copied_app "$duvo3_built" "$library" "$source_app"
log="$app/logs/dwincheck.log"

# page_done PAGE: waits for the page's closing line; a page that reports nothing fails.
page_done() {
  e2e_await_report "$log" "DWIN-DONE $1 "
  judge_report "$1"
}

await_application_page

screen_height="$(xwininfo -root | awk '/Height:/{print $NF}')"

# Properties written from the window's own page, as the X server has them afterwards: moved,
# its width held at maxWidth, renamed, 40 per cent opaque. (stayOnTop of a shown window is a
# request to a window manager, which the test display has not; the page reads it back.)
page_done props
props="$(find_window 'dwin props renamed')"
if [ -z "$props" ]; then
  fail "no window titled 'dwin props renamed'"
else
  await_output "150 120 600 250" geometry "$props" || fail "props geometry: '$seen'"
  opacity="$(xprop -id "$props" _NET_WM_WINDOW_OPACITY 2>/dev/null | sed 's/.*= //')"
  awk -v o="$opacity" 'BEGIN { exit !(o ~ /^[0-9]+$/ && o / 4294967295 > 0.39 && o / 4294967295 < 0.41) }' ||
    fail "props opacity 40: '$opacity'"
fi
[ -z "$(window_id 'dwin props')" ] || fail "the old title is still shown"

# windowState 2 fills the screen within maxWidth; 2 then 0 restores the geometry.
STATE_WINDOWS=(
  "maxed|dwin maxed|0 0 800 $screen_height"
  "restored|dwin restored|500 600 320 240"
)
for row in "${STATE_WINDOWS[@]}"; do
  IFS='|' read -r page title expected <<< "$row"
  page_done "$page"
  id="$(find_window "$title")"
  [ -n "$id" ] || { fail "no window titled '$title'"; continue; }
  await_output "$expected" geometry "$id" || fail "$title geometry: want '$expected', have '$seen'"
done

page_done url-first
page_done url-second
page_done nav-first
page_done nav-second
page_done nav-back
page_done peer
await_output "" window_id 'dwin nav' || fail "the window closed through getWin is still shown"

# The PDFs the methods page printed appear some time after the call.
page_done methods
page_size() {
  pdfinfo "$app/$1" 2>/dev/null | awk '/^Page size:/{print $3, $5}'
}
await_output "612 792" page_size letter.pdf || fail "Letter PDF page size: '$seen'"
for pdf in landscape.pdf plain.pdf; do
  for _ in $(seq 600); do [ -n "$(page_size "$pdf")" ] && break; sleep 0.1; done
  size="$(page_size "$pdf")"
  [ -n "$size" ] || { fail "no readable $pdf"; continue; }
  read -r w h <<< "$size"
  if [ "$pdf" = landscape.pdf ]; then
    awk -v w="$w" -v h="$h" 'BEGIN { exit !(w > h) }' || fail "landscape PDF is $w x $h"
  else
    awk -v w="$w" -v h="$h" 'BEGIN { exit !(w < h) }' || fail "default PDF is $w x $h"
  fi
done

# Printed, the methods page has three pages starting with the words The, Second and Third.
# [file|pages|first word of each page|least and most left edge of the first word, points]: no
# margins leave only the body's own 6.4 points, a custom inch adds 72, and the default margins
# are the paper's quarter inch whatever custom margin is given.
RANGED_PDFS=(
  "second.pdf|1|Second|4 9"
  "first-third.pdf|2|The Third|76 81"
  "last-two.pdf|2|Second Third|22 27"
)
page_count() { pdfinfo "$app/$1" 2>/dev/null | awk '/^Pages:/{print $2}'; }
# first_word FILE PAGE: the page's first word and its left edge.
first_word() {
  pdftotext -f "$2" -l "$2" -bbox "$app/$1" - 2>/dev/null | grep -m1 '<word ' |
    sed -E 's/.*xMin="([-0-9.]+)".*>([^<]*)<\/word>.*/\2 \1/'
}
for row in "${RANGED_PDFS[@]}"; do
  IFS='|' read -r pdf pages words edge <<< "$row"
  for _ in $(seq 600); do [ -n "$(page_count "$pdf")" ] && break; sleep 0.1; done
  count="$(page_count "$pdf")"
  [ "$count" = "$pages" ] || { fail "$pdf has '$count' pages, not $pages"; continue; }
  page=1
  for word in $words; do
    read -r seen_word left <<< "$(first_word "$pdf" "$page")"
    [ "$seen_word" = "$word" ] || fail "$pdf page $page starts with '$seen_word', not $word"
    page=$((page + 1))
  done
  read -r _ left <<< "$(first_word "$pdf" 1)"
  read -r least most <<< "$edge"
  awk -v x="$left" -v a="$least" -v b="$most" 'BEGIN { exit !(x != "" && x >= a && x <= b) }' ||
    fail "$pdf's text starts at '$left', not within $least to $most"
done

# The dialogs: the page says which one comes, then waits in the call until it is answered.
dialog_window() { timeout 5 xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }

# answer_dialog STEP TITLE KEYS...: waits for the page to open the dialog and for its window
# (windows of other tests come and go, so the search is retried), focuses it and sends the keys
# until the dialog has gone.
answer_dialog() {
  local step="$1" title="$2" window=""
  shift 2
  e2e_await_report "$log" "DWIN-DIALOG $step "
  [ -n "$report" ] || { fail "the page never opened the $step dialog"; return 1; }
  for _ in $(seq 600); do
    window="$(dialog_window "$title")"
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { fail "no dialog titled '$title'"; return 1; }
  # The dialog may still be filling its list when the first keys arrive; keys that find nothing
  # to act on leave it open, so they are sent again.
  for _ in $(seq 10); do
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
    xdotool key --clearmodifiers "$@"
    await_output "" dialog_window "$title" && return 0
  done
  fail "the $step dialog did not close"
  return 1
}

# [step|keys|title]: both text files selected and opened, a cancelled open dialog, the save
# dialog's offered name accepted, the folder the dialog opened in, a message box answered OK and one answered Cancel.
DIALOG_STEPS=(
  "open-two|ctrl+a Return|dwin pick two"
  "open-cancel|Escape|dwin pick none"
  "save-new|Return|dwin save one"
  "select-dir|Return|dwin pick folder"
  "msg-ok|Return|dwin msg ok"
  "msg-cancel|Escape|dwin msg cancel"
)
for row in "${DIALOG_STEPS[@]}"; do
  IFS='|' read -r step keys title <<< "$row"
  # shellcheck disable=SC2086  # the keys are separate words
  answer_dialog "$step" "$title" $keys || break
done
page_done dialogs

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all dwin checks passed"; exit 0; fi
exit 1
