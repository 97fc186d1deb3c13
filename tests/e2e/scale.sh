# The show at a scale, under Xvfb with the seed pinned. --scale 3 opens a 768 x 768 window whose
# picture, paused, is block for block one of the recorder's frames; resized to 1000 x 700 it
# shows the same frame at 2x, centred, black around it. Through every transfer the display may
# offer: MIT-SHM with RENDER enlarging (24 and 16 bits), neither (XPutImage, the client
# enlarging) and MIT-SHM without RENDER on a 30-bit display. Then the options: --scale auto,
# --fullscreen and F11 without a window manager (a window of the screen's size), and bad values
# (one line naming the option, status 2).
. "$2/tests/e2e/lib.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
e2e_pin_seed
xcount="$build/krom-test-xcount.so"
[ -f "$xcount" ] || fail "$xcount not built"

# Lines of kind $2 in the request log $1 after line $3.
count() { tail -n +$(($3 + 1)) "$1" | grep -c "^$2" || true; }

# display: depth, channel bits, Xvfb's arguments; the transfers it must see (shm or put, and
# whether the server enlarges)
run_display() {
  local depth=$1 bits=$2 transfer=$3 enlarge=$4
  shift 4
  local name="depth $depth${*:+ $*}" log="$scratch/xcount-$depth-$transfer"
  e2e_start_x 1280x1024 "$depth" "$@"
  e2e_start_demo "$depth$transfer" "${pinned[@]}" "LD_PRELOAD=$xcount $pinned_preload" "KROM_XCOUNT=$log" \
    PULSE_SERVER=unix:/nonexistent -- --scale 3
  [ "$(e2e_geometry "$id")" = "768x768" ] || fail "$name: --scale 3 gives a window of $(e2e_geometry "$id")"
  sleep 3
  # The steady show: what each present sent, over a second.
  local mark
  mark=$(wc -l <"$log")
  sleep 1
  local shm put composite replies resizes
  shm=$(count "$log" shm "$mark")
  put=$(count "$log" put "$mark")
  composite=$(count "$log" "composite 768 768" "$mark")
  replies=$(count "$log" reply "$mark")
  resizes=$(count "$log" resize "$mark")
  echo "$name: in 1 s $shm shared puts, $put puts, $composite server enlargements, $replies round trips, $resizes resizes"
  [ "$replies" -eq 0 ] && [ "$resizes" -eq 0 ] || fail "$name: round trips or resizes while the show runs"
  case "$transfer" in
    shm) [ "$shm" -ge 20 ] && [ "$put" -eq 0 ] || fail "$name: not presented through MIT-SHM" ;;
    put) [ "$put" -ge 20 ] && [ "$shm" -eq 0 ] || fail "$name: not presented through XPutImage" ;;
  esac
  if [ "$enlarge" = server ]; then
    [ "$composite" -ge 20 ] || fail "$name: the server does not enlarge the picture"
  else
    [ "$composite" -eq 0 ] || fail "$name: RENDER used where the display has none"
  fi

  xdotool key --window "$id" p
  sleep 0.5
  import -window "$id" "$scratch/shot3.png"
  e2e_fit "$scratch/shot3.png" "$scratch/frame3.rgb" >"$scratch/fit" || fail "$name, --scale 3: $(cat "$scratch/fit")"
  [ "$(cat "$scratch/fit")" = "scale 3 at 0,0" ] || fail "$name, --scale 3: $(cat "$scratch/fit")"
  # Resized while paused: the frozen frame again, at the new size.
  xdotool windowsize "$id" 1000 700
  e2e_wait_geometry "$id" 1000x700 "$name, resized while paused"
  sleep 0.5
  import -window "$id" "$scratch/shot2.png"
  e2e_fit "$scratch/shot2.png" "$scratch/frame2.rgb" >"$scratch/fit" || fail "$name, 1000 x 700: $(cat "$scratch/fit")"
  [ "$(cat "$scratch/fit")" = "scale 2 at 244,94" ] || fail "$name, 1000 x 700: $(cat "$scratch/fit")"
  cmp -s "$scratch/frame3.rgb" "$scratch/frame2.rgb" || fail "$name: the picture at 2x is another frame than at 3x"
  xdotool key --window "$id" Escape
  e2e_wait_exit "$pid" 20
  [ "$status" = "0" ] || fail "$name, ESC: exit status $status; stderr: $(cat "$scratch/err$depth$transfer")"
  [ ! -s "$scratch/err$depth$transfer" ] || fail "$name: stderr $(cat "$scratch/err$depth$transfer")"
  e2e_stop_x
  e2e_recorded_frame "$scratch/frame3.rgb" 1500 "$bits"
  echo "$name: scale 3 and 2 block for block the recorder's frame ($transfer, $enlarge enlarges)"
}

