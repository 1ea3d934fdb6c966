#!/usr/bin/env bash
# Another local user cannot leave an application hanging in silence. The test makes two users
# of its own: the victim runs the host, the taker first makes, as empty files of its own, the
# names in /dev/shm that the victim's application would have used before (the stores, the
# lock files). As root the host would open any file, so the victim is an unprivileged user.
#   1. The host works all the same: the start page's first calls return and the window it
#      opens gets its dwin.
#   2. Where the host cannot have what it needs (its private folder taken by the taker), it
#      ends at once and says, on stderr and in the host log, what stands in the way and whose
#      it is.
#   3. An application whose "cache_path" is its own folder, which others may
#      use: the folder keeps its mode and what the engine writes there is the victim's alone.
#   4. XDG_RUNTIME_DIR names a folder the taker made and the victim may write in, where the
#      taker placed the download tasks' lock file: as a link into the victim's home, or as a
#      file of its own that it keeps locked. The victim's downloads neither create the file
#      the link points to nor wait for the taker's lock.
# The users are removed at the end; users that an aborted earlier run left are removed first.
# Usage: other_users_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE SERVER
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
server="$4"
here="$(dirname "$0")"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_require_tools useradd userdel setpriv python3 getent
[ "$(id -u)" = 0 ] || { echo "FAIL: the test makes users and must run as root"; exit 1; }

# The test's users carry the test's process id: several runs at once never share one, and a
# user whose run has ended (an aborted run) is known as a leftover.
user_prefix="duvo3t-"
victim="${user_prefix}v-$$"
taker="${user_prefix}t-$$"
# remove_user USER: the user and what it left in /dev/shm.
remove_user() {
  local uid
  uid="$(id -u "$1" 2>/dev/null)" || return 0
  find /dev/shm -maxdepth 1 -user "$uid" -delete 2>/dev/null
  userdel -f "$1" 2>/dev/null
}
for user in $(getent passwd | cut -d: -f1 | grep -E "^${user_prefix}[vt]-[0-9]+\$"); do
  kill -0 "${user##*-}" 2>/dev/null || remove_user "$user"
done

e2e_make_scratch
# The users reach their homes and the program through the scratch folder.
chmod 711 "$tmp"
e2e_cleanup_more() {
  if [ -n "${host_pid:-}" ]; then kill "$host_pid" 2>/dev/null; wait "$host_pid" 2>/dev/null; fi
  host_pid=""
  if [ -n "${holder_pid:-}" ]; then kill "$holder_pid" 2>/dev/null; wait "$holder_pid" 2>/dev/null; fi
  holder_pid=""
  remove_user "$victim"
  remove_user "$taker"
}
for user in "$victim" "$taker"; do
  useradd -m -d "$tmp/home-$user" -s /bin/sh "$user" || { echo "FAIL: useradd $user"; exit 1; }
done
victim_uid="$(id -u "$victim")"
victim_home="$tmp/home-$victim"
failures=0

# The victim may use the test display: the display's cookie in a file of its own.
victim_auth="$victim_home/.Xauthority"
if [ -n "${XAUTHORITY:-}" ]; then
  cp "$XAUTHORITY" "$victim_auth" && chown "$victim:" "$victim_auth" && chmod 600 "$victim_auth"
fi

# "${as_victim[@]}" COMMAND...: runs COMMAND as the victim in the same process (no child in
# between, so $host_pid is the host's), with the victim's home and display cookie and without
# root's per-user folders; VAR=VALUE words may come first. "${as_taker[@]}" likewise.
as_user() {
  printf '%s\n' setpriv "--reuid=$1" "--regid=$1" --init-groups -- \
    env -u XDG_RUNTIME_DIR -u XDG_STATE_HOME -u XDG_CACHE_HOME -u XDG_CONFIG_HOME \
    "HOME=$tmp/home-$1" "XAUTHORITY=$victim_auth"
}
mapfile -t as_victim < <(as_user "$victim")
mapfile -t as_taker < <(as_user "$taker")

