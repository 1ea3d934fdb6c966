#!/usr/bin/env bash
# The system object from a page: the sample application checks duvo's members, the argument
# rules of its sixty functions, this machine's facts and the file functions on a fixture
# folder made here (named to the page in DUVO3_E2E_FILES, one of its files locked by another
# process; beside it a sparse file of a terabyte, DUVO3_E2E_HUGE, which the archive functions
# must refuse in moments), reloads and reads a file's bytes again in its new script context,
# and prints its report to the console, which the application log keeps. The run
# passes when the closing line reports no failed check, the folders and host name the page saw
# are this run's and the INI file the page wrote holds what it wrote. For programs and processes
# the page starts a recorder script (DUVO3_E2E_PROGRAMS) whose arguments and working folder are
# checked here, and ends a long-named sleeper started here (DUVO3_E2E_SLEEPER), which must be gone;
# a zombie and an id that is gone (DUVO3_E2E_ENDED) must not count as killed.
# Usage: duvo_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
. "$(dirname "$0")/../support/e2e_common.sh"
e2e_require_display
e2e_make_scratch

e2e_cleanup_more() {
  [ -n "${lock_pid:-}" ] && kill "$lock_pid" 2>/dev/null
  [ -n "${sleeper_pid:-}" ] && kill -9 "$sleeper_pid" 2>/dev/null
  [ -n "${zombie_parent_pid:-}" ] && kill -9 "$zombie_parent_pid" 2>/dev/null
}
files="$tmp/files"
mkdir -p "$files/sub"
printf 'abc' > "$files/a.txt"
printf 'b' > "$files/sub/b.txt"
truncate -s 3G "$files/big.bin"
printf 'ro' > "$files/readonly.txt"
chmod 444 "$files/readonly.txt"
printf '; kept\n[main]\nname = "quoted"\nother=1\n' > "$files/settings.ini"
printf 'locked' > "$files/locked.txt"
# Beside the fixture folder, whose listing the page compares whole: a UTF-16 INI file that the
# page writes, and a 7z archive of d/a.txt and d/b.txt stored unpacked, with one byte of a.txt
# changed so that its data no longer fits its check.
wide_ini="$tmp/wide.ini"
python3 -c 'import sys; open(sys.argv[1], "wb").write(b"\xff\xfe" + "; kept\r\n[main]\r\nname=old\r\nother=1\r\n".encode("utf-16-le"))' "$wide_ini"
mkdir -p "$tmp/to-damage/d"
printf 'A%.0s' $(seq 4000) > "$tmp/to-damage/d/a.txt"
printf 'bbbb' > "$tmp/to-damage/d/b.txt"
(cd "$tmp/to-damage" && 7zz a -mx0 -bso0 -bsp0 ../damaged.7z d) || { echo "FAIL: 7zz made no archive"; exit 1; }
python3 -c 'import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.find(b"A" * 100)
if at < 0: sys.exit("no stored data to damage")
data[at + 50] = ord("Z")
open(sys.argv[1], "wb").write(data)' "$tmp/damaged.7z" || { echo "FAIL: the archive was not damaged"; exit 1; }
# A terabyte that holds no archive, sparse: the archive functions must refuse it without
# reading it whole.
truncate -s 1T "$tmp/huge.bin" || { echo "FAIL: no sparse file of a terabyte"; exit 1; }
export DUVO3_E2E_WIDE_INI="$wide_ini" DUVO3_E2E_DAMAGED="$tmp/damaged.7z" DUVO3_E2E_HUGE="$tmp/huge.bin"
# Failures after part of the work: a folder to pack with a link to nowhere in it; two versions
# of a package, the second with a file "sub" where the first installed a folder; an archive with
# x.txt, then a file "a", then "a/b", each added on its own so that the order holds.
mkdir -p "$tmp/dangling" "$tmp/dvo1/sub" "$tmp/dvo2" "$tmp/conflict-1" "$tmp/conflict-2/a"
printf 'a' > "$tmp/dangling/a.txt"
ln -s "$tmp/nowhere" "$tmp/dangling/gone"
printf 'v1' > "$tmp/dvo1/index.html"
printf 'b' > "$tmp/dvo1/sub/b.txt"
printf 'v2' > "$tmp/dvo2/index.html"
printf 'a file' > "$tmp/dvo2/sub"
printf 'new x' > "$tmp/conflict-1/x.txt"
printf 'file a' > "$tmp/conflict-1/a"
printf 'b' > "$tmp/conflict-2/a/b"
{ (cd "$tmp/dvo1" && 7zz a -bso0 -bsp0 ../v1.dvo index.html sub) &&
  (cd "$tmp/dvo2" && 7zz a -bso0 -bsp0 ../v2.dvo index.html sub) &&
  (cd "$tmp/conflict-1" && 7zz a -bso0 -bsp0 ../conflict.7z x.txt && 7zz a -bso0 -bsp0 ../conflict.7z a) &&
  (cd "$tmp/conflict-2" && 7zz a -bso0 -bsp0 ../conflict.7z a/b); } || { echo "FAIL: 7zz made no fixture"; exit 1; }
[ "$(7zz l -slt "$tmp/conflict.7z" | sed -n 's/^Path = //p' | tail -n +2 | paste -sd,)" = "x.txt,a,a/b" ] ||
  { echo "FAIL: the conflicting archive holds: $(7zz l -slt "$tmp/conflict.7z" | sed -n 's/^Path = //p' | paste -sd,)"; exit 1; }
