# The ways out never wait on the sound: with the show playing to a private sound server that
# then freezes (SIGSTOP, as a hung or suspended server looks to its clients), ESC ends the demo
# with status 0, SIGTERM with the signal's default action (status 143), and a killed X server
# with status 1 and its one line, each within 2 s on the monotonic clock (the end gives the
# device 0.6 s at most, and the fade to black takes tens of milliseconds). PulseAudio for every
# way out, PipeWire (reached through its own ALSA plugin) for ESC. The server is continued
# (SIGCONT) before the next run and stopped by its id at the end.
. "$2/tests/e2e/lib.bash"
. "$src/tools/servers.bash"
# Xlib keeps allocations of its own at exit, and a feeder stuck in a frozen server is left as it
# is; leaks are checked by the recorder's tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
# ThreadSanitizer's runtime waits a second at exit (for races at the very end) unless told not
# to: the ways out are timed here.
export TSAN_OPTIONS="${TSAN_OPTIONS:-}:atexit_sleep_ms=0"
trap 'for p in "$pulse_pid" "$pipewire_pid"; do [ -z "$p" ] || kill -CONT "$p" 2>/dev/null || true; done
      pulse_stop; pipewire_stop; cleanup' EXIT
limit=2

monotonic() { python3 -c 'import time; print("%.3f" % time.clock_gettime(time.CLOCK_MONOTONIC))'; }

# (server, way out, expected status)
cases=("pulse esc 0" "pulse term 143" "pipewire esc 0" "pulse xkill 1")
n=0
for c in "${cases[@]}"; do
  read -r server way expected <<<"$c"
  n=$((n + 1))
  [ -n "$xpid" ] || e2e_start_x
  if [ "$server" = pulse ] && [ -z "$pulse_pid" ]; then
    pipewire_stop
    pulse_start "$scratch/pa" || fail "PulseAudio did not start"
  elif [ "$server" = pipewire ] && [ -z "$pipewire_pid" ]; then
    pulse_stop
    pipewire_start "$scratch/pw" || fail "PipeWire did not start"
  fi
  if [ "$server" = pulse ]; then frozen=$pulse_pid home="$scratch/pa/home"; else frozen=$pipewire_pid home="$scratch/pw/home"; fi
  e2e_start_demo "$n" HOME="$home"
  # The music plays from about 4 s after the window appears.
  sleep 8
  kill -0 "$pid" || fail "$server $way: the demo ended before the server froze: $(head -c 2000 "$scratch/err$n")"
  kill -STOP "$frozen"
  # Long enough for the device to run dry and the feeder to be held up in the server.
  sleep 1
  start=$(monotonic)
  case "$way" in
    esc) xdotool key --window "$id" Escape ;;
    term) kill "$pid" ;;
    xkill) kill "$xpid"; xpid="" ;;
  esac
  e2e_wait_exit "$pid" 10
  took=$(awk -v a="$start" -v b="$(monotonic)" 'BEGIN { printf "%.2f", b - a }')
  kill -CONT "$frozen"
  [ "$status" = "$expected" ] || fail "$server $way: exit status $status, not $expected (frozen server)"
  awk -v t="$took" -v l="$limit" 'BEGIN { exit !(t <= l) }' ||
    fail "$server $way: the demo took $took s to end (frozen server; at most $limit s)"
  case "$way" in
    xkill) [ "$(cat "$scratch/err$n")" = "krom7316: lost the X display" ] ||
      fail "$server $way: stderr '$(cat "$scratch/err$n")'" ;;
    *) [ ! -s "$scratch/err$n" ] || fail "$server $way: stderr: $(cat "$scratch/err$n")" ;;
  esac
  [ ! -s "$scratch/out$n" ] || fail "$server $way: stdout: $(cat "$scratch/out$n")"
  echo "$server $way: status $status after $took s"
done
echo "frozen server test passed"