# An application of the victim's own, with its id.
make_app() {
  app="$victim_home/$1"
  cp -r "$source_app" "$app"
  sed -i "s/@APP_ID@/$2/" "$app/manifest.json"
  chown -R "$victim:" "$app"
}

# The program: root's, which the victim may run but not change; its host log then goes to
# the victim's state folder.
prog="$tmp/prog"
e2e_make_program "$prog" "$duvo3_built" "$library"
chmod -R a+rX "$prog"

# 1. Every name the application's objects had in /dev/shm, taken by the taker first.
id="duvo3-e2e-other-users-$$"
prefix="$(e2e_object_prefix "$id" "$victim_uid")"
make_app app "$id"
taken=()
for suffix in -registry -replies .gate .users .single; do
  taken+=("/dev/shm/$prefix$suffix")
done
(umask 077 && "${as_taker[@]}" touch "${taken[@]}") || fail "the taker could not take the names"
start_host "${as_victim[@]}" "$prog/duvo3" "--app=$app"
e2e_await_report "$app/logs/otherusers.log" "WINDOW-UP"
note_children
echo "--- names taken in /dev/shm: ${report:-no report}"
if [ "$report" != "WINDOW-UP main shared" ]; then
  if kill -0 "$host_pid" 2>/dev/null; then
    fail "the host hangs without a word: ${report:-no window came up}"
  else
    fail "the host ended although it could work: $(tail -3 "$tmp/err.txt")"
  fi
  grep -s 'FAIL' "$app/logs/otherusers.log"
fi
kill "$host_pid" 2>/dev/null
await_host 60
left="$(children_left)"
[ -z "$left" ] || fail "processes left after the host ended: $left"
for name in "${taken[@]}"; do
  [ "$(stat -c %U "$name" 2>/dev/null)" = "$taker" ] || fail "$name is not the taker's any more"
done

# 2. The folder the victim's host keeps its lock files in (there is no runtime folder, and
#    the state folder named is one that users share), taken by the taker first.
shared_state="$tmp/shared-state"
mkdir -m 1777 "$shared_state"
taken_folder="$shared_state/duvo3/runtime-$(hostname | tr -c 'A-Za-z0-9.\n-' '_')"
"${as_taker[@]}" mkdir -p -m 0777 "$taken_folder" || fail "the taker could not take the folder"
id2="duvo3-e2e-other-users-folder-$$"
make_app app2 "$id2"
# The victim's own program folder, where the host log goes.
own_prog="$victim_home/prog"
cp -r "$prog" "$own_prog"
chown -R "$victim:" "$own_prog"
start_host "${as_victim[@]}" "XDG_STATE_HOME=$shared_state" "$own_prog/duvo3" "--app=$app"
await_host 60
note_children
said="$taken_folder belongs to user $taker (uid $(id -u "$taker"))"
echo "--- folder taken: exit code $host_rc"
[ "$host_rc" = 1 ] || fail "the host did not end at once with exit code 1 ($host_rc)"
grep -qF "$said" "$tmp/err.txt" || fail "stderr does not say whose the folder is: $(cat "$tmp/err.txt")"
grep -qF "$said" "$own_prog/duvo3.log" 2>/dev/null ||
  fail "the host log does not say whose the folder is: $(cat "$own_prog/duvo3.log" 2>/dev/null)"

