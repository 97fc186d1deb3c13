#!/usr/bin/env bash
# Measures the CPU use of the paced demo under a private Xvfb: SECONDS (default 60) playing at
# 50 frames per second, then as long again paused (key P); then, with a private PulseAudio
# server, SECONDS playing with sound through ALSA's default device (the desktop case); then, on a
# 3840 x 2160 screen, SECONDS each of the fixed 256 x 256 window, --scale 4 and --fullscreen,
# with the X server's CPU beside the demo's (the server enlarges the picture where it can); then,
# where the tests' helpers are built, SECONDS each through a display proxy that delays every byte
# by 5 and by 10 ms each way (tests/helpers/xdelay.cpp, reached over TCP like a display on another
# machine), with the frame rate beside the CPU.
# Prints one line per phase with the share of one core, from the processes' user + system ticks
# in /proc/PID/stat. Usage: tools/cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-60}
scratch=$(mktemp -d)
dpid="" proxy_pid=""
. "$(dirname "$0")/servers.bash"
cleanup() {
  [ -n "$dpid" ] && kill "$dpid" 2>/dev/null || true
  [ -n "$proxy_pid" ] && kill "$proxy_pid" 2>/dev/null || true
  pulse_stop
  xvfb_stop
  rm -rf "$scratch"
}
trap cleanup EXIT

xvfb_start "$scratch/x"

hz=$(getconf CLK_TCK)
start_demo() {
  "$build/krom7316" "$@" >/dev/null 2>&1 &
  dpid=$!
  id=$(timeout 20 xdotool search --sync --name '^KROM7316$' 2>/dev/null | head -1)
  # Skip the start-up (synthesis and the first fade) before measuring.
  sleep 5
}
ticks() { awk '{print $14 + $15}' "/proc/${1:-$dpid}/stat"; }

# The demo's share of one core over SECONDS; with "server", the X server's beside it; with a
# frame log ($3, krom-test-framelog.so's: a line "S ..." per frame), the frame rate.
measure() {
  local t0 t1 x0 x1 w0 w1 f0=0 f1=0
  t0=$(ticks); x0=$(ticks "$xvfb_pid"); w0=$(date +%s.%N)
  [ -n "${3:-}" ] && f0=$(grep -c '^S' "$3")
  sleep "$seconds"
  t1=$(ticks); x1=$(ticks "$xvfb_pid"); w1=$(date +%s.%N)
  [ -n "${3:-}" ] && f1=$(grep -c '^S' "$3")
  awk -v t="$((t1 - t0))" -v x="$((x1 - x0))" -v hz="$hz" -v w0="$w0" -v w1="$w1" -v name="$1" -v server="${2:-}" \
    -v frames="$((f1 - f0))" -v framelog="${3:-}" \
    'BEGIN { printf "%s\t%.1f%% of one core over %.0f s", name, 100 * t / hz / (w1 - w0), w1 - w0
             if (server != "") printf ", X server %.1f%%", 100 * x / hz / (w1 - w0)
             if (framelog != "") printf ", %.1f frames a second", frames / (w1 - w0)
             printf "\n" }'
}
# Without sound (no /dev/dsp and no sound server: ALSA's default device does not open).
PULSE_SERVER=unix:/nonexistent start_demo
measure "playing"
xdotool key --window "$id" p 2>/dev/null
sleep 1
measure "paused"
xdotool key --window "$id" Escape 2>/dev/null
wait "$dpid" 2>/dev/null || true

pulse_start "$scratch/pa"
HOME="$scratch/pa/home" start_demo
measure "playing with sound (sound server)"
xdotool key --window "$id" Escape 2>/dev/null
wait "$dpid" 2>/dev/null || true
dpid=""

# The picture on a 4K screen: the fixed window, four times enlarged, fullscreen (2048 x 2048 at
# 8x, centred on black). Without sound, as the first phase.
xvfb_stop
xvfb_start "$scratch/x4k" 3840x2160
for phase in "1x (256 x 256):" "4x (--scale 4):--scale 4" "fullscreen 8x (--fullscreen):--fullscreen"; do
  # shellcheck disable=SC2086
  PULSE_SERVER=unix:/nonexistent start_demo ${phase#*:}
  measure "4K screen, ${phase%%:*}" server
  xdotool key --window "$id" Escape 2>/dev/null
  wait "$dpid" 2>/dev/null || true
  dpid=""
done

# Through the delaying proxy, without sound, on the 4K screen: the fixed window (XPutImage of the
# 256 x 256 frame, no round trip).
if [ -x "$build/krom-test-xdelay" ] && [ -f "$build/krom-test-framelog.so" ]; then
  local_display=$DISPLAY
  for delay in 5 10; do
    "$build/krom-test-xdelay" --delay "$delay" >"$scratch/proxy" &
    proxy_pid=$!
    for _ in $(seq 50); do
      [ -s "$scratch/proxy" ] && break
      sleep 0.1
    done
    DISPLAY="127.0.0.1:$(cat "$scratch/proxy")" KROM_FRAMELOG="$scratch/frames-$delay.log" \
      LD_PRELOAD="$build/krom-test-framelog.so" PULSE_SERVER=unix:/nonexistent start_demo
    measure "through a proxy, $delay ms each way:" "" "$scratch/frames-$delay.log"
    DISPLAY=$local_display xdotool key --window "$id" Escape 2>/dev/null
    wait "$dpid" 2>/dev/null || true
    dpid=""
    kill "$proxy_pid"
    wait "$proxy_pid" 2>/dev/null || true
    proxy_pid=""
  done
else
  echo "through a proxy: not measured ($build/krom-test-xdelay and krom-test-framelog.so come with the tests)"
fi
