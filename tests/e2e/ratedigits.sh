# The recorder's pictures are a function of its run alone, also with the rate display on: a
# capture made while the recorder is stopped and continued over and over (SIGSTOP for 30 ms every
# 60 ms, so that frames overrun their period by the wall clock for sure) gives the same frames as
# one made undisturbed. Its rate digits show what its time line plays.
. "$2/tests/e2e/lib.bash"
rec="$build/krom7316-record"
[ -x "$rec" ] || fail "no recorder at $rec"

# The intro's frames begin at present 513: the rate display is on from there, 5 (25 per second)
# and 6 change the rate it shows.
args=(--seed 5 --frames 2400 --keys 520:8,1200:5,1700:6 --quiet)

# Runs the recorder with the arguments, its frames' SHA-256 one a line in $scratch/$1; with
# "stopped" as $2 it is stopped and continued while it runs.
capture() {
  local name=$1 mode=$2
  mkfifo "$scratch/raw-$name"
  local hasher
  e2e_hash_frames "$scratch/raw-$name" "$scratch/$name"
  "$rec" "${args[@]}" --raw "$scratch/raw-$name" &
  local pid=$!
  pids+=("$pid")
  local stops=0
  if [ "$mode" = stopped ]; then
    while kill -0 "$pid" 2>/dev/null; do
      sleep 0.03
      kill -STOP "$pid" 2>/dev/null || break
      sleep 0.03
      kill -CONT "$pid" 2>/dev/null || true
      stops=$((stops + 1))
    done
  fi
  wait "$pid" || fail "$name: the recorder ended with status $?"
  wait "$hasher" || fail "$name: the hasher failed"
  echo "$name: $(wc -l <"$scratch/$name") presents${stops:+, stopped $stops times}"
  [ "$mode" != stopped ] || [ "$stops" -ge 10 ] || fail "$name: the recorder was stopped only $stops times"
}

capture quiet plain
capture stopped stopped
[ "$(wc -l <"$scratch/quiet")" -eq 2400 ] || fail "quiet: $(wc -l <"$scratch/quiet") presents, want 2400"
python3 - "$scratch/quiet" "$scratch/stopped" <<'PY' || fail "the capture made while stopped differs"
import sys
quiet = open(sys.argv[1]).read().split()
stopped = open(sys.argv[2]).read().split()
differ = [i for i in range(min(len(quiet), len(stopped))) if quiet[i] != stopped[i]]
if differ:
    i = differ[0]
    sys.exit("%d of %d presents differ, the first at present %d: %s against %s"
             % (len(differ), len(quiet), i, quiet[i][:16], stopped[i][:16]))
if len(quiet) != len(stopped):
    sys.exit("%d presents against %d" % (len(quiet), len(stopped)))
print("%d presents equal" % len(quiet))
PY
