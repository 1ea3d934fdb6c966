#!/usr/bin/env bash
# Text files end to end: the sample application's page reads, writes, appends and positions
# text files in a folder made here (named to the page in DUVO3_E2E_TEXTFILES) and on a small
# file system mounted here (DUVO3_E2E_FULL), which it fills, and checks the text file object
# itself (its report goes to the application log). The script then checks
# the bytes of the files the page wrote, there and in the application folder.
# Usage: textfile_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS
set -uo pipefail
duvo3_built="$1" library="$2" source_app="$3" checks_js="$4"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_make_scratch
failures=0
export GSETTINGS_BACKEND=memory
mkdir -p "$tmp/home" "$tmp/state"
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state"

files="$tmp/files"
mkdir -p "$files"
printf 'a\r\nb' > "$files/crlf.txt"
printf 'a\r\nb\r\n' > "$files/final.txt"
printf '1\n2\n3\n4\n5\n' > "$files/lines.txt"
export DUVO3_E2E_TEXTFILES="$files"
# A disk that fills up: a file system of 64 KB (tmpfs; mounting it needs root, as CI runs),
# holding kept.txt. The page's writes of 500 KB cannot fit on it.
full="$tmp/full"
mkdir -p "$full"
e2e_cleanup_more() { mountpoint -q "$full" && umount "$full"; }
mount -t tmpfs -o size=64k,mode=0777 duvo3-e2e-full "$full" || { echo "FAIL: no small file system could be mounted"; exit 1; }
printf 'old' > "$full/kept.txt"
export DUVO3_E2E_FULL="$full"

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_js" "$staged/"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/textfile.log"
e2e_await_report "$log" 'DWIN-DONE textfile '
judge_report textfile

# Written as given: no carriage return added, the é as its UTF-8 bytes with and without raw,
# a number written as nothing, the appended text at the end.
expected="$(printf 'x\n\303\251|\303\251\r\ntail+' | od -An -c)"
actual="$(od -An -c "$files/out.txt" 2>&1)"
[ "$actual" = "$expected" ] || fail "out.txt holds $actual, expected $expected"
[ -e "$files/missing.txt" ] && fail "append made missing.txt"
[ "$(cat "$app/relative.txt" 2>/dev/null)" = "here" ] || fail "relative.txt is not in the application folder"
[ "$(cat "$full/kept.txt")" = "old" ] || fail "kept.txt on the full disk holds $(head -c 40 "$full/kept.txt")"

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all textfile checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
