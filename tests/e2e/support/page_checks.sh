# Reading the reports of sample pages that check themselves with the dwin test's checks.js
# (sourced after e2e_common.sh). Each page prints "ok ..." or "FAIL ..." for a check and closes
# with "DWIN-DONE <page> passed=N failed=M"; the application log ($log) keeps the lines.
#
# show_checks: prints the pages' check lines (and their notes) without their log prefix.
# judge_report PAGE: judges $report, the closing line of PAGE ("" when none came), as
#   e2e_judge_closing does: a page that reported nothing, no check or a failure fails.
# await_page_rounds ROUNDS PAGE: waits, while the host runs, up to ROUNDS times two minutes for
#   the closing line of PAGE (a page of many cases), then judges it as judge_report does.
# await_application_page: waits for the closing line of the page "app"; when none comes, prints
#   what there is and ends the script as failed.
# rest_pointer_on_link TITLE X Y SEEN: finds the window of that title (x11_windows.sh) and moves
#   the pointer onto its point X, Y from its point 300, 200 (off the link), again until the log
#   holds SEEN (the page's check of the status text, passed or failed) or ten tries were made:
#   the view may not have been ready for the first. The window is raised above any popups first. False when no
#   window of that title came.
# judge_parts SECONDS PART...: waits (at most SECONDS, while the host runs) until each part has
#   its closing line, then judges each as judge_report does.
# part_passed PART: true when the part's closing line passes (e2e_closing_passed).
# expect_window_pixels LABEL PART TITLE INSET ROWS: each row "x y colour" (colour red or blue)
#   is a point of the window titled TITLE with its outer corner moved in by INSET, awaited in
#   that colour (read by $pixel_probe). A part that failed has been counted already; its pixels
#   are not read, which keeps a broken run within the test's time.

show_checks() {
  [ -f "$log" ] && grep -E '(^|\] )(ok|FAIL|DWIN-|note )' "$log" | sed 's/^\[[^]]*\] //'
}

judge_report() { e2e_judge_closing "$report" "$1"; }

await_page_rounds() {
  report=""
  for _ in $(seq "$1"); do
    [ -z "$report" ] || break
    kill -0 "$host_pid" 2>/dev/null || break
    e2e_await_report "$log" "DWIN-DONE $2 "
  done
  show_checks
  judge_report "$2"
}

await_application_page() {
  e2e_await_report "$log" 'DWIN-DONE app '
  if [ -z "$report" ]; then
    echo "FAIL: no report from the application page"
    show_checks
    tail -20 "$tmp/err.txt"
    wait "$host_pid"; echo "host exit status $?"; host_pid=""
    tail -c 1500 "$prog/duvo3.log" 2>/dev/null
    exit 1
  fi
  judge_report app
}

judge_parts() {
  local deadline=$((SECONDS + $1)) part missing
  shift
  while [ "$SECONDS" -lt "$deadline" ]; do
    missing=0
    for part in "$@"; do grep -q "DWIN-DONE $part " "$log" 2>/dev/null || missing=1; done
    [ "$missing" = 0 ] && break
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  for part in "$@"; do
    report="$(grep -o "DWIN-DONE $part .*" "$log" 2>/dev/null | tail -1)"
    judge_report "$part"
  done
}

rest_pointer_on_link() {
  local id
  id="$(find_window "$1")"
  [ -n "$id" ] || return 1
  for _ in $(seq 10); do
    xdotool windowraise "$id"
    xdotool mousemove --window "$id" 300 200 sleep 0.1 mousemove --window "$id" "$2" "$3"
    for _ in $(seq 10); do
      grep -q "$4" "$log" && return 0
      sleep 0.1
    done
  done
}

part_passed() { e2e_closing_passed "$(grep -o "DWIN-DONE $1 .*" "$log" 2>/dev/null | tail -1)"; }

expect_window_pixels() {
  local label="$1" part="$2" title="$3" inset="$4" rows="$5" id x0 y0 points="" expected="" x y colour
  part_passed "$part" || { echo "not read: $label (the part $part failed)"; return; }
  id="$(find_window "$title")"
  [ -n "$id" ] || { fail "$label: no window titled '$title'"; return; }
  read -r x0 y0 _ _ <<< "$(geometry "$id")"
  while read -r x y colour; do
    [ -n "$x" ] || continue
    points="$points $((x0 + inset + x)),$((y0 + inset + y))"
    case "$colour" in red) expected="${expected}255 0 0;" ;; *) expected="${expected}0 0 255;" ;; esac
  done <<< "$rows"
  # shellcheck disable=SC2086  # the points are separate arguments
  await_output "$expected" window_pixels $points || fail "$label: at$points want '$expected', have '$seen'"
}
window_pixels() { "$pixel_probe" "$@" | tr '\n' ';'; }

# The edges of the anchored children that the pages' and the IE pages' test apps lay out alike,
# after their window grew by 100 x 50: grow is anchored left and right, move right only, stay
# nowhere, tall top and bottom, drop bottom only.
ANCHORED_EDGES="10 30 red
209 30 red
210 30 blue
109 100 blue
110 100 red
209 100 red
210 100 blue
10 170 red
109 170 red
110 170 blue
320 109 red
320 159 red
320 160 blue
320 199 blue
320 200 red
320 249 red"
