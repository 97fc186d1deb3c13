# A desktop's sound server restarts while the show plays: the demo plays to a private server
# (PulseAudio, then PipeWire) through ALSA's default device; in the middle of the vector scene the
# server is killed (SIGKILL, as a crash: no goodbye to its clients) and 2.1 s after the demo lost
# its device a new one starts on the same address. What the new server plays is recorded from its
# start and judged by tools/heard.py --restart: the demo's device is opened again within 1.2 s of
# the new server's start (it tries once a second), the music is back within 0.4 s of that,
# entered through a ramp, with no gap inside a scene afterwards except where the reference tone
# beside it fell silent too (the machine's stalls). After ESC the demo ends with status 0,
# having printed nothing.
# A recorder's capture begins when the sink first renders for it: at once on PipeWire, but up to
# two seconds late on PulseAudio, whose idle null sink has rendered that far ahead. So the new
# PulseAudio server listens first on an address of the test's own, and opens the demo's only once
# the capture has begun; on PipeWire the recorders start as soon as the server answers. Either way
# the server's start is taken before the demo can reach it, and the capture's own start (its
# recorder's stop less its length, to within the last 20 ms fragment) is printed.
# Real time, about 45 s a server: the release build, and the thread-sanitizer build for its threads
# (where gaps inside a scene are not judged, below).
. "$2/tests/e2e/lib.bash"
. "$src/tools/servers.bash"
if grep -q '^KROM_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "skipped in the sanitizer build (real-time runs of 90 s)"
  exit 77
fi
before=18   # seconds of the show before the server goes, the vector scene running from about 7 s to 37 s
record=18   # seconds the new server is recorded: past the next scene change
trap 'listen_stop 2>/dev/null || true; pulse_stop; pipewire_stop; cleanup' EXIT
monotonic() { python3 -c 'import time; print("%.6f" % time.clock_gettime(time.CLOCK_MONOTONIC))'; }
e2e_start_x

for server in pulse pipewire; do
  d="$scratch/$server"
  mkdir -p "$d"
  "${server}_start" "$d/srv" || fail "$server: the server did not start"
  # heard.sh's seed, so that the music is the one whose own short runs of zeros are known.
  e2e_start_demo "-$server" HOME="$d/srv/home" KROM_FRAMELOG="$d/frames.log" \
    LD_PRELOAD="$build/krom-test-framelog.so" -- --seed 1767225600
  sleep "$before"
  killed=$(monotonic)
  if [ "$server" = pulse ]; then pulse_stop KILL; else pipewire_stop --keep-bus KILL; fi
  # The demo tries its device again once a second from the moment it lost it (its frame log's
  # underrun note, else the kill): the new server starts 2.1 s after that, just after one try, so
  # that the recorders are capturing before the next try can reach it, and the whole second is
  # measured.
  lost=""
  for _ in $(seq 20); do
    lost=$(awk -v k="$killed" '$1 == "U" && $2 >= k {print $2; exit}' "$d/frames.log")
    [ -n "$lost" ] && break
    sleep 0.05
  done
  sleep "$(python3 -c 'import sys, time; print(max(0.0, float(sys.argv[1]) + 2.1 - time.clock_gettime(time.CLOCK_MONOTONIC)))' "${lost:-$killed}")"
  if [ "$server" = pulse ]; then
    pulse_start "$d/srv" tools || fail "pulse: the new server did not start"
    listen_start "$d" $((record + 30))
    for _ in $(seq 50); do
      [ -s "$d/heard.raw" ] && [ -s "$d/ref.raw" ] && break
      sleep 0.1
    done
    [ -s "$d/heard.raw" ] || fail "pulse: the new server's recording did not begin"
    since=$EPOCHREALTIME
    pulse_listen "$d/srv" || fail "pulse: the new server did not open the demo's address"
  else
    pipewire_start "$d/srv" || fail "pipewire: the new server did not start"
    listen_start "$d" $((record + 30))
    since=$pipewire_since
  fi
  sleep "$record"
  listen_stop || fail "$server: $(cat "$d/tone.err")"
  kill -0 "$pid" 2>/dev/null || fail "$server: the demo ended while it played: $(head -c 2000 "$scratch/err-$server")"
  xdotool key --window "$id" Escape
  e2e_wait_exit "$pid" 10
  [ "$status" = "0" ] || fail "$server: exit status $status after ESC; stderr: $(head -c 2000 "$scratch/err-$server")"
  [ ! -s "$scratch/out-$server" ] && [ ! -s "$scratch/err-$server" ] ||
    fail "$server: the demo printed: $(cat "$scratch/out-$server" "$scratch/err-$server")"
  echo "$server:"
  if ! python3 "$src/tools/heard.py" "$d/heard.raw" "$d/frames.log" --ref "$d/ref.raw" \
    --end "$(servers_monotonic_of "$listen_end")" --restart "$(servers_monotonic_of "$since")" --check \
    >"$d/judged" 2>&1; then
    cat "$d/judged"
    # The thread-sanitizer build runs the same restart for its threads' sake, but its instrumented
    # threads hold the sound up now and then (gaps of up to 0.6 s, heard in no other build): there
    # the device's reopening, the music's ramped return and the rest are judged, and gaps inside
    # a scene are not.
    problems=$(grep '^PROBLEM: ' "$d/judged" || true)
    if ! grep -q '^KROM_TSAN:BOOL=ON' "$build/CMakeCache.txt" || [ -z "$problems" ] ||
      grep -qv '^PROBLEM: gap of .* inside a scene' <<<"$problems"; then
      fail "$server: what the new server heard did not pass (above)"
    fi
    echo "$server: gaps inside a scene not judged in the thread-sanitizer build"
  else
    cat "$d/judged"
  fi
  "${server}_stop"
done
echo "restart test passed"
