#!/usr/bin/env bash
# Measures the CPU use of the demo as a native Wayland window under a private headless sway
# (pixman renderer) on a 3840 x 2160 output, at output scale 2 and then scale 1: SECONDS (default
# 30) each of the fixed window, fullscreen, and the window moved to another workspace, where it
# cannot be seen and the compositor asks it for no frames. The compositor's CPU is
# printed beside the demo's (it composites the window's buffer onto the output). Without sound,
# as tools/cpu.sh's window phases. Prints one line per phase with the share of one core, from the
# processes' user + system ticks in /proc/PID/stat. Usage: tools/wlcpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-30}
scratch=$(mktemp -d)
# sway runs as nobody when this runs as root: its folder must be reachable.
chmod 755 "$scratch"
dpid=""
. "$(dirname "$0")/servers.bash"
cleanup() {
  [ -n "$dpid" ] && kill "$dpid" 2>/dev/null || true
  sway_stop
  rm -rf "$scratch"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
app='[app_id="io.github.krom7316"]'

# The window as sway holds it: "fullscreen_mode WxH" of its rect (logical pixels), or nothing.
held() {
  swaymsg -t get_tree | python3 -c '
import json, sys
sys.path.insert(0, sys.argv[1])
from swaytree import find
n, _ = find(json.load(sys.stdin), app_id="io.github.krom7316")
if n:
    print(n.get("fullscreen_mode"), "%dx%d" % (n["rect"]["width"], n["rect"]["height"]))' "$(dirname "$0")"
}
wait_held() {
  for _ in $(seq 100); do
    [[ "$(held)" == $1 ]] && return 0
    sleep 0.1
  done
  echo "the window did not become '$1' (it is '$(held)')" >&2
  exit 1
}
measure() {
  local t0 t1 s0 s1 w0 w1
  t0=$(ticks "$dpid"); s0=$(ticks "$sway_pid"); w0=$(date +%s.%N)
  sleep "$seconds"
  t1=$(ticks "$dpid"); s1=$(ticks "$sway_pid"); w1=$(date +%s.%N)
  awk -v t="$((t1 - t0))" -v s="$((s1 - s0))" -v hz="$hz" -v w0="$w0" -v w1="$w1" -v name="$1" \
    'BEGIN { printf "%s\t%.1f%% of one core over %.0f s, compositor %.1f%%\n", name,
             100 * t / hz / (w1 - w0), w1 - w0, 100 * s / hz / (w1 - w0) }'
}

# Each phase is a run of its own from the same seed, measured over the same stretch of the show
# (the scenes differ in what they cost), so that the phases compare.
phase() {
  local name=$1 held=$2
  shift 2
  PULSE_SERVER=unix:/nonexistent "$build/krom7316" --platform wayland --seed 7316 "$@" >"$scratch/out" 2>&1 &
  dpid=$!
  wait_held "$held"
  [ "$name" = hidden ] && swaymsg "$app move to workspace 2" >/dev/null
  # Past the start-up (synthesis and the first fade).
  sleep 5
  measure "4K output at scale $scale, $label"
  kill "$dpid"
  wait "$dpid" 2>/dev/null || true
  dpid=""
}
for scale in 2 1; do
  sway_start "$scratch/sway$scale" "3840x2160 scale $scale"
  label="window 256 x 256 logical ($((256 * scale)) pixels)" phase window "0 *"
  label="fullscreen, the frame 8 times (2048 pixels square)" phase fullscreen "1 *" --fullscreen
  label="window on another workspace (not seen)" phase hidden "0 *"
  sway_stop
done
