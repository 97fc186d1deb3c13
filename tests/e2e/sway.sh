# The window under sway, a tiling Wayland compositor, through its Xwayland, as a tiling desktop's
# user meets it: a private headless sway (its own runtime folder, a configuration of a few lines,
# no input devices). The window is an Xwayland one of class KROM7316 and floats, its own area
# 256 x 256 inside sway's borders; tiled anyway by a rule, its tile is the output's size and the
# window fills the tile's inside, and a screenshot of the output (grim) shows there the picture
# at the largest whole multiple, centred on black, block for block the recorder's frame (seed
# pinned). ESC ends the show with status 0 each time. Where sway cannot run at all (no Wayland
# sockets, no headless back end, not installed), the test fails in CI with sway's reason and is
# skipped elsewhere.
. "$2/tests/e2e/lib.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
# The demo goes through Xwayland: no Wayland display of the caller's may draw it natively.
unset WAYLAND_DISPLAY WAYLAND_SOCKET
command -v Xwayland >/dev/null || e2e_cannot_run "Xwayland not installed (package xwayland)"
command -v grim >/dev/null || fail "grim not installed (package grim)"
e2e_pin_seed
class=$(sed -n 's/^StartupWMClass=//p' "$src/tools/package/io.github.krom7316.desktop")
[ -n "$class" ] || fail "the desktop entry has no StartupWMClass"

# Starts sway with its Xwayland and the configuration lines $2 (e2e_start_sway) and exports that
# Xwayland's DISPLAY, into which root's clients are let when sway runs as nobody.
start_sway() {
  e2e_start_sway "$1" "xwayland enable
$2"
  [ -n "$sway_display" ] || e2e_cannot_run "sway offers no Xwayland here: $(e2e_sway_why "$scratch/sway-$1.log")"
  export DISPLAY=$sway_display
  if [ ${#e2e_as_sway[@]} -gt 0 ]; then
    env -i "PATH=$PATH" "DISPLAY=$DISPLAY" "${e2e_as_sway[@]}" xhost "+si:localuser:$(id -un)" >/dev/null ||
      fail "xhost could not let $(id -un) into sway's Xwayland (package x11-xserver-utils)"
  fi
}

# Prints how sway holds X window $1: "SHELL CLASS floating|tiled WxH+X+Y in WxH+X+Y", the
# window's own area on the output, then its tile (the container with its title bar), or
# "absent".
sway_window() {
  swaymsg -t get_tree | python3 -c '
import json, sys
sys.path.insert(0, sys.argv[2])
from swaytree import find
node, _ = find(json.load(sys.stdin), window=int(sys.argv[1]))
if not node:
    sys.exit(print("absent"))
r, w, d = node["rect"], node["window_rect"], node["deco_rect"]
print("%s %s %s %dx%d+%d+%d in %dx%d+%d+%d" % (
    node.get("shell"), (node.get("window_properties") or {}).get("class"),
    "floating" if node["type"] == "floating_con" else "tiled",
    w["width"], w["height"], r["x"] + w["x"], r["y"] + w["y"],
    r["width"], r["height"] + d["height"], r["x"], r["y"] - d["height"]))
' "$1" "$src/tools"
}
# Waits until sway holds window $1 as pattern $2 says (20 s at most).
wait_window() {
  local seen=""
  for _ in $(seq 200); do
    seen=$(sway_window "$1")
    # shellcheck disable=SC2053
    [[ $seen == $2 ]] && return 0
    sleep 0.1
  done
  fail "$3: sway holds the window as '$seen', want '$2'"
}
end_demo() {
  xdotool key --window "$id" Escape
  e2e_wait_exit "$pid" 20
  [ "$status" = "0" ] || fail "$1, ESC: exit status $status; stderr: $(cat "$scratch/err$1")"
}

# Floating: what sway does with a window of a fixed size.
start_sway floating ""
e2e_start_demo floating PULSE_SERVER=unix:/nonexistent
wait_window "$id" "xwayland $class floating 256x256+* in *" "sway"
held=$(sway_window "$id")
[ "$(xwininfo -id "$id" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')" = "256x256" ] ||
  fail "sway: the X window is not 256 x 256: $(xwininfo -id "$id" | grep -e Width -e Height | tr -d '\n')"
end_demo floating
echo "sway: $held"
e2e_stop_sway

# Tiled by a rule: the tile is the output, the window its inside, the picture centred in it.
start_sway tiled "for_window [class=\"$class\"] floating disable"
output=$(swaymsg -t get_outputs | python3 -c '
import json, sys
r = next(o for o in json.load(sys.stdin) if o["active"])["rect"]
print("%dx%d+%d+%d" % (r["width"], r["height"], r["x"], r["y"]))')
e2e_start_demo tiled "${pinned[@]}" "LD_PRELOAD=$pinned_preload" PULSE_SERVER=unix:/nonexistent
wait_window "$id" "xwayland $class tiled *x*+*+* in $output" "sway with the rule"
held=$(sway_window "$id")
area=$(echo "$held" | awk '{print $4}')
# The demo takes the size sway gives it: the X window is the tile's inside.
for _ in $(seq 200); do
  size=$(xwininfo -id "$id" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
  [ "$size" = "${area%%+*}" ] && break
  sleep 0.1
done
[ "$size" = "${area%%+*}" ] || fail "sway with the rule: the X window is $size, sway gives it $area"
xdotool key --window "$id" p
# The paused picture, once two screenshots agree and it fits (the demo redraws at the new size
# on its next frame).
previous=""
fit=""
for _ in $(seq 200); do
  XDG_RUNTIME_DIR=$sway_dir WAYLAND_DISPLAY=$wayland grim "$scratch/output.png" 2>"$scratch/grim.err" ||
    fail "grim could not take sway's output: $(cat "$scratch/grim.err")"
  convert "$scratch/output.png" -crop "$area" +repage "$scratch/tiled.png"
  now=$(convert "$scratch/tiled.png" -depth 8 rgb:- | cksum)
  [ "$now" = "$previous" ] && fit=$(e2e_fit "$scratch/tiled.png" "$scratch/tiled.rgb") && break
  fit=""
  previous=$now
  sleep 0.1
done
[ -n "$fit" ] || fail "sway with the rule: $(e2e_fit "$scratch/tiled.png" /dev/null)"
echo "sway with the rule: $held, output $output: $fit"
end_demo tiled
e2e_stop_sway
e2e_recorded_frame "$scratch/tiled.rgb" 1500
echo "sway test passed"
