#!/usr/bin/env bash
# The host's start-up from the outside: a second start of an application hands its command
# line to the running instance and ends; without one, the start-up runs to its end; the
# library folder, the error texts, engine sub-processes and the automatic-start entry.
# Usage: startup_test.sh DUVO3 MAIN_WINDOW_STAND_IN EXAMPLE_APP_FOLDER WEB_EXTENSION
set -uo pipefail
duvo3_built="$1"
stand_in="$2"
example="$3"
web_extension="$4"
. "$(dirname "$0")/support/e2e_common.sh"
e2e_require_display
e2e_require_tools 7zz

stand_in_pid=""
e2e_cleanup_more() {
  if [ -n "$stand_in_pid" ]; then kill "$stand_in_pid" 2>/dev/null; wait "$stand_in_pid" 2>/dev/null; fi
}
e2e_make_scratch

failures=0
pass() { echo "ok: $*"; }

# A program folder of its own: config.ini names a library folder that holds the engine side of
# the host, and the program folder itself has no "bin" (so only an accepted dllpath lets the
# start-up through).
prog="$tmp/prog"
mkdir -p "$tmp/lib/bin"
e2e_make_program "$prog" "$duvo3_built" "$tmp/lib/"
cp "$web_extension" "$tmp/lib/bin/libduvo3-webext.so"
duvo3="$prog/duvo3"

app="$tmp/apps/hello world"
mkdir -p "$tmp/apps"
cp -r "$example" "$app"
app_id="duvo3-example-hello"
# The runs that get through the start-up go on into the engine; a start page that closes the
# application's only browser once loaded lets them end by themselves.
closing_page='<!DOCTYPE html><html><body><script>
window.addEventListener("load", () => setTimeout(() => window.close(), 200));
</script></body></html>'
printf '%s\n' "$closing_page" > "$app/index.html"

start_stand_in() {
  : > "$tmp/stand_in.out"
  "$stand_in" "$1" > "$tmp/stand_in.out" 2> "$tmp/stand_in.err" &
  stand_in_pid=$!
  for _ in $(seq 600); do
    grep -q '^ready$' "$tmp/stand_in.out" && return 0
    kill -0 "$stand_in_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "stand-in did not start: $(cat "$tmp/stand_in.err")"
  return 1
}
stop_stand_in() {
  kill "$stand_in_pid" 2>/dev/null; wait "$stand_in_pid" 2>/dev/null; stand_in_pid=""
}
# Runs duvo3 with a time limit (generous: a run through the engine starts its processes, which
# takes long on a busy machine); sets rc, out and err.
run_duvo3() {
  timeout 120 "$@" > "$tmp/run.out" 2> "$tmp/run.err"
  rc=$?
  out="$(cat "$tmp/run.out")"
  err="$(cat "$tmp/run.err")"
}

# 1. A second start hands its arguments to the running instance and ends at once.
if start_stand_in "$app_id"; then
  run_duvo3 "$duvo3" "--app=$app" "two words" --proxy=1
  received=""
  for _ in $(seq 600); do
    received="$(grep '^1 \[' "$tmp/stand_in.out")" && break
    sleep 0.1
  done
  expected="1 [\"$duvo3\",\"--app=$app\",\"two words\",\"--proxy=1\"]"
  if [ "$rc" -eq 0 ] && [ "$received" = "$expected" ]; then
    pass "second start handed over its launch parameters"
  else
    fail "hand-over: rc=$rc received='$received' expected='$expected' err='$err'"
  fi
  # It stopped before the start page check and the log folder.
  [ ! -e "$app/logs" ] || fail "hand-over went on after handing over"
  stop_stand_in
fi

# 2. Without a running instance the start-up runs to its end and prepares the log folder;
# a locale that does not exist changes nothing.
run_duvo3 env LC_ALL=xx_XX.bogus LANG=xx_XX.bogus "$duvo3" "--app=$app"
if [ "$rc" -eq 0 ] && [ -d "$app/logs" ]; then
  pass "first start ran through the engine to its end"
else
  fail "first start: rc=$rc err='$err'"
fi

# 3. "repeatrundisabled": false lets a second instance start normally.
app2="$tmp/apps/again"
cp -r "$example" "$app2"
printf "%s\n" "$closing_page" > "$app2/index.html"
sed -i 's/"repeatrundisabled": true/"repeatrundisabled": false/' "$app2/manifest.json"
if start_stand_in "$app_id"; then
  run_duvo3 "$duvo3" "--app=$app2"
  rc2=$rc
  # A hand-over of the first application afterwards reaches the stand-in after anything the
  # second one could have handed over: once it is there, nothing else came.
  run_duvo3 "$duvo3" "--app=$app" --marker
  for _ in $(seq 600); do
    grep -q -- '--marker' "$tmp/stand_in.out" && break
    sleep 0.1
  done
  rc=$rc2
  if [ "$rc" -eq 0 ] && [ -d "$app2/logs" ] && grep -q -- '--marker' "$tmp/stand_in.out" &&
     [ "$(grep -c '^1 ' "$tmp/stand_in.out")" -eq 1 ]; then
    pass "repeatrundisabled false starts a second instance"
  else
    fail "repeatrundisabled false: rc=$rc out=$(cat "$tmp/stand_in.out")"
  fi
  stop_stand_in
