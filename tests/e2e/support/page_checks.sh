# Reading the reports of sample pages that check themselves with the dwin test's checks.js
# (sourced after e2e_common.sh). Each page prints "ok ..." or "FAIL ..." for a check and closes
# with "DWIN-DONE <page> passed=N failed=M"; the application log ($log) keeps the lines.
#
# show_checks: prints the pages' check lines without their log prefix.
# judge_report PAGE: fails the script's check of PAGE unless $report (its closing line, "" when
#   none came) says nothing failed; a page that reported nothing fails.
# await_application_page: waits for the closing line of the page "app"; when none comes, prints
#   what there is and ends the script as failed.

show_checks() {
  [ -f "$log" ] && grep -E '(^|\] )(ok|FAIL|DWIN-)' "$log" | sed 's/^\[[^]]*\] //'
}

judge_report() {
  case "$report" in
    "") fail "the page $1 reported nothing" ;;
    *" failed=0") ;;
    *) fail "$report" ;;
  esac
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