run_display 24 8,8,8 shm server
run_display 16 5,6,5 shm server
run_display 24 8,8,8 put client -extension MIT-SHM -extension RENDER
run_display 30 10,10,10 shm client -extension RENDER

# --scale auto: the largest multiple of 256 in half the screen's height (1024 / 2 = 512).
e2e_start_x 1280x1024
e2e_start_demo auto PULSE_SERVER=unix:/nonexistent -- --scale auto
[ "$(e2e_geometry "$id")" = "512x512" ] || fail "--scale auto on 1280 x 1024: $(e2e_geometry "$id"), want 512x512"
# F11 without a window manager: the window becomes the screen, the picture at 4x centred.
xdotool key --window "$id" F11
e2e_wait_geometry "$id" 1280x1024 "--scale auto, F11"
sleep 0.5
xdotool key --window "$id" p
sleep 0.3
import -window "$id" "$scratch/full.png"
e2e_fit "$scratch/full.png" "$scratch/full.rgb" >"$scratch/fit" || fail "F11: $(cat "$scratch/fit")"
[ "$(cat "$scratch/fit")" = "scale 4 at 128,0" ] || fail "F11: $(cat "$scratch/fit")"
xdotool key --window "$id" p
# F11 again: back to the window it was.
xdotool key --window "$id" F11
e2e_wait_geometry "$id" 512x512 "--scale auto, F11 again"
xdotool key --window "$id" Escape
e2e_wait_exit "$pid" 20
[ "$status" = "0" ] || fail "--scale auto, ESC: exit status $status"
echo "--scale auto, F11 and back: passed"

# --fullscreen without a window manager: the screen's size from the start; without --scale, F11
# gives back the fixed 256 x 256 window.
e2e_start_demo full PULSE_SERVER=unix:/nonexistent -- --fullscreen
e2e_wait_geometry "$id" 1280x1024 "--fullscreen"
xdotool key --window "$id" F11
e2e_wait_geometry "$id" 256x256 "--fullscreen, F11"
xdotool windowsize "$id" 400 300
sleep 0.5
e2e_wait_geometry "$id" 256x256 "--fullscreen, F11, resized"
xdotool key --window "$id" Escape
e2e_wait_exit "$pid" 20
[ "$status" = "0" ] || fail "--fullscreen, ESC: exit status $status"
[ ! -s "$scratch/errfull" ] || fail "--fullscreen: stderr $(cat "$scratch/errfull")"
echo "--fullscreen, F11 back to the fixed window: passed"

# Bad values: one line that names the option, status 2, no window.
for args in "--scale 9" "--scale 0" "--scale x" "--scale" "--scale=" "--fullscreen --scale 2.5" "--zoom 2"; do
  set +e
  # shellcheck disable=SC2086
  "$build/krom7316" $args >"$scratch/bad.out" 2>"$scratch/bad.err"
  status=$?
  set -e
  [ "$status" -eq 2 ] || fail "$args: status $status, want 2"
  [ "$(wc -l <"$scratch/bad.err")" -eq 1 ] || fail "$args: stderr is not one line: $(cat "$scratch/bad.err")"
  case "$args" in --zoom*) option=--zoom ;; *) option=--scale ;; esac
  grep -q -- "$option" "$scratch/bad.err" || fail "$args: the line does not name $option: $(cat "$scratch/bad.err")"
  [ ! -s "$scratch/bad.out" ] || fail "$args: standard output $(cat "$scratch/bad.out")"
done
echo "scale test passed"
