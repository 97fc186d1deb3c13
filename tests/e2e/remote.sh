# The show over a slow display connection: through krom-test-xdelay, which forwards a display to
# the Xvfb with 10 ms of delay each way (a 20 ms round trip, as over a LAN or a VPN), reached over
# TCP, so the window takes it for a remote one. Its presents go in XPutImage requests (no shared
# memory), none waits for the server, and a fade's steps go only while the server keeps up, so
# the 1500-frame vector scene keeps at least 49 frames a second, and the fades into it and out of
# it take at most 250 ms longer than the fade into it on the local display (krom-test-framelog.so
# logs each put and each frame-pacing sleep). A fade that waited on the server took 5 to 11 s
# here; the margin is wide of what a fade's own work varies by in the sanitizer build, where the
# vector scene's fade took 173 ms against the intro's 70 ms on the local display. This machine stalls now and then for tens of
# milliseconds, and more under other work, which costs the show frames wherever it is shown: a
# reference process that only sleeps 2 ms at a time notes when it did not run, and that time is
# taken out of the figures judged (both are printed).
. "$2/tests/e2e/lib.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
framelog="$build/krom-test-framelog.so"
xcount="$build/krom-test-xcount.so"
[ -f "$framelog" ] && [ -f "$xcount" ] || fail "$framelog or $xcount not built"
count() { tail -n +$(($3 + 1)) "$1" | grep -c "^$2" || true; }

# The machine's stalls, into $1 until stopped: "FROM TO" (monotonic seconds) for each time the
# reference woke more than 10 ms late.
stalls_start() {
  : >"$1"
  python3 -c '
import sys, time
out = open(sys.argv[1], "a", buffering=1)
last = time.clock_gettime(time.CLOCK_MONOTONIC)
while True:
    time.sleep(0.002)
    now = time.clock_gettime(time.CLOCK_MONOTONIC)
    if now - last > 0.012:
        out.write("%.6f %.6f\n" % (last + 0.002, now))
    last = now' "$1" &
  pids+=($!)
}

# The frame log $1, with the stalls in $2, and the scene table (krom7316-record --list-scenes:
# "intro 300", "vector 1500", ...): one line for the intro and one for the vector scene, as far as
# the log has them, "NAME FADE_MS STALLED_MS FRAMES FPS FPS_WITHOUT_STALLS": the fade that ends
# the scene and the stalls within it, the scene's frames and frame rate (puts over the time from
# its first to its last), and that rate over the time the machine did not stall. Every frame is
# one put and one sleep; a fade is a run of puts without a sleep (all 256 steps on the local
# display, a few where they travel in requests), from the last sleep before it to the first after,
# and its last put is the next scene's first frame. A scene is found as the frames between two
# such runs that are as many as the table says (a frame that ran late has no sleep either, and
# makes a short run inside a scene).
summary() {
  python3 - "$1" "$2" "$scratch/scenes" <<'PY'
import sys
puts, runs, pending, last = [], [], [], None
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) < 2 or f[0] not in ("S", "P"):
        continue
    t = float(f[1])
    if f[0] == "P":
        pending.append(len(puts))
        puts.append(t)
        continue
    if len(pending) >= 2 and last is not None:
        runs.append((pending[0], pending[-1], last, t))
    pending, last = [], t
stalls = [tuple(float(v) for v in line.split()) for line in open(sys.argv[2]) if len(line.split()) == 2]
table = dict((line.split()[0], int(line.split()[1])) for line in open(sys.argv[3]))


def stalled(a, b):
    return sum(max(0.0, min(b, t) - max(a, f)) for f, t in stalls)


for name in ("intro", "vector"):
    # The pair of runs with the scene's frames between them, the longest such pair.
    pairs = [(a, b) for a in runs for b in runs if b[0] - a[1] == table[name]]
    if not pairs:
        continue
    a, b = max(pairs, key=lambda p: min(p[0][1] - p[0][0], p[1][1] - p[1][0]))
    first, end = puts[a[1]], puts[b[0] - 1]
    n = b[0] - a[1]
    print("%s %.0f %.0f %d %.3f %.3f" % (name, (b[3] - b[2]) * 1000, stalled(b[2], b[3]) * 1000, n,
                                         (n - 1) / (end - first), (n - 1) / (end - first - stalled(first, end))))
