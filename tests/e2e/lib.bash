# Shared pieces of the end-to-end tests: a private Xvfb, waiting, and failing with a message.
# Usage in a test: . "$src/tests/e2e/lib.bash"; then e2e_start_x; ...
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
scratch=$(mktemp -d)
xpid=""
pids=()

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Starts Xvfb on a free display number (screen size $1, default 640x480; depth $2, default 24;
# further arguments go to Xvfb, e.g. -extension RENDER to leave an extension out) and exports
# DISPLAY.
e2e_start_x() {
  local size=${1:-640x480} depth=${2:-24}
  shift $(($# < 2 ? $# : 2))
  rm -f "$scratch/display"
  exec 3>"$scratch/display"
  # -noreset: a server resets whenever its last client leaves, and a client that connects during
  # the reset is refused; the tests' own probes (xdotool looking for the window) come and go
  # while the demo connects.
  Xvfb -displayfd 3 -screen 0 "${size}x${depth}" -nolisten tcp -noreset "$@" >"$scratch/xvfb-$size.log" 2>&1 &
  xpid=$!
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
  done
  [ -s "$scratch/display" ] || fail "Xvfb ($size) did not start"
  export DISPLAY=":$(cat "$scratch/display")"
}

# Stops the Xvfb of e2e_start_x and waits until it has gone: a server still shutting down
# removes its socket by name, which may by then belong to the next server on the same number.
e2e_stop_x() {
  [ -n "$xpid" ] || return 0
  kill "$xpid" 2>/dev/null || true
  wait "$xpid" 2>/dev/null || true
  xpid=""
}

# Waits for the demo's window (20 s at most) and prints its id. xdotool ends with an X error when
# a window it looks at goes away meanwhile (a window manager starting makes and drops some), so
# each search is one look and the wait is here.
e2e_window() {
  local found=""
  for _ in $(seq 200); do
    found=$(xdotool search --name '^KROM7316$' 2>/dev/null | head -1) || true
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
  [ -n "$found" ]
}

# Starts the demo with its standard output and error in $scratch/out$1 and $scratch/err$1 and
# the environment assignments that follow (VAR=VALUE ...; after a "--", the demo's own
# arguments), then sets `pid` and `id` (its window), or fails when no window comes. Runs in the
# calling shell, so that the demo is its child.
e2e_start_demo() {
  local n=$1
  shift
  local assignments=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    assignments+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  env "${assignments[@]}" "$build/krom7316" "$@" >"$scratch/out$n" 2>"$scratch/err$n" &
  pid=$!
  pids+=("$pid")
  id=$(e2e_window) || true
  if [ -z "$id" ]; then
    local state="ended"
    kill -0 "$pid" 2>/dev/null && state="still running"
    fail "window not found${n:+ (run $n)}; the demo ${state}, its stderr: $(head -c 2000 "$scratch/err$n")"
  fi
}

# Waits until process $1 (a child of this shell) has ended, at most $2 seconds, and sets
# `status` to its exit status, or to "timeout". Runs in the calling shell, not in $(...): only
# the parent can collect a child's status.
e2e_wait_exit() {
  local pid=$1 limit=$2
  for _ in $(seq $((limit * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      set +e
      wait "$pid"
      status=$?
      set -e
      return 0
    fi
    sleep 0.1
  done
  status="timeout"
}

# Prints the colour of pixel (x, y) of a PNG as srgb(r,g,b).
e2e_pixel() {
  convert "$1" -format "%[pixel:p{$2,$3}]" info:
}

# Succeeds when two pictures have the same size and pixels; otherwise prints the first pixel
# that differs (position and both values) and fails.
e2e_same_picture() {
  local a=$1 b=$2 first
  first=$(paste -d'|' <(convert "$a" -depth 8 txt:- | tail -n +2) <(convert "$b" -depth 8 txt:- | tail -n +2) |
    awk -F'|' '$1 != $2 { split($1, p, ":"); sub(/^[^:]*: */, "", $1); sub(/^[^:]*: */, "", $2);
                          print "first difference at " p[1] ": " $1 " against " $2; exit }')
  [ -z "$first" ] && [ "$(identify -format %wx%h "$a")" = "$(identify -format %wx%h "$b")" ] && return 0
  echo "${first:-sizes differ: $(identify -format %wx%h "$a") against $(identify -format %wx%h "$b")}"
  return 1
}

# The show's seed pinned: libfaketime holds the wall clock at a known second from the start (the
# pacer's monotonic clock stays real), so the seed is that second, or the next one when the
# start-up crosses into it. Sets `pinned` (environment assignments for e2e_start_demo, to which
# a test may add its own preloads to `pinned_preload`) and `pinned_seed`.
e2e_pin_seed() {
  local lib
  lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1 || true)
  [ -n "$lib" ] || fail "libfaketime.so.1 not found (package faketime)"
  pinned_seed=1767225600 # 2026-01-01 00:00:00 UTC
  pinned_preload=$lib
  pinned=(TZ=UTC "FAKETIME=@2026-01-01 00:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1)
}

# Checks that screenshot $1 of the window shows the frame at the largest whole multiple that
# fits, centred, in square blocks, black around it; writes the frame to $2 (raw RGB) and prints
# "scale S at X,Y".
e2e_fit() {
  python3 "$src/tests/e2e/picture.py" fit "$1" "$2"
}

# Succeeds when frame $1 (raw RGB, from e2e_fit) is one of the first $2 presents the recorder
# makes for the pinned seed (e2e_pin_seed) as a display with channels of $3 bits ("8,8,8",
# "5,6,5", ...) shows them; prints which. Otherwise fails with the nearest frame's first
# difference.
e2e_recorded_frame() {
  local frame=$1 presents=$2 bits=${3:-8,8,8} s
  for s in "$pinned_seed" $((pinned_seed + 1)); do
    if "$build/krom7316-record" --seed "$s" --frames "$presents" --raw /dev/stdout --quiet |
      python3 "$src/tests/e2e/picture.py" find "$frame" "$bits" >"$scratch/found-$s" 2>&1; then
      echo "seed $s: $(cat "$scratch/found-$s")"
      return 0
    fi
  done
  fail "the window's picture is not the recorder's: seed $pinned_seed: $(cat "$scratch/found-$pinned_seed");" \
    "seed $((pinned_seed + 1)): $(cat "$scratch/found-$((pinned_seed + 1))")"
}
