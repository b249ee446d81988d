#!/bin/sh
# Installs the Debian packages the build, the tests and the program need.
# Safe to run again: it asks apt only for what is missing.
set -eu

PACKAGES="
  build-essential cmake ninja-build pkg-config git ca-certificates python3
  libsqlite3-dev sqlite3 libcpp-httplib-dev nlohmann-json3-dev
  libssl-dev zlib1g-dev libcurl4-openssl-dev libpng-dev libjpeg62-turbo-dev
  libturbojpeg0-dev
  libcups2-dev libwebkit2gtk-4.1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  chromium xvfb xauth x11-utils cups cups-bsd
  dpkg-dev lintian desktop-file-utils appstream file
"
# Node.js is taken from Debian only when the machine has none.
command -v node >/dev/null 2>&1 || PACKAGES="$PACKAGES nodejs"
command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"

missing=""
for p in $PACKAGES; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done

if [ -z "$missing" ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing:$missing"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
