# The native Wayland window fullscreen on sway at 150 %: a compositor with wp_viewporter but no
# fractional-scale protocol, which tells its clients wl_output.scale 2. On a 3840 x 2160 output at
# scale 1.5 the fullscreen window draws into a buffer of the output's mode through a viewport:
# the frame 8 x (2048 pixels), centred, each 8 x 8 block of a grim screenshot one colour and, block
# for block, the recorder's present where the replayed run pauses. (A window drawn at scale 2 and
# shrunk by sway gives 2112 pixels of 8 and 9 pixel blocks.) On 2560 x 1440 at 1.5, whose logical
# size is 1706.67 x 960, what sway makes of the picture is measured and printed, not checked.
# The plain window at 150 % stays a scale-2 buffer that sway shrinks: it is not looked at here.
. "$2/tests/e2e/lib.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
command -v grim >/dev/null || fail "grim not installed (package grim)"
quiet=(PULSE_SERVER=unix:/nonexistent)
unset DISPLAY WAYLAND_SOCKET

e2e_paused_run

# Starts sway with its output at mode $1 and scale 1.5 and the replayed run fullscreen in it (run
# $2); sets `pid`.
start_fullscreen() {
  e2e_start_sway "$1" "xwayland disable
output HEADLESS-1 mode $1 scale 1.5"
  export XDG_RUNTIME_DIR=$sway_dir WAYLAND_DISPLAY=$wayland
  e2e_launch_demo "$2" "${quiet[@]}" -- --replay "$scratch/paused.txt" --fullscreen
}

# Takes the output (grim) into $scratch/shot.ppm; fails when the demo has ended.
take() {
  kill -0 "$pid" 2>/dev/null || fail "run $run ended: $(head -c 2000 "$scratch/err$run")"
  grim -t ppm "$scratch/shot.ppm" 2>"$scratch/grim.err" || fail "grim: $(cat "$scratch/grim.err")"
}

# Ends run $run by SIGTERM: status 143, nothing on stderr; then sway.
end_run() {
  kill -TERM "$pid"
  e2e_wait_exit "$pid" 20
  [ "$status" = 143 ] || fail "run $run, SIGTERM: exit status $status, want 143; stderr: $(head -c 2000 "$scratch/err$run")"
  [ ! -s "$scratch/err$run" ] || fail "run $run, SIGTERM: stderr not empty: $(head -c 2000 "$scratch/err$run")"
  e2e_stop_sway
}

# 3840 x 2160 at 1.5: the paused picture (30 s at most), then its place and blocks.
run=1
start_fullscreen 3840x2160 "$run"
want="scale 8 at 896,56"
e2e_wait_paused take
[ "$got" = "$want" ] || fail "3840x2160 at 1.5, fullscreen: the output shows '$got', want '$want'" \
  "($(python3 "$src/tests/e2e/picture.py" measure "$scratch/shot.ppm" "$scratch/paused.raw" 8))"
echo "3840x2160 at 1.5, fullscreen: $got, the recorder's present $pause"
end_run

# 2560 x 1440 at 1.5: measured once two screenshots a second apart agree on a picture of more
# than a hundred colours (the paused one; the show's quieter moments before it have a few).
run=2
start_fullscreen 2560x1440 "$run"
measured=""
previous=""
for _ in $(seq 30); do
  take
  now=$(cksum <"$scratch/shot.ppm")
  if [ "$now" = "$previous" ] && measured=$(python3 "$src/tests/e2e/picture.py" measure "$scratch/shot.ppm" \
    "$scratch/paused.raw" 5) && [ "$(echo "$measured" | sed 's/.*; \([0-9]*\) colours.*/\1/')" -gt 100 ]; then
    break
  fi
  measured=""
  previous=$now
  sleep 1
done
[ -n "$measured" ] || fail "2560x1440 at 1.5, fullscreen: no still picture of the paused frame in 30 s"
echo "2560x1440 at 1.5, fullscreen (measured, not checked): $measured"
end_run
echo "sway150 test passed"
