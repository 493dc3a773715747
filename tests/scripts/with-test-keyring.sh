#!/bin/sh
# Runs a program inside a private D-Bus session that has an unlocked keyring of
# its own, under a temporary HOME. The keyring daemon is stopped by its pid.
set -eu
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-keyring-XXXXXX")
export HOME="$tmp" XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config"
export TOLVANE_KEEP_RUNTIME_DIR=1
mkdir -m700 -p "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS || true

inner='
printf %s test-password | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
trap "kill $daemon 2>/dev/null; wait $daemon 2>/dev/null || true" EXIT
# Ready once the Secret Service name is owned on this bus; a daemon that has
# ended will not own it. A slow start on a busy machine is waited for (the
# time limit of the test bounds the wait).
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    if ! kill -0 $daemon 2>/dev/null; then echo "keyring daemon did not start" >&2; exit 1; fi
    sleep 0.05
done
# A case may stop the daemon by this pid to play a hung Secret Service.
export TOLVANE_TEST_KEYRING_PID=$daemon
"$@"
'
status=0
dbus-run-session -- sh -c "$inner" sh "$@" || status=$?
rm -rf "$tmp"
exit $status