# 3. An application that names its own folder as the engine's data folder ("cache_path": ".")
#    and is open to the other users of the machine: the folder keeps its mode, and what the
#    engine writes into it is the victim's alone.
id4="duvo3-e2e-other-users-cache-$$"
make_app app-cache "$id4"
sed -i 's/"index": "index.html",/"index": "index.html", "cache_path": ".",/' "$app/manifest.json"
chmod 755 "$app"
touch "$tmp/before-cache"
start_host "${as_victim[@]}" "$prog/duvo3" "--app=$app"
e2e_await_report "$app/logs/otherusers.log" "WINDOW-UP"
note_children
echo "--- the application's folder as its data folder: ${report:-no report}"
[ "$report" = "WINDOW-UP main shared" ] || fail "the application did not run: ${report:-no report}"
kill "$host_pid" 2>/dev/null
await_host 60
[ "$(stat -c %a "$app")" = 755 ] || fail "the application's folder lost its mode: $(stat -c %a "$app")"
# The host's own logs keep the modes they always had; what stands in a folder that others
# may not enter is out of their reach.
open_files="$(find "$app" -mindepth 1 \( -path "$app/logs" -o -type d ! -perm /011 \) -prune -o \
                -newer "$tmp/before-cache" -perm /077 -printf '%p %m\n')"
[ -z "$open_files" ] || fail "the engine wrote what others may read: $open_files"

# 4. The taker's runtime folder, open to everyone, named as the victim's: the lock file of the
#    victim's downloads placed there (case: what the taker places, and the check after three
#    downloads). Three downloads that each waited for the taker's lock would take 9 s.
e2e_start_transfer_server "$server"
taker_home="$tmp/home-$taker"
taker_runtime="$taker_home/run"
"${as_taker[@]}" sh -c "chmod 711 '$taker_home' && mkdir -m 777 '$taker_runtime' && chmod 777 '$taker_runtime'" ||
  fail "the taker could not make its runtime folder"
planted="$victim_home/planted-by-$taker"
lock_file="$taker_runtime/duvo3-DtMutex.lock"
for case in link held; do
  rm -f "$lock_file" "$planted"
  case "$case" in
    link) "${as_taker[@]}" ln -s "$planted" "$lock_file" || fail "$case: the taker could not place the link" ;;
    held)
      # A file everyone may open, locked by the taker until the test ends it; "held" tells
      # the lock is had.
      rm -f "$taker_runtime/held"
      "${as_taker[@]}" python3 -c '
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o666)
os.fchmod(fd, 0o666)
fcntl.flock(fd, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(600)' "$lock_file" "$taker_runtime/held" &
      holder_pid=$!
      for _ in $(seq 300); do [ -e "$taker_runtime/held" ] && break; sleep 0.1; done
      [ -e "$taker_runtime/held" ] || fail "$case: the taker did not get its lock" ;;
  esac
  id3="duvo3-e2e-other-users-runtime-$case-$$"
  make_app "app-$case" "$id3"
  sed -i 's/"index.html"/"download.html"/' "$app/manifest.json"
  printf 'var SERVER = "%s", DIR = "%s";\n' "$base" "$app" > "$app/server.js"
  chown "$victim:" "$app/server.js"
  start_host "${as_victim[@]}" "XDG_RUNTIME_DIR=$taker_runtime" "$prog/duvo3" "--app=$app"
  e2e_await_report "$app/logs/otherusers.log" "DOWNLOADED"
  note_children
  echo "--- runtime folder of the taker's, lock file $case: ${report:-no report}"
  took="$(echo "$report" | sed -n 's/^DOWNLOADED in \([0-9]*\) ms$/\1/p')"
  if [ -z "$took" ]; then
    fail "$case: the downloads did not end: ${report:-no report} $(tail -3 "$tmp/err.txt")"
  elif [ "$took" -ge 6000 ]; then
    fail "$case: the downloads waited for the taker's lock ($took ms)"
  fi
  [ ! -e "$planted" ] && [ ! -L "$planted" ] || fail "$case: a file was made through the taker's link"
  kill "$host_pid" 2>/dev/null
  await_host 60
  if [ -n "${holder_pid:-}" ]; then kill "$holder_pid" 2>/dev/null; wait "$holder_pid" 2>/dev/null; fi
  holder_pid=""
done

if [ "$failures" -eq 0 ]; then echo "all other-user checks passed"; exit 0; fi
exit 1
