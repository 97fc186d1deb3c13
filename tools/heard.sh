#!/usr/bin/env bash
# Plays the show in real time to a private PulseAudio server (null sink) under a private Xvfb,
# with a fixed seed so the music is always the same, records what the
# server played, and reports what a listener heard: underruns and clicks inside scenes, pauses at
# scene changes, the frame rate over the 1500-frame vector scene, and the demo's CPU use.
# Beside the show a steady tone plays to a second sink of the same server from a client with the
# show's starting buffer; its silences are the machine's stalls, which the show's gaps are laid
# against (tools/heard.py), as are the hold-ups by the machine of the frame loop and of the
# show's other threads that the frame log records (a thread waiting for its core, or the core
# taken by the host).
# Usage: tools/heard.sh [--check] [--pipewire] [--load build|busy] [BUILD_DIR] [SECONDS]
#        (default build, 100 s)
# With --check the exit status says whether what was heard passes (see tools/heard.py);
# --pipewire plays to a private PipeWire server instead, reached through PipeWire's own ALSA
# plugin as on PipeWire desktops (the recorders through its PulseAudio server, the tone as a
# native client);
# --load build plays while a build of the project (-j2, over and over) keeps both cores busy;
# --load busy while two busy loops of the shell do;
# KROM_HEARD_KEEP=DIR keeps the captures (heard.raw, ref.raw), the frame log (frames.log) and
# the server's log.
set -euo pipefail
check="" load="" server=pulse
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check="--check"; shift ;;
    --pipewire) server=pipewire; shift ;;
    --load)
      case "${2:-}" in
        build|busy) load=$2; shift 2 ;;
        *) echo "heard: --load takes 'build' (a build of the project beside the show) or 'busy' (two busy loops)" >&2
           exit 1 ;;
      esac ;;
    *) break ;;
  esac
done
build=$(cd "${1:-build}" && pwd)
seconds=${2:-100}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/servers.bash"
[ -f "$build/krom-test-framelog.so" ] || { echo "heard: $build/krom-test-framelog.so not built (tests on)" >&2; exit 1; }
command -v sox >/dev/null || { echo "heard: sox not found (package sox)" >&2; exit 1; }

scratch=$(mktemp -d)
dpid="" lpid="" busy=()
cleanup() {
  [ -n "$dpid" ] && kill "$dpid" 2>/dev/null || true
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
  listen_stop 2>/dev/null || true
  [ -n "$lpid" ] && kill -- "-$lpid" 2>/dev/null || true
  pulse_stop
  pipewire_stop
  xvfb_stop
  rm -rf "$scratch"
}
trap cleanup EXIT

xvfb_start "$scratch/x"
if [ "$server" = pipewire ]; then
  pipewire_start "$scratch/pw"
  home="$scratch/pw/home" logs=("$scratch/pw/pipewire.log" "$scratch/pw/wireplumber.log")
else
  pulse_start "$scratch/pa"
  home="$scratch/pa/home" logs=("$scratch/pa/pulse.log")
fi

monotonic() { python3 -c 'import time; print("%.6f" % time.clock_gettime(time.CLOCK_MONOTONIC))'; }

# The load: a build of the project from this source tree in a scratch folder, over and over
# (cleaned in between) on both cores until the end, in a process group of its own (setsid: a
# script's background child leads no group, so it becomes the leader) to be stopped as a whole.
if [ "$load" = busy ]; then
  for _ in 1 2; do
    sh -c 'while :; do :; done' &
    busy+=($!)
  done
elif [ "$load" = build ]; then
  cmake -S "$here/.." -B "$scratch/load" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKROM_TESTS=OFF \
    >"$scratch/load.log" 2>&1 || { echo "heard: the build for the load did not configure: $(tail -3 "$scratch/load.log")" >&2; exit 1; }
  setsid bash -c 'while cmake --build "$1" -j2 >>"$1.log" 2>&1; do echo >>"$1.done"; cmake --build "$1" --target clean >/dev/null 2>&1; done
                  echo "the build failed: $(tail -3 "$1.log")" >"$1.failed"' load "$scratch/load" &
  lpid=$!
