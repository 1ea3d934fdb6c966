#!/usr/bin/env bash
# Downloads never destroy or plant files, end to end: the application, its windows and its
# pages download from the local web server files whose names are already taken where they go
# (the user's download folder, or a folder the application named) and in the application's
# folder. Each case reports its owner's last update to the console (the application log keeps
# it); the script reads the folders: every file that was there is as it was, each download is
# under the first free name beside it, a download that failed left nothing, and the
# application's folder holds what it held; each saved download has the mode of the user's new
# files, also where the engine's data folder is one the manifest names (its network process
# then makes its own files for the user alone, as the script checks). Two runs: the manifest's
# downloads silent with a data folder of its own, then the engine's own way.
# Usage: download_names_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS EVENTS_JS SERVER
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
checks_js="$4"
events_js="$5"
server="$6"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/page_checks.sh"
e2e_require_display
e2e_require_tools python3 cmp
e2e_make_scratch
failures=0
export GSETTINGS_BACKEND=memory
# The usual umask, under which a new file is readable by others.
umask 022

# The user's machine: a home with a download folder the user set up, already holding files.
export HOME="$tmp/home" XDG_STATE_HOME="$tmp/state" XDG_CONFIG_HOME="$tmp/home/.config"
user_folder="$HOME/Downloads"
# The folder an application names for its downloads, also holding files already.
chosen="$tmp/chosen"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME"
printf 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n' > "$XDG_CONFIG_HOME/user-dirs.dirs"
e2e_start_event_servers "$server"
# What the server sends for a download (serve.py).
python3 -c 'import sys; sys.stdout.buffer.write(b"duvo3 window download\n" * 45 + b"0123456789")' \
  > "$tmp/download.bin"

# One row a case: its id, its owner (app: the application page under the manifest's options;
# win: a window's own page; page: a page of a window), whether its downloads are silent, the
# folder it names (- for none: the user's download folder then, silent or not), the server's
# name for the file (taken in that folder, and the names of the application's own files taken
# in its folder too), the name the file must have, the last state (2 saved, 0 failed) and
# the HTTP status the server answers with (- for 200; 500 fails the download once it has its
# file).
quiet_cases="app-quiet app true - index.html index_(1).html 2 -
win-quiet win true - win.html win_(1).html 2 -
page-quiet page true - page.html page_(1).html 2 -
win-chosen win true chosen w.bin w_(1).bin 2 -
page-chosen page true chosen p.tar.gz p_(1).tar.gz 2 -
page-failed page true chosen e.bin e_(1).bin 0 500"
engine_cases="app-engine app false - index.html index_(1).html 2 -
win-engine win false - win.html win_(1).html 2 -
page-engine page false - page.html page_(1).html 2 -
page-engine-failed page false - broken broken_(1) 0 500"

folder_of() { if [ "$1" = chosen ]; then echo "$chosen"; else echo "$user_folder"; fi; }

