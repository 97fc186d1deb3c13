# A fullscreen show keeps the screen awake: under Xvfb with a screen saver that starts after one
# second, a plain window lets it start; fullscreen (--fullscreen, or F11 in) keeps it off for
# several timeouts; F11 out, or the show ending while fullscreen, lets it start again; --root (a
# screen saver's graphics) never holds it off. Once without a window manager (the window made the
# screen's size) and once under openbox (its _NET_WM_STATE); on a server without the screen
# saver extension fullscreen works as before.
. "$2/tests/e2e/lib.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
command -v openbox >/dev/null || fail "openbox not installed (package openbox)"
command -v xset >/dev/null || fail "xset not installed (package x11-xserver-utils)"
xss="$build/krom-test-xssstate"
[ -x "$xss" ] || fail "$xss not built"
trap 'e2e_stop_wm; cleanup' EXIT

screen=640x480
# Keys sent to the window (xdotool --window) are no input to the server's idle time, as a
# person's key press is: the screen saver's reset stands in for it, once the window has taken the
# key (its size changed).
key() {
  xdotool key --window "$id" "$1"
  e2e_wait_geometry "$id" "$2" "$3"
  xset s reset
}
# The screen saver starts within 5 timeouts.
wait_on() {
  local state=""
  for _ in $(seq 25); do
    state=$("$xss") || fail "$1: $state"
    [ "$state" = on ] && return 0
    sleep 0.2
  done
  fail "$1: the screen saver did not start within 5 s (state $state)"
}
# The screen saver stays off for 4 timeouts.
hold_off() {
  local state
  for _ in $(seq 8); do
    sleep 0.5
    state=$("$xss") || fail "$1: $state"
    [ "$state" = off ] || fail "$1: the screen saver is $state"
  done
}
end_demo() {
  xdotool key --window "$id" Escape
  e2e_wait_exit "$pid" 20
  [ "$status" = "0" ] || fail "$1, ESC: exit status $status; stderr: $(cat "$scratch/err$1")"
}

# One round on the current display; $1 names it.
round() {
  local name=$1
  xset s 1 1
  xset s reset
  # A plain window: the screen saver starts.
  e2e_start_demo "$name-plain" PULSE_SERVER=unix:/nonexistent
  e2e_wait_geometry "$id" 256x256 "$name, plain"
  xset s reset
  wait_on "$name, plain window"
  # F11 in: held off; F11 out: it starts again; F11 in again: held off again.
  key F11 "$screen" "$name, F11"
  hold_off "$name, F11 in"
  key F11 256x256 "$name, F11 out"
  wait_on "$name, F11 out"
  key F11 "$screen" "$name, F11 again"
  hold_off "$name, F11 in again"
  end_demo "$name-plain"
  echo "$name: plain window blanked; F11 in held the screen saver off 4 s, F11 out let it start"
  # --fullscreen: held off from the start; the show ending while fullscreen lets it start.
  e2e_start_demo "$name-full" PULSE_SERVER=unix:/nonexistent -- --fullscreen
  e2e_wait_geometry "$id" "$screen" "$name, --fullscreen"
  xset s reset
  hold_off "$name, --fullscreen"
  end_demo "$name-full"
  xset s reset
  wait_on "$name, --fullscreen ended"
  echo "$name: --fullscreen held the screen saver off 4 s; once ended, it started"
}

e2e_start_x "$screen"
"$xss" >/dev/null || fail "the screen saver's state cannot be read"
round "no window manager"

# --root, a screen saver's graphics on the whole screen: never holds the screen saver off.
"$build/krom7316" --root >"$scratch/out-root" 2>"$scratch/err-root" &
pid=$!
pids+=("$pid")
sleep 1
kill -0 "$pid" 2>/dev/null || fail "--root ended: $(cat "$scratch/err-root")"
xset s reset
wait_on "--root"
kill "$pid"
e2e_wait_exit "$pid" 20
[ "$status" = "0" ] || fail "--root, SIGTERM: exit status $status; stderr: $(cat "$scratch/err-root")"
echo "--root: the screen saver started"

e2e_start_wm openbox --sm-disable
round openbox
e2e_stop_wm
e2e_stop_x

# A server without the screen saver extension: fullscreen goes on and off as before, and the show
# ends with nothing said.
e2e_start_x "$screen" 24 -extension MIT-SCREEN-SAVER
e2e_start_demo bare PULSE_SERVER=unix:/nonexistent -- --fullscreen
e2e_wait_geometry "$id" "$screen" "without the extension, --fullscreen"
xdotool key --window "$id" F11
e2e_wait_geometry "$id" 256x256 "without the extension, F11 out"
xdotool key --window "$id" F11
e2e_wait_geometry "$id" "$screen" "without the extension, F11 in"
end_demo bare
[ ! -s "$scratch/errbare" ] || fail "without the extension: stderr $(cat "$scratch/errbare")"
e2e_stop_x
echo "without the screen saver extension: fullscreen on and off, ended with status 0 and nothing said"
echo "awake test passed"