PY
}
# Waits (at most $3 s) until the frame log $2 of run $1 shows scene $4 and its fade, then ends
# the run with ESC and prints the summary.
play_until_fade_of() {
  local n=$1 log=$2 limit=$3 scene=$4
  for _ in $(seq $((limit * 2))); do
    summary "$log" "$scratch/stalls" | grep -q "^$scene " && break
    kill -0 "$pid" 2>/dev/null || fail "$n: the demo ended: $(cat "$scratch/err$n")"
    sleep 0.5
  done
  summary "$log" "$scratch/stalls" | grep -q "^$scene " || fail "$n: no end of the $scene scene in $limit s"
  xdotool key --window "$id" Escape
  e2e_wait_exit "$pid" 20
  [ "$status" = "0" ] || fail "$n, ESC: exit status $status; stderr: $(cat "$scratch/err$n")"
  [ ! -s "$scratch/err$n" ] || fail "$n: stderr $(cat "$scratch/err$n")"
  summary "$log" "$scratch/stalls"
}

"$build/krom7316-record" --list-scenes >"$scratch/scenes" || fail "krom7316-record --list-scenes: status $?"
# A screen where fullscreen is the frame enlarged 4 times (by the server, through RENDER).
e2e_start_x 1280x1024
stalls_start "$scratch/stalls"

# The local display: the fade from the intro into the vector scene.
e2e_start_demo local "LD_PRELOAD=$framelog" "KROM_FRAMELOG=$scratch/local.log" PULSE_SERVER=unix:/nonexistent
play_until_fade_of local "$scratch/local.log" 30 intro >"$scratch/local.summary"
read -r _ local_fade local_stalled _ < <(grep '^intro ' "$scratch/local.summary")
echo "local display: the intro's fade $local_fade ms ($local_stalled ms of it the machine's stalls)"

# Through the proxy: the intro's fade, the whole vector scene and the fade after it.
"$build/krom-test-xdelay" --delay 10 >"$scratch/proxy" 2>"$scratch/proxy.err" &
pids+=($!)
for _ in $(seq 50); do
  [ -s "$scratch/proxy" ] && break
  sleep 0.1
done
[ -s "$scratch/proxy" ] || fail "the proxy did not start: $(cat "$scratch/proxy.err")"
remote="127.0.0.1:$(cat "$scratch/proxy")"
e2e_start_demo remote "DISPLAY=$remote" "LD_PRELOAD=$xcount $framelog" "KROM_FRAMELOG=$scratch/remote.log" \
  "KROM_XCOUNT=$scratch/remote.xcount" PULSE_SERVER=unix:/nonexistent
# Two seconds of the vector scene: every present one XPutImage, and no round trip.
sleep 12
mark=$(wc -l <"$scratch/remote.xcount")
sleep 2
put=$(count "$scratch/remote.xcount" put "$mark")
shm=$(count "$scratch/remote.xcount" shm "$mark")
replies=$(count "$scratch/remote.xcount" reply "$mark")
echo "display $remote (10 ms each way): in 2 s $put puts, $shm shared puts, $replies round trips"
[ "$replies" -eq 0 ] || fail "through the proxy: presents wait for the server"
[ "$put" -ge 90 ] && [ "$shm" -eq 0 ] || fail "through the proxy: not presented through XPutImage"
play_until_fade_of remote "$scratch/remote.log" 60 vector >"$scratch/remote.summary"
# The intro's scene is found only when no frame of it ran late enough to look like a fade's step.
grep -q '^intro ' "$scratch/remote.summary" ||
  fail "through the proxy: the intro's 300 frames not found between two fades in the frame log: $(cat "$scratch/remote.summary")"