# run SILENT CASES [CACHE]: one run of the application whose manifest makes its downloads
# SILENT and names CACHE, a folder of the user's open to others, its "cache_path".
run() {
  local silent="$1" cases="$2" cache="${3:-}" id owner quiet folder name saved state status json="" dir ids="" open
  rm -rf "$tmp/app" "$tmp/source" "$user_folder" "$chosen"
  mkdir -p "$user_folder" "$chosen"
  [ -z "$cache" ] || { rm -rf "$cache"; mkdir -m 755 "$cache"; }
  while read -r id owner quiet folder name saved state status; do
    dir="$(folder_of "$folder")"
    printf "the user's own %s\n" "$name" > "$dir/$name"
    json="$json{\"id\": \"$id\", \"owner\": \"$owner\", \"name\": \"$name\", \"state\": $state,
      \"path\": \"$dir/${saved//_/ }\", \"status\": \"${status#-}\",
      \"options\": {\"silentDownload\": $quiet, \"showDownloadDlg\": false,
                   \"defaultDownloadPath\": \"$([ "$folder" = - ] || echo "$dir")\"}},"
    ids="$ids $id"
  done <<< "$cases"
  cp -r "$user_folder" "$tmp/user-before"
  cp -r "$chosen" "$tmp/chosen-before"

  staged="$tmp/source"
  cp -r "$source_app" "$staged"
  cp "$checks_js" "$events_js" "$staged/"
  printf '{"manifest_version": 1, "name": "downloadnames", "id": "duvo3-e2e-download-names",
  "version": "1.0.0", "index": "index.html", "logdir": "logs", "repeatrundisabled": true,
  "silentDownload": %s, "showDownloadDlg": false%s}\n' "$silent" \
    "${cache:+, \"cache_path\": \"$cache\"}" > "$staged/manifest.json"
  printf 'var SERVERS = {http: "http://127.0.0.1:%s", cases: [%s]};\n' "$http_port" "${json%,}" \
    > "$staged/servers.js"
  e2e_start_copied_app "$duvo3_built" "$library" "$staged"
  log="$app/logs/downloadnames.log"
  await_application_page
  # shellcheck disable=SC2086  # the ids are separate parts
  judge_parts 90 $ids
  kill "$host_pid" 2>/dev/null
  wait "$host_pid" 2>/dev/null
  host_pid=""

  # Every file that was there is there as it was; each saved download is whole under its free
  # name; nothing else is in either folder.
  local expected_user expected_chosen
  expected_user="$(cd "$tmp/user-before" && find . -type f | sort)"
  expected_chosen="$(cd "$tmp/chosen-before" && find . -type f | sort)"
  while read -r id owner quiet folder name saved state status; do
    dir="$(folder_of "$folder")"
    saved="${saved//_/ }"
    cmp -s "$dir/$name" <(printf "the user's own %s\n" "$name") ||
      fail "$id: the file '$name' that was there is $([ -e "$dir/$name" ] && echo changed || echo gone)"
    if [ "$state" = 2 ]; then
      cmp -s "$dir/$saved" "$tmp/download.bin" || fail "$id: the download is not whole at '$dir/$saved'"
      [ "$(stat -c %a "$dir/$saved" 2>/dev/null)" = 644 ] ||
        fail "$id: the download has mode '$(stat -c %a "$dir/$saved" 2>&1)', not 644"
      if [ "$folder" = chosen ]; then
        expected_chosen="$(printf '%s\n./%s' "$expected_chosen" "$saved" | sort)"
      else
        expected_user="$(printf '%s\n./%s' "$expected_user" "$saved" | sort)"
      fi
    fi
  done <<< "$cases"
  [ "$(cd "$user_folder" && find . | grep -vx '\.' | sort)" = "$expected_user" ] ||
    fail "the user's download folder holds: $(cd "$user_folder" && find . | grep -vx '\.' | sort | tr '\n' ' ')"
  [ "$(cd "$chosen" && find . | grep -vx '\.' | sort)" = "$expected_chosen" ] ||
    fail "the application's download folder holds: $(cd "$chosen" && find . | grep -vx '\.' | sort | tr '\n' ' ')"
  # The application's folder: its files as they were, and nothing new but its log.
  diff -r -x logs "$staged" "$app" > "$tmp/app-diff.txt" ||
    fail "the application's folder changed: $(head -5 "$tmp/app-diff.txt")"
  # What the engine wrote into the named data folder is the user's alone: nothing in it, or in
  # a folder that others may enter, is open to others.
  if [ -n "$cache" ]; then
    [ -e "$cache/cookies.sqlite" ] || fail "the engine wrote no cookie store into $cache"
    open="$(find "$cache" -mindepth 1 \( -perm /077 -printf '%p %m\n' \) -o \( -type d -prune \))"
    [ -z "$open" ] || fail "the engine's files open to others in the named data folder: $open"
  fi
  show_checks
  rm -rf "$tmp/user-before" "$tmp/chosen-before"
}

run true "$quiet_cases" "$tmp/cache"
run false "$engine_cases"

if [ "$failures" -eq 0 ]; then echo "all download name checks passed"; exit 0; fi
echo "--- stderr"; tail -20 "$tmp/err.txt"
exit 1
