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
kwin_pid=""
kwin_bus_pid=""
kwin_dir=""

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  e2e_stop_sway
  e2e_stop_kwin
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

# Starts a private headless KWin on a virtual output of WxH logical pixels at scale S ($2, $3,
# $4), its output in $scratch/kwin-$1.log: its own runtime folder, session bus and KDE folders,
# OpenGL compositing in software (its screenshot interface exists only with OpenGL). Exports
# XDG_RUNTIME_DIR, WAYLAND_DISPLAY and DBUS_SESSION_BUS_ADDRESS for its clients; sets `kwin_pid`.
# Ready once a screenshot comes (e2e_kwin_shot); a start whose screenshots are all refused as
# not authorised is followed by another, four at most.
e2e_start_kwin() {
  local name=$1 log="$scratch/kwin-$1.log" start answer=""
  command -v kwin_wayland >/dev/null || e2e_cannot_run "kwin_wayland not installed (package kwin-wayland)"
  /usr/bin/python3 -c 'import dbus' 2>/dev/null || e2e_cannot_run "python3's dbus not installed (package python3-dbus)"
  kwin_dir=$(mktemp -d)
  mkdir -p "$kwin_dir/bin" "$kwin_dir/data/applications" "$kwin_dir/cache" "$kwin_dir/config"
  # The installed binary carries file capabilities, which a container may refuse to run; a copy
  # has none. Its Qt platform plugin loads only in a program named kwin_wayland.
  cp "$(command -v kwin_wayland)" "$kwin_dir/bin/kwin_wayland"
  # KWin answers screenshot calls only from a program that a desktop entry in KDE's service cache
  # allows, matched by its resolved binary, and asks the first entry it finds for that binary:
  # the system's Python has an entry of its own (python3.11.desktop), found first by some caches
  # (about one KWin in four refused everything so), so the screenshots run a copy of it, which
  # only this entry names.
  cp "$(readlink -f /usr/bin/python3)" "$kwin_dir/bin/python3"
  printf '%s\n' "[Desktop Entry]" "Type=Application" "Name=krom7316 test screenshots" \
    "Exec=$kwin_dir/bin/python3" "NoDisplay=true" \
    "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2" >"$kwin_dir/data/applications/krom-shot.desktop"
  local kde=("HOME=$kwin_dir" "XDG_DATA_HOME=$kwin_dir/data" "XDG_CACHE_HOME=$kwin_dir/cache"
             "XDG_CONFIG_HOME=$kwin_dir/config")
  env "${kde[@]}" kbuildsycoca5 --noincremental >"$log" 2>&1 || fail "kbuildsycoca5: $(tail -1 "$log")"
  export XDG_RUNTIME_DIR=$kwin_dir WAYLAND_DISPLAY=krom-kwin DBUS_SESSION_BUS_ADDRESS="unix:path=$kwin_dir/bus"
  dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" >>"$log" 2>&1 &
  kwin_bus_pid=$!
  for start in 1 2 3 4; do
    env "${kde[@]}" KWIN_COMPOSE=O2 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=offscreen "$kwin_dir/bin/kwin_wayland" \
      --virtual --width "$2" --height "$3" --scale "$4" --socket "$WAYLAND_DISPLAY" --no-lockscreen >>"$log" 2>&1 &
    kwin_pid=$!
    for _ in $(seq 100); do
      kill -0 "$kwin_pid" 2>/dev/null ||
        e2e_cannot_run "KWin cannot run here: $(grep -v -e '^ ' -e aurorae -e QQmlComponent "$log" | tail -1)"
      answer=$(e2e_kwin_shot screen "$scratch/kwin-ready.ppm") && return 0
      case $? in 2) break ;; esac
      sleep 0.2
    done
    echo "KWin start $start: $answer"
    e2e_stop_kwin_only
  done
  e2e_cannot_run "KWin's screenshots refused in $start starts: $answer"
}

# Takes a screenshot from the KWin of e2e_start_kwin into PPM $2: the active window ($1 window,
# device pixels without its frame) or the output ($1 screen). Fails with KWin's answer on
# standard output; status 2 when the call was refused as not authorised.
e2e_kwin_shot() {
  timeout 30 "$kwin_dir/bin/python3" "$src/tests/e2e/kwinshot.py" "$1" "$2"
}

