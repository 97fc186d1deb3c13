#!/usr/bin/env bash
# Measures the CPU use of the paced demo under a private Xvfb: SECONDS (default 60) playing at
# 50 frames per second, then as long again paused (key P); then, with a private PulseAudio
# server, SECONDS playing with sound through ALSA's default device (the desktop case); then, on a
# 3840 x 2160 screen, SECONDS each of the fixed 256 x 256 window, --scale 4 and --fullscreen,
# with the X server's CPU beside the demo's (the server enlarges the picture where it can).
# Prints one line per phase with the share of one core, from the processes' user + system ticks
# in /proc/PID/stat. Usage: tools/cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-60}
scratch=$(mktemp -d)
dpid=""
. "$(dirname "$0")/servers.bash"
cleanup() {
  [ -n "$dpid" ] && kill "$dpid" 2>/dev/null || true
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

# The demo's share of one core over SECONDS; with "server", the X server's beside it.
measure() {
  local t0 t1 x0 x1 w0 w1
  t0=$(ticks); x0=$(ticks "$xvfb_pid"); w0=$(date +%s.%N)
  sleep "$seconds"
  t1=$(ticks); x1=$(ticks "$xvfb_pid"); w1=$(date +%s.%N)
  awk -v t="$((t1 - t0))" -v x="$((x1 - x0))" -v hz="$hz" -v w0="$w0" -v w1="$w1" -v name="$1" -v server="${2:-}" \
    'BEGIN { printf "%s\t%.1f%% of one core over %.0f s", name, 100 * t / hz / (w1 - w0), w1 - w0
             if (server != "") printf ", X server %.1f%%", 100 * x / hz / (w1 - w0)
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
