# Shared pieces of the end-to-end tests: a private Xvfb or headless sway, waiting, and failing
# with a message. Usage in a test: . "$src/tests/e2e/lib.bash"; then e2e_start_x; ...
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
scratch=$(mktemp -d)
xpid=""
pids=()
sway_pid=""
sway_dir=""

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  e2e_stop_sway
  rm -rf "$scratch"
}
trap cleanup EXIT

# A server the test needs (X server, compositor, sound server) cannot start here, for the reason
# given: the test fails in CI (CI=true), where a test that never runs would pass unseen, and is
# skipped (status 77) elsewhere.
e2e_cannot_run() {
  [ "${CI:-}" = "true" ] && fail "$* (CI=true: not skipped)"
  echo "$*: skipped"
  exit 77
}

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

# sway refuses to start as root (it will not run where root could be regained): as root the
# compositor runs as nobody, and root's clients reach its sockets all the same.
e2e_as_sway=()
[ "$(id -u)" -eq 0 ] && e2e_as_sway=(setpriv --reuid=65534 --regid=65534 --clear-groups)

# sway's own account of why it could not start (log $1): its last error, else its last line.
e2e_sway_why() {
  local log=$1
  { grep '\[ERROR\]' "$log" | grep -v -e drmGetDevices2 -e drm_lease -e 'Failed to bind socket' | tail -1
    tail -1 "$log"; } | head -1
}

# Starts a private headless sway with the configuration lines $2 ("xwayland enable" or "xwayland
# disable" among them), its output in $scratch/sway-$1.log: its own runtime folder, no input
# devices, and always the pixman renderer, so that screenshots are exact whatever graphics the
# machine has. Exports its SWAYSOCK and sets `sway_pid`, `sway_dir` (its runtime folder: the
# XDG_RUNTIME_DIR of its clients), `wayland` (its WAYLAND_DISPLAY) and `sway_display` (its
# Xwayland's DISPLAY, empty without one). One sway at a time; e2e_stop_sway ends it.
e2e_start_sway() {
  local name=$1 rules=$2 log="$scratch/sway-$1.log"
  command -v sway >/dev/null || e2e_cannot_run "sway not installed (package sway)"
  command -v swaymsg >/dev/null || e2e_cannot_run "swaymsg not installed (package sway)"
  sway_dir=$(mktemp -d)
  cat >"$sway_dir/config" <<EOF
$rules
exec printf '%s\n%s\n%s\n' "\$DISPLAY" "\$SWAYSOCK" "\$WAYLAND_DISPLAY" >"$sway_dir/env.new" && mv "$sway_dir/env.new" "$sway_dir/env"
EOF
  [ ${#e2e_as_sway[@]} -gt 0 ] && chown -R 65534:65534 "$sway_dir"
  env -i "PATH=$PATH" "HOME=$sway_dir" "XDG_RUNTIME_DIR=$sway_dir" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 "${e2e_as_sway[@]}" sway -c "$sway_dir/config" >"$log" 2>&1 &
  sway_pid=$!
  for _ in $(seq 200); do
    [ -s "$sway_dir/env" ] && break
    kill -0 "$sway_pid" 2>/dev/null || e2e_cannot_run "sway cannot run here: $(e2e_sway_why "$log")"
    sleep 0.1
  done
  [ -s "$sway_dir/env" ] || fail "sway ($name) did not start its programs: $(tail -1 "$log")"
  sway_display=$(sed -n 1p "$sway_dir/env")
  SWAYSOCK=$(sed -n 2p "$sway_dir/env")
  wayland=$(sed -n 3p "$sway_dir/env")
  export SWAYSOCK
}

# Ends the sway of e2e_start_sway (when it still runs) and removes its runtime folder.
e2e_stop_sway() {
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
  fi
  sway_pid=""
  [ -n "$sway_dir" ] && rm -rf "$sway_dir"
  sway_dir=""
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
# arguments), and sets `pid`. Runs in the calling shell, so that the demo is its child.
e2e_launch_demo() {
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
}

# e2e_launch_demo, then sets `id` (its X window), or fails when no window comes.
e2e_start_demo() {
  local n=$1
  e2e_launch_demo "$@"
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
# makes for the pinned seed (e2e_pin_seed), or for seed $4 when given (a demo run with --seed),
# as a display with channels of $3 bits ("8,8,8", "5,6,5", ...) shows them; prints which.
# Otherwise fails with the nearest frame's first difference.
e2e_recorded_frame() {
  local frame=$1 presents=$2 bits=${3:-8,8,8} s seeds why=""
  if [ -n "${4:-}" ]; then
    seeds=("$4")
  else
    seeds=("$pinned_seed" $((pinned_seed + 1)))
  fi
  for s in "${seeds[@]}"; do
    if "$build/krom7316-record" --seed "$s" --frames "$presents" --raw /dev/stdout --quiet |
      python3 "$src/tests/e2e/picture.py" find "$frame" "$bits" >"$scratch/found-$s" 2>&1; then
      echo "seed $s: $(cat "$scratch/found-$s")"
      return 0
    fi
  done
  for s in "${seeds[@]}"; do why+=" seed $s: $(cat "$scratch/found-$s");"; done
  fail "the window's picture is not the recorder's:${why%;}"
}

# Starts window manager "$@" (its output in $scratch/wm.log, its pid in `wm`) and waits until it
# has taken the screen (its _NET_SUPPORTING_WM_CHECK window on the root); e2e_stop_wm ends it.
wm=""
e2e_stop_wm() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$wm" ] && wait "$wm" 2>/dev/null || true
  wm=""
}
e2e_start_wm() {
  HOME="$scratch" "$@" >"$scratch/wm.log" 2>&1 &
  wm=$!
  pids+=("$wm")
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm" 2>/dev/null || fail "$1 ended: $(tail -3 "$scratch/wm.log")"
    sleep 0.1
  done
  fail "$1 did not start: $(tail -3 "$scratch/wm.log")"
}

# Reads 256 x 256 frames of raw words from FIFO $1 in the background and writes their SHA-256,
# one a line, to $2; sets `hasher` (its pid, which fails on a frame cut short).
e2e_hash_frames() {
  python3 -c '
import hashlib, sys
size = 256 * 256 * 4
with open(sys.argv[1], "rb") as raw, open(sys.argv[2], "w") as out:
    while True:
        frame = raw.read(size)
        if not frame: break
        if len(frame) != size: sys.exit("a frame of %d bytes" % len(frame))
        out.write(hashlib.sha256(frame).hexdigest() + "\n")
' "$1" "$2" &
  hasher=$!
}
