# The native Wayland window under a private headless Weston, a compositor without xdg-decoration:
# the window gets libdecor's frame. Weston's scene graph (weston-debug) gives where the window's
# surface and the frame's surfaces are; a screenshot (weston-screenshooter, the demo stopped so
# that its last present stays) shows the title bar just above the picture, where the desktop
# showed its background before, and the picture itself, 256 x 256 at the output's scale 1, block
# for block the recorder's frame for the same --seed. SIGTERM ends the show (status 143, nothing
# on stderr); Weston quitting ends it within 2 s with status 1 and one line.
. "$2/tests/e2e/lib.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
for tool in weston weston-screenshooter weston-debug; do
  command -v "$tool" >/dev/null || e2e_cannot_run "$tool not installed (package weston)"
done
seed=7316
quiet=(PULSE_SERVER=unix:/nonexistent)
unset DISPLAY WAYLAND_SOCKET

# Weston runs as whoever runs the test, in a runtime folder of its own; --debug offers the
# screenshooter and the scene graph. The pixman renderer draws what the screenshots take (the
# headless back end's own renderer draws nothing, and a screenshot then never comes). Its own
# configuration turns its animations off: the desktop fades in from black as Weston starts, and a
# window shown meanwhile is seen darkened.
weston_pid=""
stop_weston() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
  [ -n "$weston_pid" ] && wait "$weston_pid" 2>/dev/null || true
  weston_pid=""
}
trap 'stop_weston; cleanup' EXIT
start_weston() {
  local log="$scratch/weston-$1.log"
  mkdir -p "$scratch/run"
  chmod 700 "$scratch/run"
  printf '%s\n' "[core]" "idle-time=0" "[shell]" "startup-animation=none" "animation=none" "close-animation=none" \
    "focus-animation=none" >"$scratch/weston.ini"
  export XDG_RUNTIME_DIR=$scratch/run WAYLAND_DISPLAY=krom-weston-$1
  weston --backend=headless-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --width=1280 --height=720 \
    --debug --config="$scratch/weston.ini" --log="$log" >>"$log" 2>&1 &
  weston_pid=$!
  # Ready when its desktop shell has put up the background.
  for _ in $(seq 200); do
    kill -0 "$weston_pid" 2>/dev/null || e2e_cannot_run "weston cannot run here: $(grep -v WARNING "$log" | tail -1)"
    timeout 20 weston-debug scene-graph 2>/dev/null | grep -q 'background for output' && return 0
    sleep 0.1
  done
  fail "weston ($1) shows no desktop after 20 s: $(tail -1 "$log")"
}

# Prints where the demo's window is, from the scene graph: "X Y W H TITLEBAR TITLE APP_ID" (its
# surface, in pixels of the output; TITLEBAR the frame's surface just above it, "WxH+X+Y", or
# "none"), or "absent".
weston_window() {
  timeout 20 weston-debug scene-graph 2>/dev/null | python3 -c '
import re, sys
views, view = [], None
for line in sys.stdin:
    head = re.match(r"\s*View \d+ \(role ([^,]*), PID (\d+), (.*)\):$", line)
    if head:
        view = {"role": head.group(1), "pid": int(head.group(2)), "what": head.group(3)}
        views.append(view)
        continue
    at = re.match(r"\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)", line)
    if at and view is not None:
        view["box"] = tuple(int(v) for v in at.groups())
window = next((v for v in views if v["role"] == "xdg_toplevel" and v["pid"] == int(sys.argv[1]) and "box" in v), None)
if not window:
    sys.exit(print("absent"))
x0, y0, x1, y1 = window["box"]
bar = next((v["box"] for v in views if v["role"] == "wl_subsurface" and v["pid"] == window["pid"] and "box" in v
            and v["box"][0] == x0 and v["box"][2] == x1 and v["box"][3] == y0), None)
bar = "%dx%d+%d+%d" % (bar[2] - bar[0], bar[3] - bar[1], bar[0], bar[1]) if bar else "none"
named = re.search(r"top-level window \x27(.*)\x27 of (\S+),", window["what"])
print("%d %d %d %d %s %s %s" % (x0, y0, x1 - x0, y1 - y0, bar, *(named.groups() if named else ("?", "?"))))
' "$pid"
}

# A screenshot of the output into $scratch/$1.png, without its alpha channel.
screenshot() {
  rm -rf "$scratch/shots"
  mkdir "$scratch/shots"
  (cd "$scratch/shots" && timeout 20 weston-screenshooter) >"$scratch/shooter.log" 2>&1 ||
    fail "weston-screenshooter failed or hung: $(tail -1 "$scratch/shooter.log")"
  local taken
  taken=$(ls "$scratch/shots"/wayland-screenshot-*.png 2>/dev/null | head -1)
  [ -n "$taken" ] || fail "weston-screenshooter wrote no picture: $(tail -1 "$scratch/shooter.log")"
  convert "$taken" -alpha off "$scratch/$1.png"
}

