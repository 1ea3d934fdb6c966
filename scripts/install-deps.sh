#!/usr/bin/env bash
# Installs every Debian package duvo3 needs to build, run and test.
# Idempotent: when everything is present it prints nothing and touches no package list.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  # engine and libraries
  libwebkit2gtk-4.1-dev libgtk-3-dev libjsoncpp-dev libsqlite3-dev libcurl4-openssl-dev
  libx11-dev libxtst-dev libxrandr-dev libxss-dev libnotify-dev
  # archive library (loaded at run time) and the 7zz program for test fixtures
  p7zip-full 7zip
  # tests
  libgtest-dev libgmock-dev xvfb xauth xdotool x11-utils openbox wmctrl locales poppler-utils python3
  # trays: an X11 tray host, a private session bus and the test notification daemon's GLib binding
  trayer dbus-daemon libglib2.0-bin python3-gi
  # the database benchmark's comparison program
  sqlite3
  # workbooks: a headless spreadsheet office driven over UNO, its SDK, and a second reader for tests
  libreoffice-calc-nogui libreoffice-dev python3-xlrd
  # screen and clipboard images: GIF encoding, and a clipboard owner for tests
  libgif-dev xclip
  # fuzzing (clang's libFuzzer)
  clang
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
