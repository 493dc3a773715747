#!/bin/sh
# Runs a program on a private X server (Xvfb, no TCP) inside a private D-Bus
# session. Xvfb is stopped by its pid.
set -eu
fifo=$(mktemp -u "${TMPDIR:-/tmp}/tolvane-xvfb-XXXXXX")
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$fifo"
rm -f "$fifo"
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true' EXIT
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS || true
status=0
dbus-run-session -- "$@" || status=$?
exit $status