export DUVO3_E2E_DANGLING="$tmp/dangling" DUVO3_E2E_DVO1="$tmp/v1.dvo" DUVO3_E2E_DVO2="$tmp/v2.dvo"
export DUVO3_E2E_CONFLICT="$tmp/conflict.7z"
# One process that holds the lock itself, so that ending it releases the lock.
(exec 9<> "$files/locked.txt"; flock 9; exec sleep 300) &
lock_pid=$!
until ! flock -n "$files/locked.txt" true; do
  kill -0 "$lock_pid" 2>/dev/null || { echo "FAIL: no process holds the lock"; exit 1; }
  sleep 0.05
done
export DUVO3_E2E_FILES="$files"

programs="$tmp/programs"
mkdir -p "$programs"
cat > "$programs/record.sh" <<'RECORDER'
#!/bin/sh
{ pwd; for a in "$@"; do printf '[%s]\n' "$a"; done; } > "$0.tmp" && mv "$0.tmp" "$0.record"
RECORDER
chmod 755 "$programs/record.sh"
# Longer than the kernel's 15-character process name.
cp /bin/sleep "$programs/duvo3-e2e-long-sleeper"
"$programs/duvo3-e2e-long-sleeper" 300 &
sleeper_pid=$!
# Ids that no kill can end: a process that has ended already (a zombie that its parent, which
# only sleeps, never reaps) and one that no process has. The parent is not a
# shell: a shell may reap its background child before it turns into the sleeper.
python3 -c 'import os, sys, time
child = os.fork()
if child == 0:
    os._exit(0)
with open(sys.argv[1] + ".part", "w") as f:
    f.write(str(child))
os.rename(sys.argv[1] + ".part", sys.argv[1])
time.sleep(300)' "$programs/zombie.pid" &
zombie_parent_pid=$!
zombie_pid=""
for _ in $(seq 600); do
  zombie_pid="$(cat "$programs/zombie.pid" 2>/dev/null)"
  [ -n "$zombie_pid" ] && [ "$(sed 's/.*) //' "/proc/$zombie_pid/stat" 2>/dev/null | cut -c1)" = Z ] && break
  sleep 0.1
done
[ "$(sed 's/.*) //' "/proc/$zombie_pid/stat" 2>/dev/null | cut -c1)" = Z ] || { echo "FAIL: no zombie to end"; exit 1; }
# Not the id of a process that ended here: the kernel may give it to another test's process
# before the page's kill, which would end that one. No process has an id as large as the bound.
gone_pid="$(cat /proc/sys/kernel/pid_max)"
export DUVO3_E2E_PROGRAMS="$programs" DUVO3_E2E_SLEEPER="$sleeper_pid"
export DUVO3_E2E_ENDED="$zombie_pid $gone_pid"

e2e_start_copied_app "$duvo3_built" "$library" "$source_app"
log="$app/logs/duvocheck.log"

e2e_await_report "$log" 'DUVO-CHECKS'

[ -f "$log" ] && grep -E '(^|\] )(ok|FAIL|facts )' "$log" | sed 's/^\[[^]]*\] //'
failures=0
facts="$( [ -f "$log" ] && grep -o 'facts .*' "$log" | tail -1)"
case "$report" in
  "")
    # A crashed host, a lost duvo or a missing application log all end here.
    echo "FAIL: no report from the page"
    tail -20 "$tmp/err.txt"
    exit 1 ;;
  *missing*)
    echo "FAIL: $report"
    exit 1 ;;
esac
e2e_judge_closing "$report" app
[ "$facts" = "facts binPath=$prog/ workPath=$app/ hostname=$(hostname)" ] ||
  fail "the page saw '$facts'"
long="$(printf 'v%.0s' $(seq 2000))"
[ "$(cat "$files/settings.ini")" = "$(printf '; kept\n[main]\nNAME=plain\nother=1\n[more]\r\nlong=%s\r' "$long")" ] ||
  fail "settings.ini holds: $(head -c 200 "$files/settings.ini" | od -c | head -5)"
python3 -c 'import sys
expected = b"\xff\xfe" + "; kept\r\n[main]\r\nname=w\u00e9\r\nother=1\r\n".encode("utf-16-le")
sys.exit(0 if open(sys.argv[1], "rb").read() == expected else 1)' "$wide_ini" ||
  fail "wide.ini holds: $(od -c "$wide_ini" | head -5)"
for _ in $(seq 6000); do
  [ -f "$programs/record.sh.record" ] && break
  sleep 0.01
done
[ "$(cat "$programs/record.sh.record" 2>/dev/null)" = "$(printf '%s\n[two words]\n[; touch %s/injected]\n[$HOME]' "$programs" "$programs")" ] ||
  fail "the recorder saw: $(cat "$programs/record.sh.record" 2>/dev/null)"
[ ! -e "$programs/injected" ] || fail "a shell ran the parameters"
# Ended by the page: a zombie of this shell's or gone.
for _ in $(seq 6000); do
  state="$(sed 's/.*) //' "/proc/$sleeper_pid/stat" 2>/dev/null | cut -c1)"
  [ -z "$state" ] || [ "$state" = Z ] && break
  sleep 0.01
done
[ -z "$state" ] || [ "$state" = Z ] || fail "the sleeper still runs"
if [ "$failures" -eq 0 ]; then
  echo "$report"
  echo "all checks passed"
fi
exit "$failures"