fi

# 4. Start-up errors go to stderr and the host log, both naming what was looked for; the exit
# code says the start-up failed. Without a display there is no box.
mkdir -p "$tmp/empty"
run_duvo3 env -u DISPLAY "$duvo3" "--app=$tmp/empty"
missing="应用配置文件不存在！ $tmp/empty/manifest.json: No such file or directory"
if [ "$rc" -eq 1 ] && [ "$err" = "启动出错: $missing" ] && grep -qF "启动出错: $missing" "$prog/duvo3.log"; then
  pass "missing manifest reported"
else
  fail "missing manifest: rc=$rc err='$err'"
fi
# An application that would start: without a display the engine cannot, and says so on
# stderr besides its host log record.
: > "$prog/duvo3.log"
run_duvo3 env -u DISPLAY "$duvo3" "--app=$app"
if [ "$rc" -eq 1 ] && [ "$err" = "duvo3: no display: set DISPLAY to an X server" ] &&
   grep -qF "[Engine Error]:no display" "$prog/duvo3.log"; then
  pass "no display reported on stderr"
else
  fail "no display: rc=$rc err='$err' log='$(cat "$prog/duvo3.log")'"
fi
app3="$tmp/apps/nostart"
cp -r "$example" "$app3"
sed -i 's/"index.html"/"missing.html"/' "$app3/manifest.json"
run_duvo3 env -u DISPLAY "$duvo3" "--app=$app3"
if [ "$rc" -eq 1 ] && [[ "$err" == *"无效的应用初始路径！"* ]]; then
  pass "missing start page reported"
else
  fail "missing start page: rc=$rc err='$err'"
fi
printf '{"manifest_version": 1, "name": ["not text"]}' > "$tmp/empty/bad.json"
run_duvo3 env -u DISPLAY "$duvo3" "--app=$app" "--manifest=$tmp/empty/bad.json"
if [ "$rc" -eq 1 ] && [[ "$err" == *"应用配置文件格式有误！"* ]]; then
  pass "unreadable manifest value reported"
else
  fail "manifest value: rc=$rc err='$err'"
fi
# A number far longer than any double, which JSON allows, is read without deep recursion: the
# start ends with status 1 and a line (this manifest names no start page), never a crash.
{ printf '{"manifest_version": 1, "name": 0.'; head -c 300000 /dev/zero | tr '\0' 7; printf '}'; } \
  > "$tmp/empty/long.json"
run_duvo3 env -u DISPLAY "$duvo3" "--app=$app" "--manifest=$tmp/empty/long.json"
if [ "$rc" -eq 1 ] && [[ "$err" == "启动出错: "* ]]; then
  pass "a manifest value of 300,000 digits read and its start refused with a line"
else
  fail "long number: rc=$rc err='${err:0:300}'"
fi

# 5. With a display the error is a box; OK ends the process with the failure status. The
# host log line and stderr name what was looked for all the same, which the box leaves out.
# The box can take a while to map while the other end-to-end tests load the display.
: > "$prog/duvo3.log"
timeout 180 "$duvo3" "--app=$tmp/empty" > /dev/null 2> "$tmp/box.err" &
box_pid=$!
# One search at a time: a window of another test that goes while xdotool walks the tree ends
# that search with an X error, so a failed search is simply tried again.
box=""
for _ in $(seq 240); do
  box="$(timeout 5 xdotool search --name '^启动出错$' 2>/dev/null | head -n 1)"
  [ -n "$box" ] && break
  kill -0 "$box_pid" 2>/dev/null || break
  sleep 0.5
done
if [ -n "$box" ]; then
  # Other tests on the same display may hold the keyboard for a moment: press again if the box
  # is still there after a while.
  for press in $(seq 300); do
    kill -0 "$box_pid" 2>/dev/null || break
    if [ $((press % 20)) -eq 1 ]; then
      timeout 10 xdotool windowfocus --sync "$box" 2>/dev/null
      xdotool key Return
    fi
    sleep 0.1
  done
fi
wait "$box_pid"
box_rc=$?
if [ -n "$box" ] && [ "$box_rc" -eq 1 ] && grep -qF "启动出错: $missing" "$prog/duvo3.log" &&
   [ "$(cat "$tmp/box.err")" = "启动出错: $missing" ]; then
  pass "error box shown and closed, its detail on stderr"
else
  fail "error box: window='$box' rc=$box_rc err='$(cat "$tmp/box.err")' log='$(cat "$prog/duvo3.log")'"
fi

