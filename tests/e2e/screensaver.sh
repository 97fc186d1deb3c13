# The show as a screen saver's graphics, under Xvfb with the seed pinned, beside a stand-in for
# the screen saver (krom-test-xwindow: a window of its own, and the root's button presses, which
# only one client may take). --window-id draws into the stand-in's window at the largest
# multiple that fits, centred on black, block for block one of the recorder's frames, and
# follows the window's size; --root with XSCREENSAVER_WINDOW draws into that window and leaves
# the root alone; --root alone draws into the root. None of them changes the window (size,
# name), each is silent unless --sound, and SIGTERM ends each at once with status 0; a window
# taken away ends the show with status 0 too. Bad ids get one line and status 2, a window that
# is not there one line and status 1.
. "$2/tests/e2e/lib.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
e2e_pin_seed
printf 'pcm.!default {\n type file\n slave.pcm "null"\n file "%s/cap.raw"\n format "raw"\n}\n' "$scratch" >"$scratch/.asoundrc"


# Starts the demo as run $1 with the environment assignments and the arguments that follow (as
# e2e_start_demo takes them, sound to $scratch/cap.raw), and waits for the start-up.
start_saver() {
  local n=$1
  shift
  local assignments=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    assignments+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  rm -f "$scratch/cap.raw"
  env HOME="$scratch" "${pinned[@]}" "LD_PRELOAD=$pinned_preload" "${assignments[@]}" "$build/krom7316" "$@" \
    >"$scratch/out$n" 2>"$scratch/err$n" &
  pid=$!
  pids+=("$pid")
  sleep 4
  kill -0 "$pid" 2>/dev/null || fail "$n: the demo ended: $(cat "$scratch/err$n")"
}
# Screenshot $2 of window $1 must show the frame as `fit` $3 says; keeps the frame in $2.rgb.
shows() {
  import -window "$1" "$2.png"
  e2e_fit "$2.png" "$2.rgb" >"$scratch/fit" || fail "$2: $(cat "$scratch/fit")"
  [ "$(cat "$scratch/fit")" = "$3" ] || fail "$2: $(cat "$scratch/fit"), want $3"
}
# SIGTERM ends run $1 within 2 s with status 0 and nothing printed.
terminate() {
  kill -TERM "$pid"
  e2e_wait_exit "$pid" 2
  [ "$status" = "0" ] || fail "$1, SIGTERM: exit status $status; stderr: $(cat "$scratch/err$1")"
  [ ! -s "$scratch/err$1" ] && [ ! -s "$scratch/out$1" ] || fail "$1: printed $(cat "$scratch/out$1" "$scratch/err$1")"
}

e2e_start_x 800x600
"$build/krom-test-xwindow" 600 400 >"$scratch/window" 2>"$scratch/window.err" &
saver=$!
pids+=("$saver")
for _ in $(seq 50); do
  [ -s "$scratch/window" ] && break
  sleep 0.1
done
window=$(cat "$scratch/window")
[ -n "$window" ] || fail "the stand-in's window did not come: $(cat "$scratch/window.err")"

# --window-id: the window at its size, then at the size it is given; silent.
start_saver id -- --window-id "$window"
shows "$window" "$scratch/id1" "scale 1 at 172,72"
xdotool windowsize "$window" 700 560
e2e_wait_geometry "$window" 700x560 "--window-id, resized"
sleep 0.5
shows "$window" "$scratch/id2" "scale 2 at 94,24"
terminate id
[ ! -e "$scratch/cap.raw" ] || fail "--window-id without --sound opened the sound device"
[ "$(e2e_geometry "$window")" = "700x560" ] || fail "--window-id changed the window's size to $(e2e_geometry "$window")"
xprop -id "$window" WM_NAME _NET_WM_NAME WM_CLASS | grep -v 'not found' && fail "--window-id named the window"
echo "--window-id $window: drawn at 1x, then at 2x in the window resized; SIGTERM ends it with status 0; silent"

# --root with the screen saver's window in XSCREENSAVER_WINDOW (decimal here), with sound; the
# root beside the window keeps its pattern.
import -window root "$scratch/root-before.png"
start_saver env "XSCREENSAVER_WINDOW=$((window))" -- --root --sound
shows "$window" "$scratch/env" "scale 2 at 94,24"
import -window root "$scratch/root-during.png"
for xy in "750 580" "790 10" "10 590"; do
  # shellcheck disable=SC2086
  [ "$(e2e_pixel "$scratch/root-during.png" $xy)" = "$(e2e_pixel "$scratch/root-before.png" $xy)" ] ||
    fail "XSCREENSAVER_WINDOW: the root was drawn into at $xy"
done
terminate env
[ -s "$scratch/cap.raw" ] || fail "--sound: the sound device was not opened"
echo "--root with XSCREENSAVER_WINDOW: drawn into that window, not the root; --sound heard"

# --root alone: the root window, with the stand-in's window out of the way (it still holds the
# root's button presses).
xdotool windowunmap --sync "$window"
start_saver root -- --root
shows root "$scratch/root" "scale 2 at 144,44"
terminate root
[ ! -e "$scratch/cap.raw" ] || fail "--root without --sound opened the sound device"
echo "--root: drawn into the root window; SIGTERM ends it with status 0; silent"

# The screen saver takes its window away: the show ends as if closed.
xdotool windowmap --sync "$window"
start_saver gone -- --window-id "$window"
kill "$saver"
e2e_wait_exit "$pid" 10
[ "$status" = "0" ] || fail "window taken away: exit status $status; stderr: $(cat "$scratch/errgone")"
[ ! -s "$scratch/errgone" ] || fail "window taken away: stderr $(cat "$scratch/errgone")"
echo "window taken away: status 0"

# Bad ids and options: one line naming them and status 2; no such window: one line and status 1.
bad() {
  local want=$1 name=$2
  shift 2
  set +e
  env "$@" >"$scratch/bad.out" 2>"$scratch/bad.err"
  local got=$?
  set -e
  [ "$got" -eq "$want" ] || fail "$*: status $got, want $want"
  [ "$(wc -l <"$scratch/bad.err")" -eq 1 ] || fail "$*: stderr is not one line: $(cat "$scratch/bad.err")"
  grep -q -- "$name" "$scratch/bad.err" || fail "$*: the line does not name $name: $(cat "$scratch/bad.err")"
}
bad 2 --window-id "$build/krom7316" --window-id 0
bad 2 --window-id "$build/krom7316" --window-id 0x
bad 2 --window-id "$build/krom7316" --window-id=12ab
bad 2 --scale "$build/krom7316" --root --scale 2
bad 2 --fullscreen "$build/krom7316" --window-id 77 --fullscreen
bad 2 XSCREENSAVER_WINDOW XSCREENSAVER_WINDOW=window "$build/krom7316" --root
bad 1 0x1fffff0 "$build/krom7316" --window-id 0x1fffff0
echo "bad ids: one line each"

e2e_stop_x
for frame in id1 id2 env root; do
  echo "$frame: $(e2e_recorded_frame "$scratch/$frame.rgb" 1500)"
done
echo "screensaver test passed"
