#!/bin/sh
# Stops the Subsonic peer that start.sh started in this state folder, by its pid.
# Usage: stop.sh <state folder>
set -u

state=${1:?usage: stop.sh <state folder>}
[ -f "$state/pid" ] || exit 0
pid=$(cat "$state/pid")
rm -f "$state/pid" "$state/port"
case "$pid" in
    ''|*[!0-9]*) exit 0 ;;
esac
kill "$pid" 2>/dev/null || exit 0
i=0
while kill -0 "$pid" 2>/dev/null && [ "$i" -lt 50 ]; do
    sleep 0.1
    i=$((i + 1))
done
kill -9 "$pid" 2>/dev/null || true
exit 0
