#!/usr/bin/env bash
# Loads that the host makes itself on a page's behalf, asked for by pages of an untrusted origin
# (a local web server not in "trustedOrigins") and by the application's own pages, each naming
# an application page with a query and a hash of its own: popups of a tab-style window without
# a listener (the start page too), popups that a window's or a page's "OnBeforePopup" listener
# lets open or keeps for a window or page of its own, each directly, by a named window, with
# features, from a srcdoc frame and from an untrusted frame inside the application's page; the
# application's own link that an "OnOpenURLFromTab" listener lets go on (an untrusted page's
# link to the application never reaches the listener); a redirect into the application reached
# again after an "OnCertificateError" listener accepted a self-signed certificate. The
# application's page checks that its own pages reach their targets and the untrusted ones do
# not, and reports to the console, which the application log keeps; the script also reads the
# host log's refusals and which targets ran.
# Usage: host_loads_test.sh DUVO3 LIBRARY_FOLDER APP_SOURCE CHECKS_JS EVENTS_JS GO_HTML SERVER
set -uo pipefail
duvo3_built="$1"
library="$2"
source_app="$3"
checks_js="$4"
events_js="$5"
go_html="$6"
server="$7"
. "$(dirname "$0")/../support/e2e_common.sh"
. "$(dirname "$0")/../support/host_run.sh"
. "$(dirname "$0")/../support/page_checks.sh"
. "$(dirname "$0")/../processapp/report_pages.sh"
e2e_require_display
e2e_require_tools python3 openssl
e2e_make_scratch
failures=0

host_program "$duvo3_built" "$library"
app="$tmp/app"
e2e_copy_app "$source_app" "$app"
cp "$checks_js" "$events_js" "$go_html" "$app/"
e2e_make_certificate
# The server serves the application's folder too: go.html (the redirects test's) is the same
# page on every origin.
start_report_server "$server" "$app" "$tmp/cert.pem" "$tmp/key.pem"
app_id="duvo3-e2e-host-loads-$$"
sed -i -e "s/@APP_ID@/$app_id/" -e "s/@PORT_A@/$port_a/" "$app/manifest.json"
printf 'var SERVERS = {app: "duvo-app://%s", trusted: "http://127.0.0.1:%s", remote: "http://127.0.0.1:%s", tls: "https://127.0.0.1:%s", otherTls: "https://127.0.0.2:%s"};\n' \
  "$app_id" "$port_a" "$port_b" "$tls_port" "$other_tls_port" > "$app/servers.js"
log="$app/logs/host_loads.log"
start_host "$prog/duvo3" "--app=$app"

# Each case may wait two minutes for its effect, which it takes only when it fails.
await_page_rounds 12 app
popup_ways="popup named features srcdoc frame"
untrusted="tab-index cert-redirect"
for setup in tab win-false page-false win-kept page-kept; do
  for way in $popup_ways; do untrusted="$untrusted $setup-$way"; done
done
refusals="$(grep -F "[LoadRefused]: duvo-app://$app_id/" "$(host_log)" 2>/dev/null)"
for name in $untrusted; do
  ! grep -q "SINK-RAN $name " "$log" 2>/dev/null ||
    fail "the application's page ran for the untrusted $name: $(grep -o "SINK-RAN $name .*" "$log")"
  # The refused redirect is no load of the host's: it fails as the engine fails it.
  [ "$name" = cert-redirect ] && continue
  grep -qF "?case=$name&" <<< "$refusals" ||
    fail "the host log does not name the refused load of $name"
done
for setup in tab win-false page-false win-kept page-kept open-url cert; do
  grep -q "SINK-RAN own-$setup object,object" "$log" 2>/dev/null ||
    fail "the application's own page did not reach its page in $setup"
done
if [ "$failures" -ne 0 ]; then
  echo "--- host log"; tail -40 <<< "$refusals"
  echo "--- server"; cat "$pages"
  echo "--- stderr"; tail -20 "$tmp/err.txt"
  exit 1
fi
echo "all checks passed"