fi

# The reference tone lasts longer than the run.
listen_start "$scratch" $((seconds + 60))
# The seed the start-up would take at 2026-01-01 00:00:00 UTC, given as an option rather than
# through a faked clock, so that nothing but the frame log sits between the show and its calls.
HOME="$home" KROM_FRAMELOG="$scratch/frames.log" LD_PRELOAD="$build/krom-test-framelog.so" \
  "$build/krom7316" --seed 1767225600 >"$scratch/out" 2>"$scratch/err" &
dpid=$!
id=$(timeout 20 xdotool search --sync --name '^KROM7316$' 2>/dev/null | head -1 || true)
[ -n "$id" ] || { echo "heard: the demo's window did not appear: $(cat "$scratch/err")" >&2; exit 1; }

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$dpid/stat"; }
sleep 10   # start-up and synthesis are not the steady cost
t0=$(ticks); w0=$(monotonic)
sleep $((seconds - 10))
t1=$(ticks); w1=$(monotonic)
xdotool key --window "$id" Escape 2>/dev/null
status=""
for _ in $(seq 100); do
  if ! kill -0 "$dpid" 2>/dev/null; then set +e; wait "$dpid"; status=$?; set -e; break; fi
  sleep 0.1
done
dpid_done=$dpid; dpid=""
sleep 0.5
listen_stop || exit 1
if [ "$load" = busy ]; then
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${busy[@]}"; do wait "$p" 2>/dev/null || true; done
  busy=()
  echo "under load: two busy loops beside the show"
elif [ "$load" = build ]; then
  # Looked at before the stop, which could otherwise end a build as if it had failed.
  [ ! -f "$scratch/load.failed" ] || { echo "heard: the load stopped early, $(cat "$scratch/load.failed")" >&2; exit 1; }
  kill -- "-$lpid" 2>/dev/null || true
  wait "$lpid" 2>/dev/null || true
  lpid=""
  echo "under load: a build of the project with -j2 over and over beside the show," \
    "$(cat "$scratch/load.done" 2>/dev/null | wc -l) whole builds done"
fi
[ "$status" = "0" ] || { echo "heard: the demo (pid $dpid_done) ended with status ${status:-none}: $(cat "$scratch/err")" >&2; exit 1; }
[ ! -s "$scratch/err" ] || { echo "heard: the demo printed: $(cat "$scratch/err")" >&2; exit 1; }
awk -v t="$((t1 - t0))" -v hz="$hz" -v w0="$w0" -v w1="$w1" \
  'BEGIN { printf "cpu with sound: %.1f%% of one core over %.0f s\n", 100 * t / hz / (w1 - w0), w1 - w0 }'
awk -v c="$(stat -c %s "$scratch/heard.raw")" -v r="$(stat -c %s "$scratch/ref.raw")" \
  -v l="$listen_launch_cap" -v m="$listen_launch_ref" 'BEGIN {
    e = (c - r) / 2 / 44100 * 1000; s = (m - l) * 1000
    printf "reference tied to the capture at their ends: it started %.1f ms after it (launched %.1f ms after it; the two differ by %.1f ms)\n", e, s, e - s }'
# KROM_HEARD_KEEP=DIR keeps the captures and the frame log for a closer look.
if [ -n "${KROM_HEARD_KEEP:-}" ]; then
  mkdir -p "$KROM_HEARD_KEEP"
  cp "$scratch/heard.raw" "$scratch/ref.raw" "$scratch/frames.log" "${logs[@]}" "$KROM_HEARD_KEEP/"
fi
# The capture's end on the frame log's clock (monotonic): the recorder's stop, taken from the
# wall clock. (Its start is no use: a recorder's first samples come a second or two after it was
# launched, while the sink gets going.)
end_mono=$(servers_monotonic_of "$listen_end")
python3 "$here/heard.py" "$scratch/heard.raw" "$scratch/frames.log" --ref "$scratch/ref.raw" --end "$end_mono" $check
