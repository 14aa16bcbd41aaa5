#!/usr/bin/env bash
# simple-scan-check.sh ROOT LIBSANE_DIR SYSTEM_FOLDER [SCREENSHOT.png]
# Debian's simple-scan (taken out of its package into ROOT) on a virtual
# X server, with the back end's test build as its libsane.so.1 and the
# virtual scanner in kr4v.conf: it must find the scanner, scan one page to
# the end when asked (Ctrl+1, its single-page scan), and show it. With a
# fourth argument, a screenshot of the window goes there as PNG.
set -euo pipefail
root=$1
libsane=$2
system_folder=$3
screenshot=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

# The desktop side comes from .ci/install-desktop; without it the check is
# skipped (CTest's skip status), not failed.
for program in Xvfb xdotool dbus-run-session glib-compile-schemas; do
  if ! command -v "$program" >/dev/null; then
    echo "skipped: no $program (.ci/install-desktop installs the desktop side)"
    exit 77
  fi
done
if ldd "$root/usr/bin/simple-scan" | grep -v libsane | grep -q "not found"; then
  echo "skipped: simple-scan's libraries are missing (.ci/install-desktop installs them)"
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=""
session_pid=""
cleanup() {
  # simple-scan first: its bus session then ends and takes its bus along.
  if [ -s "$work/app.pid" ]; then kill "$(cat "$work/app.pid")" 2>/dev/null || true; fi
  if [ -n "$session_pid" ]; then wait "$session_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
log=$work/simple-scan.log

# Waits up to $1 seconds for `grep -q $2` in the log.
wait_for() {
  local seconds=$1 pattern=$2
  for _ in $(seq $((seconds * 5))); do
    if grep -q "$pattern" "$log" 2>/dev/null; then return 0; fi
    sleep 0.2
  done
  echo "simple-scan: no \"$pattern\" within ${seconds}s; its log:" >&2
  tail -40 "$log" >&2 || true
  return 1
}

# A display of our own: Xvfb names a free one.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
read -r display <"$work/display"
export DISPLAY=":$display"

mkdir -p "$work/schemas" "$work/config" "$work/cache" "$work/data" "$work/sane"
cp "$root/usr/share/glib-2.0/schemas/org.gnome.SimpleScan.gschema.xml" "$work/schemas/"
glib-compile-schemas "$work/schemas"
cat >"$work/sane/kr4v.conf" <<CONF
virtual document=chart,warmup-ms=0,park-ms=0
system-folder $system_folder
CONF

env LD_LIBRARY_PATH="$libsane" SANE_CONFIG_DIR="$work/sane" GSETTINGS_SCHEMA_DIR="$work/schemas" \
  GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
  XDG_DATA_HOME="$work/data" dbus-run-session -- \
  sh -c 'echo $$ >"$1"; exec "$2" --debug' sh "$work/app.pid" "$root/usr/bin/simple-scan" >"$log" 2>&1 &
session_pid=$!

wait_for 60 'Device: name="virtual" vendor="KR4V" model="virtual scanner" type="flatbed scanner"'
window=""
for _ in $(seq 50); do
  window=$(xdotool search --name "Document Scanner" 2>/dev/null | head -1 || true)
  if [ -n "$window" ]; then break; fi
  sleep 0.2
done
test -n "$window"
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key ctrl+1
wait_for 30 'sane_start (page=0, pass=0) -> SANE_STATUS_GOOD'
wait_for 180 'sane_read ([0-9]*) -> (SANE_STATUS_EOF, 0)'
grep 'Parameters:' "$log" | head -1
if grep -q 'SANE_STATUS_IO_ERROR\|SANE_STATUS_INVAL' "$log"; then
  echo "simple-scan met an error status:" >&2
  grep 'SANE_STATUS_IO_ERROR\|SANE_STATUS_INVAL' "$log" >&2
  exit 1
fi
if [ -n "$screenshot" ]; then
  sleep 2  # the page is drawn
  xdotool mousemove 1000 700
  sleep 1
  xwd -root -silent >"$work/screen.xwd"
  python3 "$here/xwd_to_png.py" "$work/screen.xwd" "$screenshot" \
    $(xdotool getwindowgeometry "$window" | awk '/Geometry:/ { split($2, s, "x"); print s[1], s[2] }')
fi
echo "simple-scan scanned one page from the virtual scanner"
