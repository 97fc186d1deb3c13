# The native Wayland window under a private headless sway without Xwayland, and no X display in
# the demo's environment, so that nothing but Wayland can draw it. The window is an xdg-shell
# toplevel whose app_id is the desktop entry's name, titled KROM7316, floating at 256 x 256
# logical pixels. On a 2560 x 1440 output at scale 2 its buffers are in the output's pixels: the
# paused picture (p) is 512 x 512 in a screenshot (grim), and fullscreen (F11) it is 1280 x 1280,
# five times the frame, where a window drawn in logical pixels and doubled by the compositor would
# get four; both block for block the recorder's frame for the same --seed. Fullscreen holds an
# idle inhibitor, which goes with F11 out, and the window is floating at 256 x 256 again. ESC
# (a virtual keyboard, wtype) and sway's kill end the show with status 0, the compositor killed
# ends it within 2 s with status 1 and one line. F11 lifts the fixed window's maximum size and
# commits it before asking for fullscreen (the protocol log); sway told to leave the frame to the
# window (border csd) gets libdecor's title bar above the picture. --verbose tells the platform,
# the globals, the frame, the buffers and the idle inhibitor. The platform options refuse, with one line, what
# the Wayland desktop cannot give: X11 without DISPLAY, --root, a Wayland display that is not
# there.
. "$2/tests/e2e/lib.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
for tool in grim wtype; do
  command -v "$tool" >/dev/null || fail "$tool not installed (package $tool)"
done
app_id=$(basename "$src/tools/package/"*.desktop .desktop)
[ "$app_id" = "io.github.krom7316" ] || fail "the desktop entry is $app_id.desktop, want io.github.krom7316.desktop"
seed=7316
# The demo reaches a sound server only to fail (a runtime folder of another user's makes
# PulseAudio print a line); the show runs silently.
quiet=(PULSE_SERVER=unix:/nonexistent)
unset DISPLAY WAYLAND_SOCKET

# Starts sway on a 2560 x 1440 output at scale 2 and points this shell's Wayland clients at it.
start_sway() {
  e2e_start_sway "$1" "xwayland disable
output HEADLESS-1 mode 2560x1440 scale 2"
  export XDG_RUNTIME_DIR=$sway_dir WAYLAND_DISPLAY=$wayland
}

# Prints how sway holds the demo's window: "SHELL APP_ID TITLE floating|tiled WxH+X+Y fullscreen
# F inhibit I idle A" (its own area in logical pixels on the output, its fullscreen_mode, whether
# it inhibits idle, what its idle inhibitor is), or "absent".
sway_window() {
  swaymsg -t get_tree | python3 -c '
import json, sys
sys.path.insert(0, sys.argv[3])
from swaytree import find
node, floating = find(json.load(sys.stdin), app_id=sys.argv[1], pid=int(sys.argv[2]))
if not node:
    sys.exit(print("absent"))
r, w = node["rect"], node["window_rect"]
print("%s %s %s %s %dx%d+%d+%d fullscreen %d inhibit %s idle %s" % (
    node.get("shell"), node.get("app_id"), node.get("name"), "floating" if floating else "tiled",
    w["width"], w["height"], r["x"] + w["x"], r["y"] + w["y"], node.get("fullscreen_mode", 0),
    "true" if node.get("inhibit_idle") else "false", (node.get("idle_inhibitors") or {}).get("application")))
' "$app_id" "$pid" "$src/tools"
}

# Waits until sway holds the window as pattern $1 says (20 s at most); sets `held`.
wait_window() {
  for _ in $(seq 200); do
    held=$(sway_window)
    # shellcheck disable=SC2053
    [[ $held == $1 ]] && return 0
    sleep 0.1
  done
  local state="ended"
  kill -0 "$pid" 2>/dev/null && state="still running"
  fail "$2: sway holds the window as '$held', want '$1' (the demo $state; its stderr: $(head -c 2000 "$scratch/err$run"))"
}

