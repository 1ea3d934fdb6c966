#!/usr/bin/env bash
# Page downloads and certificate errors end to end: the sample application's window places
# pages that download from the local web server with their own download options, and a page
# that listens to another page's certificate errors while it loads pages of the local HTTPS
# server (a self-signed certificate made here). Each page reports its checks to the console,
# which the application log keeps. The script answers the save dialog, reads the files the
# downloads saved (only the expected ones, never one outside the application's folders), the
# user's files that a download chosen to replace them left as they were when it was broken off
# or cancelled, and the requests the servers received.
# Usage: page_downloads_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS EVENTS_JS SERVER
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
checks_js="$4"
events_js="$5"
server="$6"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../windows/x11_windows.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_require_tools xdotool xprop openssl python3
e2e_make_scratch
failures=0
# No settings service on the test display: the toolkit keeps its settings in memory.
export GSETTINGS_BACKEND=memory

mkdir -p "$tmp/home" "$tmp/state"
# A user without a download folder of their own: the home folder takes the downloads.
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state" XDG_CONFIG_HOME="$tmp/home/.config"
e2e_start_event_servers "$server"

staged="$tmp/source"
cp -r "$source_app" "$staged"
cp "$checks_js" "$events_js" "$staged/"
app="$tmp/app"
cert_der="$(openssl x509 -in "$tmp/cert.pem" -outform DER | base64 -w0)"
# "outside" is a folder nobody makes: a download that reaches it escaped its folder.
printf 'var SERVERS = {http: "http://127.0.0.1:%s", https: "https://127.0.0.1:%s", otherHttps: "https://127.0.0.2:%s", certDer: "%s", appDir: "%s", userDownloads: "%s", dialogTarget: "%s", dialogReplaced: "%s", keptCut: "%s", keptCancel: "%s", outside: "%s"};\n' \
  "$http_port" "$https_port" "$other_https_port" "$cert_der" "$app" "$HOME" "$app/chosen.bin" "$app/replaced.bin" \
  "$app/kept-cut.bin" "$app/kept-cancel.bin" "$tmp/outside" > "$staged/servers.js"
# The user's older files that the save dialog's answers replace: the second answer's whole, the
# third's broken off and the fourth's cancelled, which leave theirs as they were.
for older in replaced kept-cut kept-cancel; do printf 'an older file\n' > "$staged/$older.bin"; done
chmod 600 "$staged/kept-cut.bin"
e2e_start_copied_app "$duvo3_built" "$library" "$staged"
log="$app/logs/pagedownloads.log"
await_application_page
e2e_await_report "$log" 'DWIN-DONE pages '
judge_report pages

# The save dialogs of the page "dialog" (titled by the host's name): the path typed into one
# gets the file. A path that is there asks whether to replace it in a dialog of its own, and
# the answer is yes (its default button).
question_window() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$host_pid" 2>/dev/null); do
    [ "$id" = "$1" ] && continue
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && echo "$id"
  done | head -1
}
answer_save_dialog() {
  local window question
  window="$(e2e_dialog_window "$host_pid" duvo3)"
  [ -n "$window" ] || { fail "no save dialog for $1"; return; }
  # Keys can reach the dialog before its name field takes them on a busy machine, and a Return
  # may only close the name's completions: while the dialog stays, Return is pressed again, and
  # after a few the answer is typed again.
  for attempt in 1 2 3; do
    timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null
    sleep 0.3
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 5 "$1"
    for _ in 1 2 3 4 5; do
      question="$(question_window "$window")"
      if [ -n "$question" ]; then
        [ "${2:-}" = replace ] || fail "the save dialog asked to replace $1"
        timeout 10 xdotool windowfocus --sync "$question" 2>/dev/null
        sleep 0.3
      fi
      xdotool key Return
      for _ in $(seq 20); do
        xdotool getwindowname "$window" > /dev/null 2>&1 || return 0
        sleep 0.1
      done
    done
    echo "the save dialog is still shown after answer $attempt"
  done
}
answer_save_dialog "$app/chosen.bin"
answer_save_dialog "$app/replaced.bin" replace
answer_save_dialog "$app/kept-cut.bin" replace
answer_save_dialog "$app/kept-cancel.bin" replace

