#!/bin/sh
# Installs what the build needs from Debian's packages, only what is missing.
set -e
# The install and package tests need the desktop's and Debian's own checkers
# and dpkg-shlibdeps (dpkg-dev), which CPack uses to work out dependencies.
# The server database's tests start a PostgreSQL server of their own.
PKGS="cmake make g++ pkg-config qt6-base-dev qt6-svg-dev libsqlite3-dev libpq-dev postgresql libgl-dev fonts-dejavu-core poppler-utils
  file gzip dpkg-dev desktop-file-utils appstream lintian $*"
MISSING=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || MISSING="$MISSING $p"
done
[ -z "$MISSING" ] && exit 0
echo "Installing:$MISSING"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $MISSING