# Ends the KWin of e2e_start_kwin, and e2e_stop_kwin its bus too, and removes its folder.
e2e_stop_kwin_only() {
  if [ -n "$kwin_pid" ]; then
    kill "$kwin_pid" 2>/dev/null || true
    wait "$kwin_pid" 2>/dev/null || true
  fi
  kwin_pid=""
}
e2e_stop_kwin() {
  e2e_stop_kwin_only
  if [ -n "$kwin_bus_pid" ]; then
    kill "$kwin_bus_pid" 2>/dev/null || true
    wait "$kwin_bus_pid" 2>/dev/null || true
  fi
  kwin_bus_pid=""
  [ -n "$kwin_dir" ] && rm -rf "$kwin_dir"
  kwin_dir=""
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

# Prints X window $1's size as WxH.
e2e_geometry() { xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }

# Waits up to 5 s until X window $1 has the size $2 (WxH); fails naming $3.
e2e_wait_geometry() {
  for _ in $(seq 50); do
    [ "$(e2e_geometry "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  fail "$3: window $(e2e_geometry "$1"), want $2"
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

# A still picture where no key can be typed (no virtual keyboard): a kept run that the demo's
# --replay plays, SPACE at present 520 (out of the first scene, of a few colours, into one of
# some thousand) and P at 820, which pauses there. Writes it to $scratch/paused.txt and the
# recorder's present 820 of it to $scratch/paused.raw; sets `pause`.
e2e_paused_run() {
  pause=820
  printf 'krom7316 run 1\nseed 7316\nblock none\nkey 520 space\nkey %d p\n' "$pause" >"$scratch/paused.txt"
  "$build/krom7316-record" --replay "$scratch/paused.txt" --frames $((pause + 1)) --raw /dev/stdout --quiet |
    tail -c $((256 * 256 * 4)) >"$scratch/paused.raw"
  [ "$(stat -c %s "$scratch/paused.raw")" = $((256 * 256 * 4)) ] || fail "the recorder gave no present $pause"
}

# Waits (30 s at most) until the screenshot that command "$@" writes to $scratch/shot.ppm is,
# block for block, the paused frame of e2e_paused_run (e2e_fit's checks), failing when the demo
# ($pid, run $run) ends meanwhile; sets `got` to e2e_fit's answer, or to why the last one failed.
e2e_wait_paused() {
  got="no screenshot"
  rm -f "$scratch/shot.ppm"
  for _ in $(seq 60); do
    kill -0 "$pid" 2>/dev/null || fail "run $run ended: $(head -c 2000 "$scratch/err$run")"
    if got=$("$@") && got=$(e2e_fit "$scratch/shot.ppm" "$scratch/shot.rgb") &&
      python3 "$src/tests/e2e/picture.py" find "$scratch/shot.rgb" 8,8,8 "$scratch/paused.raw" >"$scratch/found"; then
      return 0
    fi
    [ -s "$scratch/found" ] && got+=": $(cat "$scratch/found")"
    rm -f "$scratch/found"
    sleep 0.5
  done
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

# Starts a private session bus on which nothing is started on demand (so that no service of the
# machine answers in a test's place) and exports its DBUS_SESSION_BUS_ADDRESS; sets `bus_pid`.
e2e_start_bus() {
  command -v dbus-daemon >/dev/null || e2e_cannot_run "dbus-daemon not installed (package dbus)"
  dbus-daemon --config-file="$src/tests/helpers/testbus.conf" --fork --print-address=1 --print-pid=1 >"$scratch/bus.env" ||
    e2e_cannot_run "dbus-daemon cannot start a private session bus"
  export DBUS_SESSION_BUS_ADDRESS
  DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$scratch/bus.env")
  bus_pid=$(sed -n 2p "$scratch/bus.env")
  pids+=("$bus_pid")
}

# Starts the stand-in idle-inhibit services (krom-test-inhibitd: screensaver, portal, gnome, power,
# and --slow MS) owning "$@" on the session bus, logging every call to $scratch/inhibit.log; sets
# `inhibitd`.
e2e_start_inhibitd() {
  local standin="$build/krom-test-inhibitd"
  [ -x "$standin" ] || fail "$standin not built"
  "$standin" "$scratch/inhibit.log" "$@" >"$scratch/inhibitd.out" 2>"$scratch/inhibitd.err" &
  inhibitd=$!
  pids+=("$inhibitd")
  for _ in $(seq 100); do
    grep -qs ready "$scratch/inhibitd.out" && return 0
    kill -0 "$inhibitd" 2>/dev/null || fail "krom-test-inhibitd ended: $(cat "$scratch/inhibitd.err")"
    sleep 0.1
  done
  fail "krom-test-inhibitd did not take its names"
}

# Waits (10 s at most) until the stand-in's log has $2 lines matching $1; fails naming $3.
e2e_inhibit_lines() {
  local n=0
  for _ in $(seq 100); do
    n=$(grep -c -- "$1" "$scratch/inhibit.log" 2>/dev/null) || true
    [ "${n:-0}" -ge "$2" ] && return 0
    sleep 0.1
  done
  fail "$3: $n of $2 lines '$1' in the stand-in's log: $(cat "$scratch/inhibit.log" 2>/dev/null)"
}
