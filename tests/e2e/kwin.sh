# The native Wayland window at a fractional scale, under a private headless KWin whose virtual
# output is 2560 x 1440 logical pixels at scale 1.5 (3840 x 2160 device pixels; the window is
# told wp_fractional_scale_v1's preferred scale 180). Its buffers are in the output's pixels and
# the frame is drawn at the largest whole multiple that fits, centred on black: the plain window
# (256 logical pixels) is a 384-pixel buffer with the frame once at 64,64 (384 < 512); --scale
# auto a 768-pixel one with the frame 3 x; --fullscreen the frame 8 x (2048 of 2160 rows),
# centred on the output. KWin's screenshots (ScreenShot2, device pixels) show each, block for
# block, the recorder's frame where a replayed run pauses: KWin offers no virtual keyboard, so the
# pause is a kept key (--replay). SIGTERM ends each run with status 143 and nothing on stderr.
. "$2/tests/e2e/lib.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
quiet=(PULSE_SERVER=unix:/nonexistent)
unset DISPLAY WAYLAND_SOCKET

e2e_paused_run
e2e_start_kwin fractional 2560 1440 1.5

# Each case: run, what the screenshot takes (the active window without its frame, or the whole
# output), what it must show (its size, then e2e_fit's answer), the demo's options.
while IFS='|' read -r run shot want options; do
  # shellcheck disable=SC2086
  e2e_launch_demo "$run" "${quiet[@]}" -- --replay "$scratch/paused.txt" $options
  e2e_wait_paused e2e_kwin_shot "$shot" "$scratch/shot.ppm"
  [ -s "$scratch/shot.ppm" ] && got="$(identify -format %wx%h "$scratch/shot.ppm") $got"
  [ "$got" = "$want" ] || fail "run $run ($options): the $shot shows '$got', want '$want'"
  echo "run $run (${options:-plain window}): $got, the recorder's present $pause"
  kill -TERM "$pid"
  e2e_wait_exit "$pid" 20
  [ "$status" = 143 ] || fail "run $run, SIGTERM: exit status $status, want 143; stderr: $(head -c 2000 "$scratch/err$run")"
  [ ! -s "$scratch/err$run" ] || fail "run $run, SIGTERM: stderr not empty: $(head -c 2000 "$scratch/err$run")"
done <<'CASES'
1|window|384x384 scale 1 at 64,64|
2|window|768x768 scale 3 at 0,0|--scale auto
3|screen|3840x2160 scale 8 at 896,56|--fullscreen
CASES
e2e_stop_kwin
echo "kwin test passed"
