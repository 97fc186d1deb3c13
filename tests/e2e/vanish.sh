# A screen saver's window destroyed while the show's puts into it are on their way: the server
# answers such a put with an error and never with its completion, and the show must end all the
# same, with status 0 and nothing printed, as for any window taken away. Each run draws into a
# new window of krom-test-xwindow (300 x 300: the frame is put straight into it, through shared
# memory, two puts in flight) and kills that program, which takes its window with it, once
# another number of puts has gone (krom-test-framelog.so logs each): 20 runs, most of them inside
# the fades of the start (500 presents in some 50 ms), the last ones among the plain frames after
# them. A run still going 3 s after its window went fails the test, as 2 to 5 of the 20 did while
# the wait for a put's completion had no way out.
. "$2/tests/e2e/lib.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
framelog="$build/krom-test-framelog.so"
[ -f "$framelog" ] || fail "$framelog not built"

e2e_start_x 800x600
moments=(2 3 5 10 20 40 70 100 150 200 256 257 300 350 400 450 500 514 530 560)
runs=${#moments[@]}
hung=0
for run in $(seq "$runs"); do
  "$build/krom-test-xwindow" 300 300 >"$scratch/window$run" 2>"$scratch/window$run.err" &
  saver=$!
  pids+=("$saver")
  for _ in $(seq 50); do
    [ -s "$scratch/window$run" ] && break
    sleep 0.1
  done
  window=$(cat "$scratch/window$run")
  [ -n "$window" ] || fail "$run: the stand-in's window did not come: $(cat "$scratch/window$run.err")"
  log="$scratch/frames$run"
  : >"$log"
  env "LD_PRELOAD=$framelog" "KROM_FRAMELOG=$log" "$build/krom7316" --window-id "$window" \
    >"$scratch/out$run" 2>"$scratch/err$run" &
  pid=$!
  pids+=("$pid")
  # The window goes once the run's number of puts has gone: 2 is the first step of the fades,
  # 530 and beyond are plain frames after them.
  python3 - "$log" "${moments[run - 1]}" "$saver" "$pid" <<'PY' || fail "run $run: $(cat "$scratch/err$run")"
import os, signal, sys, time
log, moment, saver, demo = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
end = time.monotonic() + 10
while time.monotonic() < end:
    with open(log) as f:
        puts = sum(1 for line in f if line.startswith("P"))
    if puts >= moment:
        os.kill(saver, signal.SIGTERM)
        sys.exit(0)
    try:
        os.kill(demo, 0)
    except ProcessLookupError:
        sys.exit("the demo ended after %d puts" % puts)
    time.sleep(0.0005)
sys.exit("%d puts in 10 s, not %d" % (puts, moment))
PY
  wait "$saver" 2>/dev/null || true
  e2e_wait_exit "$pid" 3
  puts=$(grep -c '^P' "$log" || true)
  if [ "$status" = "timeout" ]; then
    echo "run $run: still running 3 s after its window went ($puts puts before)"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    hung=$((hung + 1))
    continue
  fi
  [ "$status" = "0" ] || fail "run $run: exit status $status; stderr: $(cat "$scratch/err$run")"
  [ ! -s "$scratch/err$run" ] && [ ! -s "$scratch/out$run" ] ||
    fail "run $run: printed $(cat "$scratch/out$run" "$scratch/err$run")"
  echo "run $run: ended with status 0 ($puts puts before its window went)"
done
[ "$hung" -eq 0 ] || fail "$hung of $runs runs went on drawing into a window that was gone"
echo "window destroyed while puts were on their way: $runs runs, each ended with status 0"
