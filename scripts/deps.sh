#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# running apt-get only when something is missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libcairo2-dev libfontconfig-dev libfreetype-dev libgsf-1-dev
  fonts-liberation fonts-dejavu-core xvfb xauth x11-xkb-utils libxtst6 python3
  libx11-dev libxfixes-dev xclip openbox wmctrl x11-utils xdotool
  libcups2-dev cups-daemon cups-client poppler-utils ghostscript
  libsqlite3-dev sqlite3 libpq-dev postgresql)
packages+=(libreoffice-calc-nogui gnumeric)   # the judges of the translator's written workbooks
packages+=(libwmf-bin python3-pil)   # the readers of copied pictures: WMF bits and packed bitmaps
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi
