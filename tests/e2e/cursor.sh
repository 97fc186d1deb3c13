# The arrow over the native Wayland window, live under a private headless sway (2560 x 1440 at
# scale 2) whose seat gets a pointer from a virtual one (krom-test-vpointer) held over the window.
# With XCURSOR_THEME=Adwaita and XCURSOR_SIZE=24 the protocol log (WAYLAND_DEBUG) must show, after
# the pointer's entry, the cursor surface given the theme's 48 x 48 arrow at buffer scale 2 and
# set_cursor with the hotspot in logical pixels; sway's screenshot holds that image pixel for
# pixel over the paused picture taken before the pointer came. Then, the pointer still, the
# window's scale changes three times and the arrow is loaded and drawn again at each new one:
# a scale-3 output appears under the window's other part (no new entry of the pointer: the redraw
# follows the surface's scale alone), the theme's 64 x 64 arrow (it has no 72) through a viewport
# of 21 x 21 logical pixels, as 64 is no multiple of 3; that output moves away, 48 x 48 at 2
# again; the window's output goes to scale 1, 24 x 24 (sway makes the pointer enter anew on these
# two). Fractional scales are left to the unit cases: no compositor here offers both fractional
# scaling and a virtual pointer.
. "$2/tests/e2e/lib.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
for tool in grim wtype; do
  command -v "$tool" >/dev/null || fail "$tool not installed (package $tool)"
done
theme=/usr/share/icons/Adwaita/cursors/default
[ -f "$theme" ] || fail "no Adwaita cursor theme ($theme; package adwaita-icon-theme)"
[ -x "$build/krom-test-vpointer" ] || fail "$build/krom-test-vpointer not built"
app_id=$(basename "$src/tools/package/"*.desktop .desktop)
log=$scratch/err1
vpointer=""
unset DISPLAY WAYLAND_SOCKET

# Prints the demo's window as sway holds it, WxH+X+Y in the output's logical pixels, or "absent".
window_area() {
  swaymsg -t get_tree | python3 -c '
import json, sys
sys.path.insert(0, sys.argv[2])
from swaytree import find
node, _ = find(json.load(sys.stdin), app_id=sys.argv[1])
if not node:
    sys.exit(print("absent"))
r, w = node["rect"], node["window_rect"]
print("%dx%d+%d+%d" % (w["width"], w["height"], r["x"] + w["x"], r["y"] + w["y"]))
' "$app_id" "$src/tools"
}

# Waits (10 s at most) until the demo has set its cursor $1 times; fails naming $2.
wait_cursors() {
  local n=0
  for _ in $(seq 100); do
    n=$(grep -c -- '-> wl_pointer@[0-9]*\.set_cursor(' "$log") || true
    [ "$n" -ge "$1" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "$2: the demo ended; its stderr: $(tail -c 2000 "$log")"
    kill -0 "$vpointer" 2>/dev/null || fail "$2: the virtual pointer ended: $(cat "$scratch/vpointer.err")"
    sleep 0.1
  done
  fail "$2: $n set_cursor request(s) in the protocol log, want $1 ($(grep -c 'wl_pointer@[0-9]*\.enter(' "$log" || true) entries of the pointer)"
}

# HEADLESS-2 comes later (create_output), at scale 3 to the right of HEADLESS-1's logical
# 1280 x 720. sway's own arrow, shown until a client names one, is of another size (32: 64 x 64
# at scale 2), so that a screenshot tells the demo's from it.
e2e_start_sway cursor "xwayland disable
seat * xcursor_theme Adwaita 32
output HEADLESS-1 mode 2560x1440 scale 2 pos 0 0
output HEADLESS-2 mode 1920x1080 scale 3 pos 1280 0"
export XDG_RUNTIME_DIR=$sway_dir WAYLAND_DISPLAY=$wayland
e2e_launch_demo 1 PULSE_SERVER=unix:/nonexistent XCURSOR_THEME=Adwaita XCURSOR_SIZE=24 WAYLAND_DEBUG=client \
  -- --seed 7316
for _ in $(seq 200); do
  area=$(window_area)
  [[ $area == 256x256+* ]] && break
  sleep 0.1
done
[[ $area == 256x256+* ]] || fail "sway holds the window as '$area', want 256x256+X+Y; the demo's stderr: $(tail -c 2000 "$log")"
# The floating window moved across the output's right edge, where the second output will be.
swaymsg "[app_id=\"$app_id\"] move position 1100 232" >/dev/null || fail "swaymsg move position failed"
for _ in $(seq 100); do
  area=$(window_area)
  read -r w h x y < <(echo "$area" | tr 'x+' '  ')
  [ "$x" -gt 1024 ] && [ $((x + w)) -gt 1280 ] && break
  sleep 0.1
done
[ "$x" -gt 1024 ] && [ $((x + w)) -gt 1280 ] || fail "the window did not move across x = 1280: $area"
# The pointer over the window's part on HEADLESS-1.
px=$((x + 48)) py=$((y + h / 2))

# Takes sway's output (grim -c: with the cursor, as a hardware one would be left out) once two
# screenshots agree, into $scratch/$1.ppm.
still_output() {
  local previous=""
  for _ in $(seq 50); do
    grim -c -t ppm "$scratch/$1.ppm" 2>"$scratch/grim.err" || fail "grim: $(cat "$scratch/grim.err")"
    cmp -s "$scratch/$1.ppm" "$previous" && return 0
    cp "$scratch/$1.ppm" "$scratch/$1.previous.ppm"
    previous=$scratch/$1.previous.ppm
    sleep 0.1
  done
  fail "$1: the output never held still for two screenshots"
}

# The picture paused and taken before any pointer exists, then again with the arrow over it.
wtype -s 300 -k p 2>"$scratch/wtype.err" || fail "wtype -k p: $(cat "$scratch/wtype.err")"
still_output plain

# The pointer onto the window's middle, kept there (the device alive) for the rest of the test.
"$build/krom-test-vpointer" "$px" "$py" 1280 720 60 2>"$scratch/vpointer.err" &
vpointer=$!
pids+=("$vpointer")
wait_cursors 1 "the pointer moved onto the window at $px,$py"
echo "window $area, pointer at $px,$py"
# The arrow's corner in device pixels: the pointer less the hotspot that set_cursor gave, in
# logical pixels, both doubled. sway may show its own arrow until it has taken the demo's
# request: screenshots until one holds the demo's.
read -r hx hy < <(grep -- '-> wl_pointer@[0-9]*\.set_cursor(' "$log" | tail -1 | sed -E 's/.*, (-?[0-9]+), (-?[0-9]+)\)$/\1 \2/')
for _ in $(seq 20); do
  still_output shown
  python3 "$src/tests/e2e/cursor.py" shot "$scratch/plain.ppm" "$scratch/shown.ppm" "$theme" 48 \
    $((2 * (px - hx))) $((2 * (py - hy))) >"$scratch/shot.out" && break
  sleep 0.1
done
grep -q '^the theme' "$scratch/shot.out" || fail "scale 2: sway's screenshot does not show the theme's 48-pixel arrow: $(cat "$scratch/shot.out")"
cat "$scratch/shot.out"

# The outputs changed under the still pointer, the arrow drawn again each time; each change
# starts a phase of the protocol log (SCALE@LINE) for cursor.py.
phases=("2@0")
change() {
  local scale=$1 what=$2 before line asked
  shift 2
  before=$(grep -c -- '-> wl_pointer@[0-9]*\.set_cursor(' "$log")
  line=$(wc -l <"$log")
  asked=$EPOCHREALTIME
  swaymsg "$@" >/dev/null || fail "swaymsg $* failed"
  wait_cursors $((before + 1)) "$what"
  phases+=("$scale@$line")
  echo "$what: the arrow set again within $(awk -v a="$asked" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }') s"
}
change 3 "a scale-3 output under the window's right part" create_output
change 2 "that output moved away" output HEADLESS-2 pos 4000 0
change 1 "HEADLESS-1 at scale 1" output HEADLESS-1 scale 1
kill -0 "$vpointer" 2>/dev/null || fail "the virtual pointer ended early: $(cat "$scratch/vpointer.err")"

swaymsg "[app_id=\"$app_id\"] kill" >/dev/null || fail "swaymsg kill failed"
e2e_wait_exit "$pid" 20
[ "$status" = "0" ] || fail "exit status $status, want 0; stderr: $(tail -c 2000 "$log")"
python3 "$src/tests/e2e/cursor.py" log "$log" "$theme" 24 "${phases[@]}" ||
  fail "the arrow was not drawn at the output's scale (protocol log: $log)"
kill "$vpointer" 2>/dev/null || true
e2e_stop_sway
echo "cursor test passed in ${SECONDS} s"
