#!/usr/bin/env bash
# Takes Debian's scanimage out of the sane-utils package into DEST/usr/bin
# without installing the package (which would bring libsane and its back
# ends). Its other libraries (libpng16-16, libjpeg62-turbo) are installed
# by name by .ci/packages; libsane.so.1 is the test build of our back end.
set -euo pipefail
dest=$1
if [ -x "$dest/usr/bin/scanimage" ]; then exit 0; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
download() { (cd "$work" && apt-get download -qq sane-utils); }
# A machine that never read Debian's package lists reads them first.
if ! download && [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  download
fi
mkdir -p "$dest"
dpkg-deb --fsys-tarfile "$work"/sane-utils_*.deb | tar -x -C "$dest" ./usr/bin/scanimage
test -x "$dest/usr/bin/scanimage"
