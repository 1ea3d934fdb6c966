#!/usr/bin/env bash
# Pages inside windows end to end: the sample application opens windows (blue pages) whose
# pages place red pages through dwin.createPage and drive them through dwin and dpage, and
# report each check to the console, which the application log keeps. The script reads where
# the pages stand on the screen (for each border style, after the windows were resized, after a
# page was hidden, removed or moved) and the PDFs a page printed.
# Usage: pages_test.sh DUVO3 LIBRARY_FOLDER PIXEL_PROBE APP_SOURCE CHECKS_SCRIPT
set -uo pipefail
duvo3_built="$1"
library="$2"
pixel_probe="$3"
source_app="$4"
checks_script="$5"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../windows/x11_windows.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
for tool in xdotool xwininfo pdfinfo pdftotext; do
  command -v "$tool" > /dev/null || { echo "FAIL: $tool missing"; exit 1; }
done
e2e_make_scratch
failures=0

# The pages share the report helpers of the window object's test.
staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_script" "$staged/"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/pagecheck.log"

# page_done PART: judges the part's closing line as it stands.
page_done() {
  report="$(grep -o "DWIN-DONE $1 .*" "$log" 2>/dev/null | tail -1)"
  judge_report "$1"
}

await_application_page

# The parts run side by side; every pixel the script reads is the state a part ends in, so the
# script waits for all their closing lines (four minutes at most) and then reads.
PARTS=(b0 b1 b2 b3 anchOnce anchTwice list self-first self own reader peek self-print twinB twinA)
deadline=$((SECONDS + 240))
while [ "$SECONDS" -lt "$deadline" ]; do
  missing=0
  for part in "${PARTS[@]}"; do grep -q "DWIN-DONE $part " "$log" || missing=1; done
  [ "$missing" = 0 ] && break
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
for part in "${PARTS[@]}"; do page_done "$part"; done

# expect_pixels LABEL PART INSET ROWS [WINDOW]: expect_window_pixels on the window WINDOW
# (titled "page WINDOW"; the part's own window when not given); the rows' colours are red or
# blue.
expect_pixels() { expect_window_pixels "$1" "$2" "page ${5:-$2}" "$3" "$4"; }

# A page at left 10, top 20 (50 x 40) over its window's page, for each border style: styles 0
# and 3 draw a 1-pixel border around the window's view, 1 and 2 leave the frame to the window
# manager (the test display has none).
PAGE_EDGES="10 20 red
59 59 red
9 20 blue
10 19 blue
60 59 blue
59 60 blue"
while read -r style inset; do
  expect_pixels "border style $style" "b$style" "$inset" "$PAGE_EDGES"
done <<'TABLE'
0 1
1 0
2 0
3 1
TABLE

# Anchored pages after their windows were resized (once; or three times, ending grown).
for part in anchOnce anchTwice; do
  expect_pixels "anchored pages of $part" "$part" 1 "$ANCHORED_EDGES"
done

# Listed pages: a shown, b hidden, c removed.
expect_pixels "hidden and removed pages" list 1 "12 12 red
102 12 blue
192 12 blue"

# The page of twinB moved to left 110; twinA's page of the same name stayed.
expect_pixels "the moved page of twinB" twinA 1 "12 12 blue
112 12 red" twinB
expect_pixels "the page of twinA" twinA 1 "12 12 red
112 12 blue"

# The PDFs the page printed appear some time after the call.
page_size() { pdfinfo "$app/$1" 2>/dev/null | awk '/^Page size:/{print $3, $5}'; }
part_passed self-print || echo "not read: the PDFs (the part self-print failed)"
part_passed self-print && for row in "page.pdf|portrait" "page-landscape.pdf|landscape"; do
  IFS='|' read -r pdf orientation <<< "$row"
  for _ in $(seq 600); do [ -n "$(page_size "$pdf")" ] && break; sleep 0.1; done
  size="$(page_size "$pdf")"
  [ -n "$size" ] || { fail "no readable $pdf"; continue; }
  read -r w h <<< "$size"
  case "$orientation" in
    landscape) awk -v w="$w" -v h="$h" 'BEGIN { exit !(w > h) }' || fail "$pdf is $w x $h" ;;
    *) awk -v w="$w" -v h="$h" 'BEGIN { exit !(w < h) }' || fail "$pdf is $w x $h" ;;
  esac