# Starts run $1 of the demo with --seed and waits for its window.
start_demo() {
  run=$1
  e2e_launch_demo "$run" "${quiet[@]}" -- --seed "$seed"
  wait_window "xdg_shell $app_id KROM7316 *" "run $run"
}

# Types key $1 into the focused window through a virtual keyboard. The seat of a sway without
# input devices gets its keyboard only when wtype makes one, and the client must bind it before
# the key comes: hence the wait before the key.
key() {
  wtype -s 300 -k "$1" 2>"$scratch/wtype.err" || fail "wtype -k $1: $(cat "$scratch/wtype.err")"
}

# Takes the paused picture from sway's output, cropped to WxH+X+Y ($1, device pixels), once two
# screenshots agree and it fits (e2e_fit), into $scratch/$2.png and $2.rgb; sets `fit`.
paused_picture() {
  local area=$1 name=$2 previous="" now
  fit=""
  for _ in $(seq 100); do
    grim -t ppm "$scratch/output.ppm" 2>"$scratch/grim.err" || fail "grim could not take sway's output: $(cat "$scratch/grim.err")"
    convert "$scratch/output.ppm" -crop "$area" +repage "$scratch/$name.png"
    now=$(cksum <"$scratch/$name.png")
    [ "$now" = "$previous" ] && fit=$(e2e_fit "$scratch/$name.png" "$scratch/$name.rgb") && return 0
    previous=$now
    sleep 0.2
  done
  fail "$name: $(e2e_fit "$scratch/$name.png" /dev/null)"
}

# The device-pixel area of a window at logical WxH+X+Y ($1) on the output at scale 2.
device_area() {
  echo "$1" | awk -F'[x+]' '{ printf "%dx%d+%d+%d", 2 * $1, 2 * $2, 2 * $3, 2 * $4 }'
}

# Ends run $run waiting at most 20 s; the status must be $1 and stderr empty.
expect_end() {
  e2e_wait_exit "$pid" 20
  [ "$status" = "$1" ] || fail "run $run, $2: exit status $status, want $1; stderr: $(head -c 2000 "$scratch/err$run")"
  [ ! -s "$scratch/err$run" ] || fail "run $run, $2: stderr not empty: $(head -c 2000 "$scratch/err$run")"
}

start_sway keys

# Run 1: the window, its pictures windowed and fullscreen, the idle inhibitor, ESC.
start_demo 1
wait_window "xdg_shell $app_id KROM7316 floating 256x256+*+* fullscreen 0 inhibit false idle none" "windowed"
echo "windowed: $held"
windowed=$(echo "$held" | awk '{print $5}')
key p
paused_picture "$(device_area "$windowed")" windowed
[ "$fit" = "scale 2 at 0,0" ] || fail "windowed: the 512 x 512 device pixels show '$fit', want 'scale 2 at 0,0'"
echo "windowed picture: $fit"
key F11
wait_window "xdg_shell $app_id KROM7316 * 1280x720+0+0 fullscreen 1 inhibit true idle enabled" "fullscreen"
echo "fullscreen: $held"
paused_picture 2560x1440+0+0 fullscreen
# The device pixels fit 5 x the frame (1280 of 1440 rows); a picture of the logical 720 rows
# doubled by the compositor would be 4 x.
[ "$fit" = "scale 5 at 640,80" ] || fail "fullscreen: the output shows '$fit', want 'scale 5 at 640,80'"
echo "fullscreen picture: $fit"
key F11
wait_window "xdg_shell $app_id KROM7316 floating 256x256+*+* fullscreen 0 inhibit false idle none" "after F11 out"
echo "after F11 out: $held"
paused_picture "$(device_area "$(echo "$held" | awk '{print $5}')")" back
[ "$fit" = "scale 2 at 0,0" ] || fail "after F11 out: the 512 x 512 device pixels show '$fit', want 'scale 2 at 0,0'"
key Escape
expect_end 0 ESC
# Paused, the three pictures are one frame: the recorder's.
for name in fullscreen back; do
  cmp -s "$scratch/windowed.rgb" "$scratch/$name.rgb" || fail "the $name picture is not the windowed one, though paused"