# 6. An engine sub-process reads no manifest and ends with code 0.
run_duvo3 env -u DISPLAY "$duvo3" "--app=$tmp/empty" --type=renderer
if [ "$rc" -eq 0 ] && [ -z "$err" ]; then
  pass "sub-process ends after the common steps"
else
  fail "sub-process: rc=$rc err='$err'"
fi

# 7. No library folder anywhere: the host log and stderr say so and nothing else happens.
prog2="$tmp/prog2"
e2e_make_program "$prog2" "$duvo3_built" "$tmp/empty/"
rm -rf "$app/logs"
run_duvo3 "$prog2/duvo3" "--app=$app"
if [ "$rc" -eq 1 ] && grep -q 'DLL路径设置有误！' "$prog2/duvo3.log" && [ "$err" = '["启动出错"]:DLL路径设置有误！' ] &&
   [ ! -e "$app/logs" ]; then
  pass "missing library folder logged and on stderr"
else
  fail "library folder: rc=$rc err='$err' log='$(cat "$prog2/duvo3.log" 2>/dev/null)'"
fi

# 8. "--autorun=" writes an autostart entry that starts this program for the application.
mkdir -p "$tmp/config"
run_duvo3 env XDG_CONFIG_HOME="$tmp/config" "$duvo3" "--app=$app" --autorun=hello-auto
entry="$tmp/config/autostart/hello-auto.desktop"
if [ "$rc" -eq 0 ] && grep -qF "Exec=\"$duvo3\" \"--app=$app/\"" "$entry" 2>/dev/null; then
  pass "autostart entry written"
else
  fail "autostart: rc=$rc entry='$(cat "$entry" 2>/dev/null)'"
fi

# 9. "--dvo=" with an empty value is no installation: the start-up goes on.
rm -rf "$app/logs"
run_duvo3 "$duvo3" "--app=$app" --dvo=
if [ "$rc" -eq 0 ] && [ -d "$app/logs" ]; then
  pass "empty --dvo= ignored"
else
  fail "empty --dvo=: rc=$rc err='$err'"
fi

# 10. A relative "--app=" folder is taken from where the program was started.
rm -rf "$app2/logs"
(cd "$tmp/apps" && run_duvo3 "$duvo3" "--app=again" && [ "$rc" -eq 0 ] && [ -d "$app2/logs" ])
if [ $? -eq 0 ]; then
  pass "relative application folder"
else
  fail "relative application folder: $(cat "$tmp/run.err")"
fi

# 11. "--dvo=" installs the package (files encrypted, no white list) and ends; the installed
# application then starts from its encrypted manifest.
(cd "$app" && 7zz a -bd -y "$tmp/hello.dvo" manifest.json index.html > /dev/null)
run_duvo3 env -u DISPLAY "$duvo3" "--dvo=$tmp/hello.dvo" "--install=$tmp/installed"
if [ "$rc" -eq 0 ] && [ -s "$tmp/installed/index.html" ] && ! grep -q manifest_version "$tmp/installed/manifest.json" \
   && [ ! -e "$tmp/installed/logs" ]; then
  pass "package installed encrypted, start-up ended"
else
  fail "package: rc=$rc err='$err' log='$(tail -n 2 "$prog/duvo3.log" 2>/dev/null)'"
fi
run_duvo3 "$duvo3" "--app=$tmp/installed"
if [ "$rc" -eq 0 ] && [ -d "$tmp/installed/logs" ] && [ -z "$err" ]; then
  pass "installed application starts from its encrypted manifest"
else
  fail "installed application: rc=$rc err='$err'"
fi

# 12. Logs over their limits are moved aside at start; one at its limit stays.
rm -rf "$app/logs"; mkdir -p "$app/logs"
head -c 1048577 /dev/zero > "$app/logs/hello.log"
head -c 3145728 /dev/zero > "$prog/duvo3.log"
run_duvo3 "$duvo3" "--app=$app"
rotated_app="$(ls "$app/logs" | grep -E '^hello-[0-9]+\.log$')"
if [ "$rc" -eq 0 ] && [ -n "$rotated_app" ] && [ ! -e "$app/logs/hello.log" ] \
   && [ "$(stat -c %s "$prog/duvo3.log")" -eq 3145728 ] && ! ls "$prog" | grep -qE '^duvo3-[0-9]+\.log$'; then
  pass "application log rotated, host log at its limit kept"
else
  fail "rotation: rc=$rc logs='$(ls "$app/logs")' prog='$(ls "$prog")' err='$err' host log: $(tail -c 600 "$prog/duvo3.log" | tr -d '\0')"
fi
printf 'x' >> "$prog/duvo3.log"
run_duvo3 "$duvo3" "--app=$app"
if [ "$rc" -eq 0 ] && ls "$prog" | grep -qE '^duvo3-[0-9]+\.log$' && [ ! -e "$prog/duvo3.log" ]; then
  pass "host log one byte over its limit rotated"
else
  fail "host log rotation: rc=$rc prog='$(ls "$prog")'"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all passed"