done

# The headers and footers, read back as text in their order on the page: the page's own text
# stays text between them. [file|the text's words in order, '*' any words between]
page_text() { pdftotext -layout "$app/$1" - 2>/dev/null | tr -s ' \n\f' ' ' | sed 's/^ //; s/ $//'; }
HEADER_PDFS=(
  "page-header.pdf|HeadMark & self page self marker duvo-app://*/self.html?second 1/1"
  "page-usual.pdf|* self page self marker duvo-app://*/self.html?second 1/1"
  "page-no-header.pdf|self marker"
)
part_passed self-print && for row in "${HEADER_PDFS[@]}"; do
  IFS='|' read -r pdf pattern <<< "$row"
  for _ in $(seq 600); do [ -n "$(page_size "$pdf")" ] && break; sleep 0.1; done
  text="$(page_text "$pdf")"
  # shellcheck disable=SC2053  # the pattern is a glob
  [[ "$text" == $pattern ]] || fail "$pdf reads '$text', not '$pattern'"
done
# The templates are rendered as HTML with their own styles: the header's word in 22px (16.5
# points) at the right of the top margin, the footer's in 7px (5.25 points) in the bottom
# margin; a word's box is about 1.2 times its size high. [word|least and most height|where]
word_box() {
  pdftotext -bbox "$app/page-sized.pdf" - 2>/dev/null | grep -m1 ">$1</word>" |
    sed -E 's/.*xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)".*/\1 \2 \3 \4/'
}
SIZED_WORDS=(
  "BigHead|15 22|top right"
  "TinyFoot|4 6.8|bottom"
)
if part_passed self-print; then
  for _ in $(seq 600); do [ -n "$(page_size page-sized.pdf)" ] && break; sleep 0.1; done
  read -r page_w page_h <<< "$(page_size page-sized.pdf)"
  for row in "${SIZED_WORDS[@]}"; do
    IFS='|' read -r word heights where <<< "$row"
    read -r least most <<< "$heights"
    read -r x0 y0 x1 y1 <<< "$(word_box "$word")"
    [ -n "$y1" ] || { fail "page-sized.pdf has no word $word: $(page_text page-sized.pdf)"; continue; }
    awk -v a="$y0" -v b="$y1" -v l="$least" -v m="$most" 'BEGIN { h = b - a; exit !(h >= l && h <= m) }' ||
      fail "$word in page-sized.pdf is $(awk -v a="$y0" -v b="$y1" 'BEGIN { print b - a }') points high, not $least to $most"
    case "$where" in
      top*) awk -v y="$y0" -v h="$page_h" 'BEGIN { exit !(y < h / 10) }' || fail "$word stands at $y0 of $page_h" ;;
      bottom) awk -v y="$y0" -v h="$page_h" 'BEGIN { exit !(y > h * 0.9) }' || fail "$word stands at $y0 of $page_h" ;;
    esac
    [[ $where == *right ]] && { awk -v x="$x1" -v w="$page_w" 'BEGIN { exit !(x > w * 0.8) }' || fail "$word ends at $x1 of $page_w"; }
  done
fi

for _ in $(seq 100); do
  [ -z "$(find "$app" -name '*.printing-*' 2>/dev/null)" ] && break
  sleep 0.1
done
[ -z "$(find "$app" -name '*.printing-*')" ] || fail "files printed first are left: $(find "$app" -name '*.printing-*')"

show_checks
# Among others, setChild with a window id that does not exist must not end the host.
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all page checks passed"; exit 0; fi
exit 1