judge_parts 240 held folder app-folder hostile short dialog cert-watch

# The cancelled download ends when the server notices that nobody reads it any more; its file
# beside the old one is gone soon after.
for _ in $(seq 1500); do
  grep -q '^http trickle-end /download?n=kept-cancel' "$tmp/hits" && break
  sleep 0.1
done
sent="$(sed -n 's|^http trickle-end /download?n=kept-cancel.* sent=||p' "$tmp/hits")"
if [ -z "$sent" ] || [ "$sent" -ge 1000 ]; then
  fail "the cancelled download was not given up: sent '${sent:-no end}'"
fi
leftovers() { find "$app" -maxdepth 1 -name '.*' -type f; }
for _ in $(seq 300); do [ -z "$(leftovers)" ] && break; sleep 0.1; done
# A download that failed or was cancelled leaves the file it would have replaced as it was.
for kept in kept-cut kept-cancel; do
  cmp -s "$app/$kept.bin" "$staged/$kept.bin" || fail "$kept.bin was not kept: '$(head -c 40 "$app/$kept.bin" 2>&1)'"
done
[ "$(stat -c %a "$app/kept-cut.bin" 2>/dev/null)" = 600 ] || fail "kept-cut.bin lost its mode"

# The files: each where its options or the dialog put it, whole; nothing else anywhere.
for saved in saved/folder.bin chosen.bin replaced.bin saved/up.bin saved/abs.bin; do
  size="$(stat -c %s "$app/$saved" 2>/dev/null)"
  [ "$size" = 1000 ] || fail "$saved was not saved whole: '${size:-no file}'"
done
cmp -s "$app/replaced.bin" "$app/chosen.bin" || fail "replaced.bin does not hold the download"
# Without a folder of its own the page's download goes to the user's, never into the
# application.
size="$(stat -c %s "$HOME/app-folder.bin" 2>/dev/null)"
[ "$size" = 1000 ] || fail "app-folder.bin was not saved whole in the user's folder: '${size:-no file}'"
new_files="$(cd "$app" && find . -type f ! -path './logs/*' | sort)"
old_files="$(cd "$staged" && find . -type f | sort)"
unexpected="$(comm -23 <(echo "$new_files") <(echo "$old_files") |
  grep -vxE './saved/(folder|up|abs)\.bin|./chosen\.bin')"
[ -z "$unexpected" ] || fail "files the downloads should not have written in the application: $unexpected"
[ ! -e "$tmp/outside" ] || fail "a download escaped to $(find "$tmp/outside")"
escaped="$(find "$tmp" -maxdepth 1 -type f ! -name ports ! -name hits ! -name cert.pem ! -name key.pem \
  ! -name out.txt ! -name err.txt)"
[ -z "$escaped" ] || fail "a download escaped its folder: $escaped"

# The posted form reached the server; the held download wrote nothing.
grep -qx 'http POST /download?n=held&name=held.bin field=one&other=two+words' "$tmp/hits" ||
  fail "the form's POST did not reach the server: $(grep POST "$tmp/hits")"

# Only the requests their listener allowed reached the HTTPS server.
for allowed in allow text-true; do
  grep -qx "https /cert?$allowed" "$tmp/hits" || fail "the allowed page '$allowed' was not requested"
done
for refused in plain one yes throws; do
  ! grep -qx "https /cert?$refused" "$tmp/hits" || fail "the refused page '$refused' was requested"
done

show_checks
kill -0 "$host_pid" 2>/dev/null || fail "the host ended"
if [ "$failures" -eq 0 ]; then echo "all page download and certificate checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