read -r _ fade stalled _ < <(grep '^intro ' "$scratch/remote.summary")
read -r _ next next_stalled frames fps steady_fps < <(grep '^vector ' "$scratch/remote.summary")
echo "display $remote: the intro's fade $fade ms ($stalled ms stalls), the vector scene's $next ms ($next_stalled ms stalls);" \
  "the vector scene $frames frames at $fps frames a second, $steady_fps without the machine's stalls"
awk -v f="$steady_fps" 'BEGIN { exit !(f >= 49) }' ||
  fail "through the proxy: $steady_fps frames a second without the machine's stalls, want at least 49"
for f in "intro's:$fade:$stalled" "vector scene's:$next:$next_stalled"; do
  IFS=: read -r what ms stalls <<<"$f"
  [ $((ms - stalls)) -le $((local_fade - local_stalled + 250)) ] ||
    fail "through the proxy: the $what fade $ms ms ($stalls ms stalls), the intro's on the local display" \
      "$local_fade ms ($local_stalled ms stalls): at most 250 ms more"
done

# F11 through the slow connection, with a window manager (openbox), whose _NET_WM_STATE changes
# come as PropertyNotify events: the window goes fullscreen and back, and from each F11 to a few
# frames after its change, nothing waits for the server (krom-test-xcount names each call that
# waits for a reply, Xlib's and XCB's alike). With --verbose the set-up says how the frames
# travel.
command -v openbox >/dev/null || fail "openbox not installed (package openbox)"
e2e_start_wm openbox --sm-disable
e2e_start_demo f11 "DISPLAY=$remote" "LD_PRELOAD=$xcount" "KROM_XCOUNT=$scratch/f11.xcount" PULSE_SERVER=unix:/nonexistent \
  -- --verbose
screen=$(xdpyinfo | awk '/dimensions:/ {print $2}')
geometry() { xwininfo -id "$id" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
# xdotool types into the focused window through XTEST's keyboard; a key from another keyboard than
# the last makes the server announce a new one, and Xlib reads the keyboard's map again at that
# key (one round trip, once for each change of keyboard): a shift key first, outside the count.
xdotool key --window "$id" shift
for step in "fullscreen:$screen" "windowed:256x256"; do
  IFS=: read -r what size <<<"$step"
  sleep 1
  mark=$(wc -l <"$scratch/f11.xcount")
  xdotool key --window "$id" F11
  for _ in $(seq 50); do
    [ "$(geometry)" = "$size" ] && break
    sleep 0.1
  done
  [ "$(geometry)" = "$size" ] || fail "through the proxy, F11 to $what: the window is $(geometry), want $size"
  sleep 0.5
  replies=$(count "$scratch/f11.xcount" reply "$mark")
  frames=$(count "$scratch/f11.xcount" put "$mark")
  echo "through the proxy, F11 to $what ($size): $frames frames, $replies round trips" \
    "$(tail -n +$((mark + 1)) "$scratch/f11.xcount" | grep '^reply' | sort | uniq -c | tr -s ' \n' ' ')"
  [ "$frames" -ge 5 ] || fail "through the proxy, F11 to $what: $frames frames in the 0.5 s after it"
  [ "$replies" -eq 0 ] || fail "through the proxy, F11 to $what: $replies round trips while the events were handled"
done
xdotool key --window "$id" Escape
e2e_wait_exit "$pid" 20
[ "$status" = "0" ] || fail "F11 through the proxy, ESC: exit status $status; stderr: $(cat "$scratch/errf11")"
e2e_stop_wm
for line in "display: \"$remote\"" "window: its own, 256x256" "MIT-SHM: not used: \"$remote\" may be another machine" \
  "RENDER: an enlarged picture is made by the server" "MIT-SCREEN-SAVER 1.1: the screen saver is suspended"; do
  grep -qF "krom7316: $line" "$scratch/errf11" || fail "--verbose through the proxy: no line '$line': $(cat "$scratch/errf11")"
done
grep -v '^krom7316: ' "$scratch/errf11" && fail "--verbose: lines of another kind on standard error"
echo "remote display test passed"