done
e2e_recorded_frame "$scratch/windowed.rgb" 1500 8,8,8 "$seed"

# Run 2: the compositor's close (the window's close button does the same).
start_demo 2
swaymsg "[app_id=\"$app_id\"] kill" >/dev/null || fail "swaymsg kill failed"
expect_end 0 "swaymsg kill"
echo "swaymsg kill: status 0"

# Run 4: the order of F11's requests, as the protocol log (WAYLAND_DEBUG) has them: the fixed
# window's maximum size is lifted and committed before fullscreen is asked, so that a compositor
# never sees a window of fixed size asking for fullscreen. And --verbose says how the window was
# set up.
run=4
e2e_launch_demo 4 "${quiet[@]}" WAYLAND_DEBUG=client -- --seed "$seed" --verbose
wait_window "xdg_shell $app_id KROM7316 floating 256x256+*+* *" "run 4"
key F11
wait_window "xdg_shell $app_id KROM7316 * 1280x720+0+0 fullscreen 1 *" "run 4, F11"
swaymsg "[app_id=\"$app_id\"] kill" >/dev/null || fail "swaymsg kill failed"
e2e_wait_exit "$pid" 20
[ "$status" = "0" ] || fail "run 4: exit status $status, want 0; stderr: $(tail -c 2000 "$scratch/err4")"
python3 - "$scratch/err4" <<'PY' || fail "run 4: F11's requests are out of order (protocol log: $scratch/err4)"
import re, sys
lines = open(sys.argv[1], errors="replace").read().splitlines()
surface = next(m.group(1) for l in lines for m in [re.search(r"get_xdg_surface\(new id xdg_surface@\d+, wl_surface@(\d+)\)", l)] if m)
sent = [l.split("-> ", 1)[1] for l in lines if "-> " in l]
first = next(i for i, r in enumerate(sent) if ".set_fullscreen(" in r)
lifted = max(i for i, r in enumerate(sent[:first]) if re.match(r"xdg_toplevel@\d+\.set_max_size\(0, 0\)", r))
committed = [r for r in sent[lifted:first] if r == "wl_surface@%s.commit()" % surface]
print("F11: set_max_size(0, 0), %d commit(s) of the window's surface, then set_fullscreen" % len(committed))
sys.exit(0 if committed else 1)
PY
for said in "platform: wayland (WAYLAND_DISPLAY names a compositor)" \
            "xdg-decoration yes, wp_viewporter yes, wp_fractional_scale_v1 no, idle-inhibit yes" \
            "frame: the compositor's (xdg-decoration, server-side)" \
            "buffer 512 x 512 for 256 x 256 logical (whole scale from wl_output (set_buffer_scale), scale 2), the picture 2 x" \
            "buffer 2560 x 1440 for 1280 x 720 logical (whole scale from wl_output (set_buffer_scale), scale 2), the picture 5 x" \
            "idle inhibitor (zwp_idle_inhibit_manager_v1) held while fullscreen"; do
  grep -qxF "krom7316: $said" "$scratch/err4" || fail "run 4: --verbose did not say '$said'"
done
echo "--verbose: $(grep -c '^krom7316: ' "$scratch/err4") lines"

# Run 5: sway asked to leave the frame to the window (border csd): xdg-decoration answers
# client-side, and libdecor's frame takes over: its title bar stands just above the picture, the
# picture still the recorder's frame.
swaymsg "for_window [app_id=\"$app_id\"] border csd" >/dev/null || fail "swaymsg for_window failed"
e2e_launch_demo 5 "${quiet[@]}" -- --seed "$seed" --verbose
run=5
for _ in $(seq 100); do
  grep -qxF "krom7316: frame: libdecor's (the compositor answered client-side)" "$scratch/err5" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -qxF "krom7316: frame: libdecor's (the compositor answered client-side)" "$scratch/err5" ||
  fail "run 5: no libdecor frame after a client-side answer; stderr: $(head -c 2000 "$scratch/err5")"
