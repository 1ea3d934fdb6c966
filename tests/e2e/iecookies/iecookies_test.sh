#!/usr/bin/env bash
# The IE views' cookies from a page, in the host itself: a page served by a local web server
# (with a browser cookie of its own) writes and reads IE cookies and checks that neither store
# sees the other's cookies; then a window's IE page shows a page of the server. The server
# notes which cookies each request carries: the IE page's the IE cookie, the browser pages'
# their own cookie only; the IE cookie with an expiry is kept in the application's IE store on
# disk.
# Usage: iecookies_test.sh DUVO3 LIBRARY_FOLDER TEST_FOLDER
set -uo pipefail
duvo3_built="$1"
library="$2"
here="$3"
. "$here/../support/e2e_common.sh"
. "$here/../support/host_run.sh"
e2e_require_display
e2e_require_tools python3
e2e_make_scratch

e2e_start_server "$tmp/port" python3 "$here/server.py" "$tmp" "$here/site" ||
  { echo "FAIL: the web server did not start"; exit 1; }
port="$(cat "$tmp/port")"

prog="$tmp/prog"
e2e_make_program "$prog" "$duvo3_built" "$library"
app="$tmp/app"
mkdir -p "$app"
cp "$here/app/index.html" "$app/"
# The engine's data (both cookie stores) in the application's own folder, new for each run.
sed -e "s/@PORT@/$port/" -e "s|@APP@|$app|" "$here/app/manifest.json.in" > "$app/manifest.json"
printf 'var PORT = %s;\n' "$port" > "$app/config.js"

start_host "$prog/duvo3" "--app=$app"
# The page's report, then the IE page's request.
for _ in $(seq 600); do
  grep -qs '^/ie.html ' "$tmp/requests.log" && break
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done

failures=0
[ -f "$tmp/report.txt" ] && grep -E '^(ok|FAIL) ' "$tmp/report.txt"
closing="$(grep '^IECOOKIE-CHECKS ' "$tmp/report.txt" 2>/dev/null)"
if [ -z "$closing" ]; then
  echo "FAIL: no report from the page"
  [ -f "$tmp/requests.log" ] && cat "$tmp/requests.log"
  tail -20 "$tmp/err.txt"
  exit 1
fi
e2e_judge_closing "$closing" app

# What the requests carried: the IE cookie of the page's host (not the other site's, not the
# browser cookie) on the IE page's, the browser cookie alone on the browser pages'.
carried() { grep "^$1 " "$tmp/requests.log" | head -1 | cut -d' ' -f2-; }
for check in "/ie.html|iec=v2; kept=k1|the IE page's request" \
             "/probe?from=browser|browser=b1|the browser page's request" \
             "/win.html|browser=b1|the window page's request"; do
  IFS='|' read -r path want what <<< "$check"
  got="$(carried "$path")"
  if [ "$got" = "$want" ]; then echo "ok   $what carries \"$want\""; else
    fail "$what carried \"$got\", not \"$want\""
  fi
done

# The cookie with an expiry is kept on disk in the application's IE store, not in the browser
# views' store.
stored() {
  [ -n "$1" ] && python3 - "$1" <<'PY'
import sqlite3, sys
rows = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True).execute(
    "SELECT value FROM moz_cookies WHERE name = 'kept'").fetchall()
print(",".join(value for (value,) in rows))
PY
}
ie_store="$(find "$app/cache" -path '*/ie/cookies.sqlite' | head -1)"
browser_store="$(find "$app/cache" -name cookies.sqlite ! -path '*/ie/*' | head -1)"
[ -n "$ie_store" ] || fail "no IE cookie store in the application's folder"
[ -n "$browser_store" ] || fail "no browser cookie store in the application's folder"
[ "$(stored "$ie_store")" = k1 ] || fail "the IE store on disk has kept=\"$(stored "$ie_store")\""
[ -z "$(stored "$browser_store")" ] || fail "the browser store on disk has the IE cookie"

if [ "$failures" -ne 0 ]; then
  cat "$tmp/requests.log"
  tail -20 "$tmp/err.txt"
  exit 1
fi
echo "all checks passed"