# Starts run $1 of the demo and waits (20 s at most) until the scene graph shows its window with
# libdecor's title bar above it; sets `held`.
start_demo() {
  run=$1
  e2e_launch_demo "$run" "${quiet[@]}" -- --seed "$seed"
  for _ in $(seq 200); do
    held=$(weston_window)
    [[ $held == *" "*x*+*+*" KROM7316 io.github.krom7316" ]] && return 0
    sleep 0.1
  done
  local state="ended"
  kill -0 "$pid" 2>/dev/null && state="still running"
  fail "run $run: no window with a title bar in weston's scene graph: '$held' (the demo $state; its stderr: $(head -c 2000 "$scratch/err$run"))"
}

start_weston frame
screenshot desktop

# Run 1: the frame and the picture, then SIGTERM.
start_demo 1
echo "window: $held"
read -r x y w h bar _ <<<"$held"
[ "${w}x$h" = 256x256 ] || fail "the window's surface is ${w}x$h, want 256x256"
kill -STOP "$pid"
screenshot window
kill -CONT "$pid"
convert "$scratch/window.png" -crop "256x256+$x+$y" +repage "$scratch/picture.png"
fit=$(e2e_fit "$scratch/picture.png" "$scratch/picture.rgb") || fail "the window's picture: $fit"
[ "$fit" = "scale 1 at 0,0" ] || fail "the window's picture: '$fit', want 'scale 1 at 0,0'"
# The title bar, seen: libdecor draws it over the rows where the desktop's background was, with
# the title and the buttons on it (more than one colour).
python3 - "$scratch/desktop.png" "$scratch/window.png" "$bar" <<'EOF' || fail "no title bar above the picture"
import re, subprocess, sys
w, h, x, y = (int(v) for v in re.match(r"(\d+)x(\d+)\+(\d+)\+(\d+)$", sys.argv[3]).groups())
def strip(path):
    return subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8", "rgb:-"],
                          capture_output=True, check=True).stdout
desktop, window = strip(sys.argv[1]), strip(sys.argv[2])
if len(desktop) != w * h * 3 or len(window) != w * h * 3:
    sys.exit(print("the title bar %s is not inside the screenshots" % sys.argv[3]))
pixels = [window[i:i + 3] for i in range(0, len(window), 3)]
changed = sum(1 for i in range(0, len(window), 3) if window[i:i + 3] != desktop[i:i + 3])
colours = len(set(pixels))
print("title bar %s: %d of %d pixels differ from the desktop, %d colours" % (sys.argv[3], changed, w * h, colours))
if h < 8 or changed < w * h * 9 // 10 or colours < 2:
    sys.exit(1)
EOF
e2e_recorded_frame "$scratch/picture.rgb" 3000 8,8,8 "$seed"
kill -TERM "$pid"
e2e_wait_exit "$pid" 20
[ "$status" = 143 ] || fail "SIGTERM: exit status $status, want 143; stderr: $(head -c 2000 "$scratch/err1")"
[ ! -s "$scratch/err1" ] || fail "SIGTERM: stderr not empty: $(head -c 2000 "$scratch/err1")"
echo "SIGTERM: status 143"

# Run 3: --fullscreen from the start with libdecor's frame (its toplevel exists only once libdecor
# has read the compositor's globals: asking before that crashed): the whole output, the picture
# twice the frame, until SIGTERM.
e2e_launch_demo 3 "${quiet[@]}" -- --seed "$seed" --fullscreen --verbose
want="krom7316: buffer 1280 x 720 for 1280 x 720 logical (whole scale from wl_output (set_buffer_scale), scale 1), the picture 2 x"
for _ in $(seq 100); do
  grep -qxF "$want" "$scratch/err3" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -qxF "$want" "$scratch/err3" || fail "--fullscreen: no fullscreen buffer; stderr: $(head -c 2000 "$scratch/err3")"
kill -TERM "$pid"
e2e_wait_exit "$pid" 20
[ "$status" = 143 ] || fail "--fullscreen: exit status $status, want 143; stderr: $(head -c 2000 "$scratch/err3")"
echo "--fullscreen: the output's 1280 x 720, the picture 2 x, SIGTERM 143"

# Run 2: Weston quits.
start_demo 2
quit=$EPOCHREALTIME
kill -TERM "$weston_pid"
e2e_wait_exit "$pid" 2
took=$(awk -v a="$quit" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
[ "$status" = "1" ] || fail "weston gone: exit status $status within 2 s, want 1; stderr: $(head -c 2000 "$scratch/err2")"
[ "$(wc -l <"$scratch/err2")" = 1 ] || fail "weston gone: want one line on stderr, got: $(head -c 2000 "$scratch/err2")"
echo "weston gone: status 1 after $took s: $(cat "$scratch/err2")"
stop_weston
echo "weston test passed"
