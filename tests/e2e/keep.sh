# Keeping a run and playing it again. The window program plays a seed with --keep while keys
# come at irregular moments (SPACE, M, W, F, U, 5, 6, P, keys during the pause, P, ESC), its
# device stream captured through the ALSA OSS emulation. The recorder's replay of the kept file
# writes a WAV equal to that stream sample for sample, and its frame at the pause's present
# equals the screenshot of the paused window; the window's own replay shows that frame again
# and sends the same stream. A replay that also keeps a run ignores the viewer's keys while kept
# keys remain and keeps the viewer's after them. Bad run files (also huge ones, endless streams and
# terminal escapes, under a memory limit) and a file that cannot be kept are refused with one
# line; a file whose writes fail ends the show with one line and status 1.
. "$2/tests/e2e/lib.bash"
rec="$build/krom7316-record"
lib=$(ls /usr/lib/*/libaoss.so 2>/dev/null | head -1 || true)
[ -n "$lib" ] || fail "libaoss.so not found (package alsa-oss)"
echo "leak:libaoss.so" >"$scratch/lsan.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
export LSAN_OPTIONS="suppressions=$scratch/lsan.supp"
e2e_start_x

# Starts the window program with the arguments given, its sound captured into $scratch/$1.raw,
# standard error in $scratch/$1.err; sets `pid` and `id`.
start_window() {
  local name=$1
  shift
  mkdir -p "$scratch/home-$name"
  printf 'pcm.!default {\n type file\n slave.pcm "null"\n file "%s/%s.raw"\n format "raw"\n}\n' \
    "$scratch" "$name" >"$scratch/home-$name/.asoundrc"
  HOME="$scratch/home-$name" LD_PRELOAD="$lib" "$build/krom7316" "$@" >"$scratch/$name.out" 2>"$scratch/$name.err" &
  pid=$!
  pids+=("$pid")
  id=$(e2e_window) || true
  [ -n "$id" ] || fail "$name: window not found; stderr: $(cat "$scratch/$name.err")"
}

# Succeeds when file $1 holds the samples of WAV $2 and nothing else; otherwise prints the first
# difference (sample number and both values).
same_sound() {
  python3 - "$1" "$2" <<'PY'
import struct, sys, wave
data = open(sys.argv[1], "rb").read()
cap = struct.unpack("<%dh" % (len(data) // 2), data)
w = wave.open(sys.argv[2])
raw = w.readframes(w.getnframes())
rec = struct.unpack("<%dh" % (len(raw) // 2), raw)
first = next((i for i in range(min(len(cap), len(rec))) if cap[i] != rec[i]), None)
if first is not None:
    sys.exit("first difference at sample %d: %d against %d" % (first, cap[first], rec[first]))
if len(cap) != len(rec):
    sys.exit("%d samples against %d" % (len(cap), len(rec)))
if not any(cap):
    sys.exit("all %d samples are silence" % len(cap))
print("%d samples equal" % len(cap))
PY
}

# Bad run files: one line naming the file and the line, status 2, nothing played or written.
bad="$scratch/bad"
mkdir -p "$bad/folder"
printf '' >"$bad/empty"
printf 'krom7316 run 9\nseed 1\nblock none\n' >"$bad/version"
printf 'krom7316 run 1\nseed 1\nblock none\nkey 3 ctrl\n' >"$bad/keyname"
printf 'krom7316 run 1\nseed 1\nblock none\nkey 900 m\nkey 412 space\n' >"$bad/order"
printf 'krom7316 run 1\nseed soon\nblock none\n' >"$bad/seed"
while IFS='|' read -r file where; do
  for program in krom7316 krom7316-record; do
    set +e
    "$build/$program" --replay "$bad/$file" >"$scratch/bad.out" 2>"$scratch/bad.err"
    status=$?
    set -e
    [ "$status" -eq 2 ] || fail "$program --replay $file: status $status, want 2"
    [ "$(wc -l <"$scratch/bad.err")" -eq 1 ] || fail "$program --replay $file: $(cat "$scratch/bad.err")"
    grep -q "^$program: $bad/$where" "$scratch/bad.err" || fail "$program --replay $file: $(cat "$scratch/bad.err")"
  done
done <<'CASES'
empty|empty:1: empty file
version|version:1: run file version 9 is not known
keyname|keyname:4: unknown key name "ctrl"
order|order:5: key index 412 comes after 900
seed|seed:2: bad seed "soon"
folder|folder: is a folder
missing|missing: cannot read
CASES
[ -z "$(xdotool search --name '^KROM7316$' 2>/dev/null || true)" ] || fail "a bad run file opened a window"

# Files and streams made to hurt, under a limit on memory that the readers' bounds must respect
# (ulimit -v: the program's own need, measured here, and 48 MiB): a file far past the size bound
# (refused by its size), /dev/zero and a pipe without end (read up to the bound), a line past its
# bound, more keys than a run may have, terminal escapes. Each: status 2, one line, no abort, no
# raw control byte. The sanitizers' shadow memory takes no such limit: there they run without it.
printf 'krom7316 run 1\nseed 1\n\033]0;owned\007\033[2J\n' >"$bad/escapes"
printf 'krom7316 run 1\000\nseed 1\nblock none\n' >"$bad/nul"
truncate -s 300M "$bad/huge"
python3 -c '
import sys
with open(sys.argv[1], "w") as f: f.write("krom7316 run 1\nseed 1\nblock none\nkey" + " m" * (4 * 1024 * 1024 - 40) + "\n")
with open(sys.argv[2], "w") as f:
    f.write("krom7316 run 1\nseed 1\nblock none\n" + "".join("key %d m\n" % i for i in range(200001)))
' "$bad/words" "$bad/keys"
limited() {
  local limit=$1
  shift
  if [ "$limit" -gt 0 ]; then
    bash -c 'ulimit -v "$0" && exec "$@"' "$limit" "$@"
  else
    "$@"
  fi
}
for program in krom7316 krom7316-record; do
  limit=0
  if ! grep -q __asan_init "$build/$program"; then
    # The least limit (in steps of 16 MiB) under which the program refuses a small bad file.
    for kb in $(seq 16384 16384 2097152); do
      set +e
      limited "$kb" "$build/$program" --replay "$bad/seed" >/dev/null 2>&1
      status=$?
      set -e
      [ "$status" -eq 2 ] && { limit=$((kb + 49152)); break; }
    done
    [ "$limit" -gt 0 ] || fail "$program: no limit of memory under 2 GiB lets it refuse a bad file"
  fi
  while IFS='|' read -r file want; do
    set +e
    if [ "$file" = pipe ]; then
      cat /dev/zero | limited "$limit" "$build/$program" --replay /dev/stdin >"$scratch/bad.out" 2>"$scratch/bad.err"
      status=${PIPESTATUS[1]}
    else
      limited "$limit" "$build/$program" --replay "$file" >"$scratch/bad.out" 2>"$scratch/bad.err"
      status=$?
    fi
    set -e
    what="$program --replay $file (memory limit ${limit} kB)"
    [ "$status" -eq 2 ] || fail "$what: status $status, want 2: $(head -c 300 "$scratch/bad.err")"
    [ "$(wc -l <"$scratch/bad.err")" -eq 1 ] || fail "$what: $(head -c 300 "$scratch/bad.err")"
    grep -qF "$program: $want" "$scratch/bad.err" || fail "$what: $(cat "$scratch/bad.err")"
    ! LC_ALL=C grep -q '[[:cntrl:]]' "$scratch/bad.err" || fail "$what: a control byte in $(od -c "$scratch/bad.err")"
  done <<CASES
$bad/huge|$bad/huge: larger than 8388608 bytes, the most a run file may hold
/dev/zero|/dev/zero: larger than 8388608 bytes, the most a run file may hold
pipe|/dev/stdin: larger than 8388608 bytes, the most a run file may hold
$bad/words|$bad/words:4: a line of 8388531 bytes, longer than the 512 a run file's line may have
$bad/keys|$bad/keys:200004: more than 200000 keys, the most a run may have
$bad/escapes|$bad/escapes:3: unknown line "\\x1b]0;owned\\x07\\x1b[2J", want seed, block or key
$bad/nul|$bad/nul:1: not a run file: the first line is "krom7316 run 1\\0", want "krom7316 run 1"
CASES
  echo "$program: hostile run files refused within ${limit} kB of memory"
done

# A file that cannot be kept: one line and status 1 before the window opens.
set +e
"$build/krom7316" --keep "$scratch/no/such/folder/run.txt" 2>"$scratch/nokeep.err"
status=$?
set -e
[ "$status" -eq 1 ] || fail "--keep into a missing folder: status $status, want 1"
grep -q '^krom7316: cannot keep the run in ".*/no/such/folder/run.txt": No such file or directory$' \
  "$scratch/nokeep.err" || fail "--keep into a missing folder: $(cat "$scratch/nokeep.err")"
[ -z "$(xdotool search --name '^KROM7316$' 2>/dev/null || true)" ] || fail "--keep into a missing folder opened a window"

# A file whose writes fail: the show plays on, the end says the file is incomplete, status 1.
start_window full --keep /dev/full
sleep 1
xdotool key --window "$id" Escape 2>/dev/null
e2e_wait_exit "$pid" 30
[ "$status" = 1 ] || fail "--keep /dev/full: status $status, want 1"
grep -q '^krom7316: the run kept in "/dev/full" is incomplete: No space left on device$' "$scratch/full.err" ||
  fail "--keep /dev/full: $(cat "$scratch/full.err")"

# The kept run. The keys come at irregular moments; the pause's keys are obeyed while the window
# keeps its frame.
seed=4242
start_window kept --seed "$seed" --keep "$scratch/run.txt"
key() {   # KEY SECONDS: sends KEY, then waits
  xdotool key --window "$id" "$1" 2>/dev/null
  sleep "$2"
}
sleep 2.3
key space 1.7
key m 0.9
key w 2.6
key f 0.4
key u 1.1
key 5 1.9
key 6 0.7
key p 1.2
import -window "$id" "$scratch/paused.png"
key m 0.3
key w 0.6
key b 0.2
key p 1.4
key g 0.8
key space 2.2
key Escape 0
e2e_wait_exit "$pid" 30
[ "$status" = 0 ] || fail "kept run: status $status; stderr: $(cat "$scratch/kept.err")"
[ ! -s "$scratch/kept.err" ] || fail "kept run: stderr: $(cat "$scratch/kept.err")"
echo "kept run:"
cat "$scratch/run.txt"
head -3 "$scratch/run.txt" | tr '\n' ' ' | grep -q "^krom7316 run 1 seed $seed block [0-9]* $" ||
  fail "kept run: first lines $(head -3 "$scratch/run.txt")"
keys=$(awk '$1 == "key" {printf "%s ", $3}' "$scratch/run.txt")
[ "$keys" = "space m w f u 5 6 p m w b p g space esc " ] || fail "kept keys: $keys"
# Indices never decrease, and the pause's keys carry the pause's present.
awk '$1 == "key" {if ($2 < last) exit 1; last = $2}' "$scratch/run.txt" || fail "kept indices decrease"
pause=$(awk '$1 == "key" && $3 == "p" {print $2; exit}' "$scratch/run.txt")
[ "$(awk -v p="$pause" '$1 == "key" && $2 == p' "$scratch/run.txt" | wc -l)" -eq 5 ] ||
  fail "the pause's five keys do not share present $pause"

# The recorder's replay: the same stream, and the pause's frame.
mkdir "$scratch/frames"
"$rec" --replay "$scratch/run.txt" --wav "$scratch/replay.wav" --png "$scratch/frames" --every "$pause" --quiet ||
  fail "recorder --replay: status $?"
same_sound "$scratch/kept.raw" "$scratch/replay.wav" || fail "the kept run's stream differs from the recorder's replay"
pause_png="$scratch/frames/frame-$(printf %06d "$pause").png"
e2e_same_picture "$scratch/paused.png" "$pause_png" >"$scratch/diff" ||
  fail "the paused window differs from the recorder's present $pause: $(cat "$scratch/diff")"
echo "recorder replay: stream and paused frame equal"

# The run cut after the pause's first P (a run killed there) plays up to that line: the stream is
# the start of the whole one.
awk -v p="$pause" '{print} $1 == "key" && $3 == "p" && $2 == p {exit}' "$scratch/run.txt" >"$scratch/cut.txt"
"$rec" --replay "$scratch/cut.txt" --wav "$scratch/cut.wav" --quiet || fail "recorder --replay of a cut file"
python3 - "$scratch/cut.wav" "$scratch/replay.wav" <<'PY' || fail "the cut run's stream is not the start of the whole one"
import sys, wave
def samples(path):
    w = wave.open(path)
    return w.readframes(w.getnframes())
cut, whole = samples(sys.argv[1]), samples(sys.argv[2])
if not (0 < len(cut) < len(whole) and whole.startswith(cut)):
    sys.exit("cut %d bytes, whole %d" % (len(cut), len(whole)))
PY

# The window's replay: it shows the paused frame again (the kept pause is held a second a key),
# ends with the kept ESC, and sends the same stream.
start_window again --replay "$scratch/run.txt"
seen=""
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  import -window "$id" "$scratch/shot.png" 2>/dev/null || continue
  if e2e_same_picture "$scratch/shot.png" "$pause_png" >/dev/null; then
    seen=yes
    break
  fi
  sleep 0.05
done
[ -n "$seen" ] || fail "the window's replay never showed the paused frame"
e2e_wait_exit "$pid" 60
[ "$status" = 0 ] || fail "window replay: status $status; stderr: $(cat "$scratch/again.err")"
[ ! -s "$scratch/again.err" ] || fail "window replay: stderr: $(cat "$scratch/again.err")"
same_sound "$scratch/again.raw" "$scratch/replay.wav" || fail "the window's replay sends another stream"
echo "window replay: paused frame and stream equal"

# Replaying while keeping: the viewer's keys are ignored while kept keys remain (B), then kept
# after them (F, ESC). A run kept without a sound device plays without one.
printf 'krom7316 run 1\nseed %s\nblock none\nkey 600 m\nkey 1100 w\n' "$seed" >"$scratch/short.txt"
start_window extend --replay "$scratch/short.txt" --keep "$scratch/new.txt"
sleep 1
xdotool key --window "$id" b 2>/dev/null
for _ in $(seq 300); do
  grep -q "^key 1100 w$" "$scratch/new.txt" && break
  sleep 0.1
done
grep -q "^key 1100 w$" "$scratch/new.txt" || fail "the replay's last kept key never came"
xdotool key --window "$id" f 2>/dev/null
sleep 0.5
xdotool key --window "$id" Escape 2>/dev/null
e2e_wait_exit "$pid" 30
[ "$status" = 0 ] || fail "replay with --keep: status $status; stderr: $(cat "$scratch/extend.err")"
head -5 "$scratch/new.txt" >"$scratch/new-head"
cmp -s "$scratch/short.txt" "$scratch/new-head" ||
  fail "replay with --keep: the kept keys do not come first: $(cat "$scratch/new.txt")"
[ "$(tail -n +6 "$scratch/new.txt" | awk '{print $1, $3}' | tr '\n' ' ')" = "key f key esc " ] ||
  fail "replay with --keep: the viewer's keys: $(tail -n +6 "$scratch/new.txt")"
[ ! -s "$scratch/extend.raw" ] || fail "a run kept without a sound device was replayed with sound"
echo "keep test passed"
