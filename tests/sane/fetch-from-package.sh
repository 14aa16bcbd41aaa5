#!/usr/bin/env bash
# fetch-from-package.sh DEST PACKAGE PATH...
# Takes files out of a Debian package into DEST without installing the
# package (Debian's SANE front ends depend on libsane and its back ends,
# which are kept off the machine). The programs' other libraries are
# installed by name by .ci/packages; libsane.so.1 is the test build of our
# back end.
set -euo pipefail
dest=$1
package=$2
shift 2
missing=0
for path in "$@"; do
  if [ ! -e "$dest/$path" ]; then missing=1; fi
done
if [ "$missing" -eq 0 ]; then exit 0; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
download() { (cd "$work" && apt-get download -qq "$package"); }
# A machine that never read Debian's package lists reads them first.
if ! download && [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  download
fi
mkdir -p "$dest"
members=()
for path in "$@"; do members+=("./$path"); done
dpkg-deb --fsys-tarfile "$work/${package}"_*.deb | tar -x -C "$dest" "${members[@]}"
for path in "$@"; do test -e "$dest/$path"; done
