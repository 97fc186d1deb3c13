#!/usr/bin/env bash
# The browser test: serves the web build on 127.0.0.1, makes the recorder's frames for a pinned
# seed when the native recorder is built (which also replays the runs the test keeps), and runs
# page.cjs in headless Chromium, then the core checks (core.cjs) in Firefox ESR and in WebKitGTK's
# MiniBrowser on a private Xvfb, each playing to a private PulseAudio server, and Firefox once more
# with no sound server at all. A browser that cannot start fails the test in CI (CI=true) and is
# skipped outside it. Every process started here is stopped by its id.
# Usage: tests/web/page.sh BUILD_WEB NODE_MODULES [NATIVE_BUILD]
set -euo pipefail
web=$(cd "$1" && pwd)
modules=$(cd "$2" && pwd)
native=${3:-build}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
server=""
. "$here/../../tools/servers.bash"
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  [ -n "$pulse_pid" ] && pulse_stop
  [ -n "$xvfb_pid" ] && xvfb_stop
  rm -rf "$scratch"
}
trap cleanup EXIT

# The recorder's presents (and sound) for the seed the page will pin, without keys and with SPACE
# and M.
seed=20261210
golden=""
recorder=""
if [ -x "$native/krom7316-record" ]; then
  recorder="$(cd "$native" && pwd)/krom7316-record"
  mkdir -p "$scratch/png"
  "$native/krom7316-record" --seed "$seed" --frames 560 --png "$scratch/png" >/dev/null
  # The device stream lags the pictures by the sound queue: 1000 presents give six seconds.
  "$native/krom7316-record" --seed "$seed" --frames 1000 --wav "$scratch/png/show.wav" >/dev/null
  # The same seed with SPACE and M: the keys must act in the page as they do in the recorder.
  mkdir -p "$scratch/png-keys"
  "$native/krom7316-record" --seed "$seed" --frames 700 --keys 320:m,560:space \
    --png "$scratch/png-keys" >/dev/null
  golden="$scratch/png"
else
  echo "note: $native/krom7316-record is not built; the frames are not compared with the recorder's"
fi

# A free port chosen by the server itself, read from its first line.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$web" >"$scratch/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q 'port' "$scratch/server.log" && break
  sleep 0.1
done
port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$scratch/server.log" | head -1)
[ -n "$port" ] || { echo "FAIL: the web server did not start" >&2; cat "$scratch/server.log" >&2; exit 1; }

status=0
# Every browser's sound goes to the one private PulseAudio server, one browser after another.
if ! pulse_start "$scratch/pulse" >"$scratch/pulse.err" 2>&1; then
  echo "FAIL no private PulseAudio server for the browsers' sound: $(cat "$scratch/pulse.err")"
  exit 1
fi
NODE_PATH="$modules" node "$here/page.cjs" "http://127.0.0.1:$port/" "$seed" "$golden" "$recorder" || status=1

# The core checks in another browser: ENGINE MODE. A browser that cannot start (exit 77) fails in
# CI and is skipped elsewhere.
other() {
  local begun=$SECONDS code=0
  NODE_PATH="$modules" node "$here/core.cjs" "$1" "$2" "http://127.0.0.1:$port/" "$seed" "$golden" "$recorder" \
    || code=$?
  echo "  ($1, $2: $((SECONDS - begun)) s)"
  if [ "$code" -eq 77 ]; then
    if [ "${CI:-}" = "true" ]; then
      echo "FAIL $1 could not start (in CI every browser must)"
      status=1
    else
      echo "skip $1: it could not start (outside CI)"
    fi
  elif [ "$code" -ne 0 ]; then
    status=1
  fi
}
other firefox show
if xvfb_start "$scratch/x" 800x700; then
  other webkit show
  xvfb_stop
else
  echo "FAIL webkit: no X display for MiniBrowser"
  status=1
fi
pulse_stop
# No sound server at all: the page plays silently and says so.
PULSE_SERVER="unix:$scratch/no-such-server" other firefox silent
exit "$status"
