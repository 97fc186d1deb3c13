# What a present of the unscaled window sends, counted by a preload (krom-test-xcount.so) under
# Xvfb: while the show runs, no round trip to the server (no XGetWindowAttributes, no other
# request that waits for a reply) and no resize, only the frame, through MIT-SHM on the local
# display and through XPutImage on a display reached over TCP. A window resized from outside is
# asked back to 256 x 256 once for each change, never once per frame.
. "$2/tests/e2e/lib.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
xcount="$build/krom-test-xcount.so"
[ -f "$xcount" ] || fail "$xcount not built"

count() { tail -n +$(($3 + 1)) "$1" | grep -c "^$2" || true; }

# The steady show for two seconds after the start-up: prints the counts, fails on a round trip
# or a resize, and checks that the puts went the way $2 names (shm or put).
steady() {
  local name=$1 transfer=$2 log=$3 mark
  sleep 4
  mark=$(wc -l <"$log")
  sleep 2
  local shm put replies resizes attributes
  shm=$(count "$log" shm "$mark")
  put=$(count "$log" put "$mark")
  replies=$(count "$log" reply "$mark")
  resizes=$(count "$log" resize "$mark")
  attributes=$(count "$log" attributes "$mark")
  echo "$name: in 2 s $shm shared puts, $put puts, $replies round trips, $attributes XGetWindowAttributes, $resizes resizes"
  [ "$replies" -eq 0 ] && [ "$attributes" -eq 0 ] || fail "$name: presents wait for the server"
  [ "$resizes" -eq 0 ] || fail "$name: resizes while nothing changed the window"
  case "$transfer" in
    shm) [ "$shm" -ge 50 ] && [ "$put" -eq 0 ] || fail "$name: not presented through MIT-SHM" ;;
    put) [ "$put" -ge 50 ] && [ "$shm" -eq 0 ] || fail "$name: not presented through XPutImage" ;;
  esac
}

e2e_start_x
log="$scratch/local"
e2e_start_demo local "LD_PRELOAD=$xcount" "KROM_XCOUNT=$log" PULSE_SERVER=unix:/nonexistent
steady "local display" shm "$log"

# Each change of size from outside: one request to go back, and back it goes.
for size in "400 300" "300 280" "200 256"; do
  mark=$(wc -l <"$log")
  xdotool windowsize "$id" $size
  sleep 1
  [ "$(e2e_geometry "$id")" = "256x256" ] || fail "resized to $size: the window stays $(e2e_geometry "$id")"
  asked=$(count "$log" "resize 256 256" "$mark")
  [ "$asked" -eq 1 ] || fail "resized to $size: $asked requests to go back, want 1"
  [ "$(count "$log" reply "$mark")" -eq 0 ] || fail "resized to $size: round trips"
done
echo "three resizes from outside: each undone by one request"
xdotool key --window "$id" Escape
e2e_wait_exit "$pid" 20
[ "$status" = "0" ] || fail "local display, ESC: exit status $status"
[ ! -s "$scratch/errlocal" ] || fail "local display: stderr $(cat "$scratch/errlocal")"
e2e_stop_x

# Over TCP the server may be another machine: no shared memory.
e2e_start_x 640x480 24 -listen tcp
number=${DISPLAY#:}
log="$scratch/tcp"
e2e_start_demo tcp "DISPLAY=localhost:$number" "LD_PRELOAD=$xcount" "KROM_XCOUNT=$log" PULSE_SERVER=unix:/nonexistent
steady "display over TCP" put "$log"
xdotool key --window "$id" Escape
e2e_wait_exit "$pid" 20
[ "$status" = "0" ] || fail "display over TCP, ESC: exit status $status"
[ ! -s "$scratch/errtcp" ] || fail "display over TCP: stderr $(cat "$scratch/errtcp")"
echo "presents test passed"