# sway answers server-side first and applies the rule only once a window is mapped, to the
# frameless toplevel and again to libdecor's: the window stands at 256 x 256, with no title bar,
# for a moment after the line (the protocol log shows both). Once libdecor's frame is drawn, the
# window's area holds its title bar above the 256 x 256 picture.
for _ in $(seq 200); do
  wait_window "xdg_shell $app_id KROM7316 floating *" "run 5"
  csd=$(echo "$held" | awk '{print $5}')
  read -r w h x y < <(echo "$csd" | tr 'x+' '  ')
  [ "$w" = 256 ] && [ "$h" -gt 256 ] && break
  sleep 0.1
done
[ "$w" = 256 ] && [ "$h" -gt 256 ] || fail "run 5: the window is $csd, want 256 wide with a title bar above the picture"
key p
paused_picture "$(device_area "256x256+$x+$((y + h - 256))")" csd
echo "client-side frame: $held, picture: $fit"
e2e_recorded_frame "$scratch/csd.rgb" 1500 8,8,8 "$seed"
python3 - "$scratch/output.ppm" "$(device_area "256x$((h - 256))+$x+$y")" <<'PY' || fail "run 5: no title bar above the picture"
import subprocess, sys
bar = subprocess.run(["convert", sys.argv[1], "-crop", sys.argv[2], "-depth", "8", "rgb:-"], capture_output=True,
                     check=True).stdout
colours = {bar[i:i + 3] for i in range(0, len(bar), 3)}
print("title bar %s: %d colours" % (sys.argv[2], len(colours)))
sys.exit(0 if len(colours) > 4 else 1)
PY
swaymsg "[app_id=\"$app_id\"] kill" >/dev/null || fail "swaymsg kill failed"
e2e_wait_exit "$pid" 20
[ "$status" = "0" ] || fail "run 5: exit status $status, want 0; stderr: $(head -c 2000 "$scratch/err5")"

# What the platform options refuse on a desktop that has only Wayland, each with one line.
refuse() {
  local want=$1 what=$2
  shift 2
  set +e
  timeout 20 env "$@" >"$scratch/refused.out" 2>"$scratch/refused.err"
  local got=$?
  set -e
  [ "$got" = "$want" ] || fail "$what: exit status $got, want $want; stderr: $(head -c 2000 "$scratch/refused.err")"
  [ "$(wc -l <"$scratch/refused.err")" = 1 ] && [ ! -s "$scratch/refused.out" ] ||
    fail "$what: want one line on stderr and nothing on stdout; stdout: $(head -c 500 "$scratch/refused.out"); stderr: $(head -c 2000 "$scratch/refused.err")"
  echo "$what: status $got: $(cat "$scratch/refused.err")"
}
refuse 1 "--platform x11 without DISPLAY" "${quiet[@]}" "$build/krom7316" --platform x11
refuse 2 "--root without DISPLAY" "${quiet[@]}" "$build/krom7316" --root
refuse 1 "--platform wayland, no such display" "${quiet[@]}" WAYLAND_DISPLAY=krom-no-such-display \
  "$build/krom7316" --platform wayland

# Run 3: the compositor killed.
start_demo 3
killed=$EPOCHREALTIME
kill -KILL "$sway_pid"
# (bash tells of the killed sway as it collects the demo: not this test's output)
e2e_wait_exit "$pid" 2 2>/dev/null
took=$(awk -v a="$killed" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
[ "$status" = "1" ] || fail "sway killed: exit status $status within 2 s, want 1; stderr: $(head -c 2000 "$scratch/err3")"
[ "$(wc -l <"$scratch/err3")" = 1 ] || fail "sway killed: want one line on stderr, got: $(head -c 2000 "$scratch/err3")"
grep -q '^krom7316: lost the Wayland display ".*"$' "$scratch/err3" ||
  fail "sway killed: the line does not say the display was lost: $(cat "$scratch/err3")"
echo "sway killed: status 1 after ${took} s: $(cat "$scratch/err3")"
e2e_stop_sway
echo "wayland test passed"
