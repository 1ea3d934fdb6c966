#!/usr/bin/env bash
# Installs the Debian packages duvo3 needs: "run" (the default) what building the programs and
# running an application take, "test" that and what the tests, benchmarks and fuzzers add.
# Idempotent: when everything is present it prints nothing and touches no package list (one
# look into dpkg's database, no apt).
# Usage: install-deps.sh [run|test]
set -euo pipefail

RUN_PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  # engine and libraries
  libwebkit2gtk-4.1-dev libgtk-3-dev libjsoncpp-dev libsqlite3-dev libcurl4-openssl-dev
  libx11-dev libxtst-dev libxrandr-dev libxss-dev libxres-dev libnotify-dev libgif-dev
  # printed PDF pages read back and drawn again with a header and footer
  libpoppler-glib-dev
  # the archive library, loaded at run time
  p7zip-full
  # a proxy auto-configuration script ("config.ini"'s proxy_type=pac): GLib's proxy resolver
  # over libproxy, and libproxy's plugin that runs the script
  glib-networking libproxy1-plugin-webkit
  # workbooks: a headless spreadsheet office driven over UNO, and its SDK, which the office
  # helper program is built with
  libreoffice-calc-nogui libreoffice-dev
  # a font for the system's own Chinese texts (start-up errors, the context menu)
  fonts-wqy-zenhei
  # the examples' local web server
  python3
)

TEST_PACKAGES=(
  # tests
  libgtest-dev libgmock-dev xvfb xauth xdotool x11-utils openbox wmctrl locales poppler-utils
  # the 7zz program for test fixtures
  7zip
  # trays: an X11 tray host, a private session bus and the test notification daemon's GLib binding
  trayer dbus-daemon libglib2.0-bin python3-gi
  # the database benchmark's comparison program
  sqlite3
  # a second workbook reader for tests
  python3-xlrd
  # a clipboard owner for tests
  xclip
  # fuzzing (clang's libFuzzer)
  clang
)

case "${1:-run}" in
  run) packages=("${RUN_PACKAGES[@]}") ;;
  test) packages=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: install-deps.sh [run|test]" >&2; exit 2 ;;
esac

# The packages dpkg knows as installed, asked once for all of them (a package dpkg never heard
# of is simply not listed).
declare -A installed=()
while read -r status name; do
  [ "$status" = installed ] && installed[$name]=1
done < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
