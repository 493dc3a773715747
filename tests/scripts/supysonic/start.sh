#!/bin/sh
# Starts a Subsonic peer for the tests in a fresh state folder.
# Usage: start.sh <state folder>
# Leaves in the state folder: port (the HTTP port on 127.0.0.1), pid (the server
# process), music/ (the scanned folder) and the server's own files.
set -eu

state=${1:?usage: start.sh <state folder>}
here=$(cd "$(dirname "$0")" && pwd)

# A server left running by an earlier aborted run of this fixture is ours to stop.
if [ -f "$state/pid" ]; then
    "$here/stop.sh" "$state" || true
fi
rm -rf "$state"
mkdir -p "$state/cache"
state=$(cd "$state" && pwd)

/usr/bin/python3 "$here/make_music.py" "$state/music"

cat > "$state/supysonic.conf" <<CONF
[base]
database_uri = sqlite:///$state/supysonic.db
[webapp]
cache_dir = $state/cache
log_file = $state/supysonic.log
[daemon]
socket = $state/supysonic.sock
run_watcher = no
[transcoding]
transcoder = ffmpeg -i %srcpath -ab %outratek -v 0 -f %outfmt -
default_transcode_target = mp3
CONF

cd "$state"
/usr/bin/supysonic-cli user add alice --password 's3cr3t!' >/dev/null
/usr/bin/supysonic-cli user setroles --admin alice >/dev/null
/usr/bin/supysonic-cli folder add Music "$state/music" >/dev/null
/usr/bin/supysonic-cli folder scan --foreground Music >/dev/null

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The proxy variables keep the server's lyric lookup from leaving the machine.
http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 \
HTTPS_PROXY=http://127.0.0.1:9 no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost \
    setsid /usr/bin/supysonic-server -S waitress -h 127.0.0.1 -p "$port" \
    >"$state/server.out" 2>&1 </dev/null &
echo $! > "$state/pid"

tries=0
until /usr/bin/python3 - "$port" <<'PY' 2>/dev/null
import sys, urllib.request
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
url = f"http://127.0.0.1:{sys.argv[1]}/rest/ping.view?u=alice&p=s3cr3t!&v=1.10.2&c=fixture"
opener.open(url, timeout=1).read()
PY
do
    tries=$((tries + 1))
    if [ "$tries" -ge 100 ] || ! kill -0 "$(cat "$state/pid")" 2>/dev/null; then
        echo "the Subsonic peer did not come up; its output:" >&2
        cat "$state/server.out" >&2 || true
        "$here/stop.sh" "$state" || true
        exit 1
    fi
    sleep 0.1
done
echo "$port" > "$state/port"
echo "Subsonic peer on 127.0.0.1:$port (pid $(cat "$state/pid"))"
