# The window under real window managers on Xvfb. openbox: F11 makes it fullscreen through the
# window manager (the screen's size, the picture at its largest multiple, centred on black) and
# F11 again gives back the fixed 256 x 256 window; --fullscreen starts that way. i3, a tiling one: the window floats at 256 x 256
# and xprop shows its class (the desktop entry's StartupWMClass), name, icon (the installed
# icons, every size), process, machine and fixed-size hints; tiled anyway by a rule, it shows the
# picture at the largest multiple, centred on black, block for block the recorder's frame (seed
# pinned), and asks to be resized back once for the change, never per frame.
. "$2/tests/e2e/lib.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
command -v openbox >/dev/null || fail "openbox not installed (package openbox)"
command -v i3 >/dev/null || fail "i3 not installed (package i3-wm)"
e2e_pin_seed
xcount="$build/krom-test-xcount.so"
[ -f "$xcount" ] || fail "$xcount not built"
class=$(sed -n 's/^StartupWMClass=//p' "$src/tools/package/io.github.krom7316.desktop")
[ -n "$class" ] || fail "the desktop entry has no StartupWMClass"
trap 'e2e_stop_wm; cleanup' EXIT

count() { tail -n +$(($3 + 1)) "$1" | grep -c "^$2" || true; }
end_demo() {
  xdotool key --window "$id" Escape
  e2e_wait_exit "$pid" 20
  [ "$status" = "0" ] || fail "$1, ESC: exit status $status; stderr: $(cat "$scratch/err$1")"
}

# openbox: F11 there and back.
e2e_start_x 1280x1024
e2e_start_wm openbox --sm-disable
e2e_start_demo openbox PULSE_SERVER=unix:/nonexistent
e2e_wait_geometry "$id" 256x256 "openbox"
xdotool key --window "$id" F11
e2e_wait_geometry "$id" 1280x1024 "openbox, F11"
xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN || fail "openbox, F11: no fullscreen state"
sleep 0.5
xdotool key --window "$id" p
sleep 0.3
import -window "$id" "$scratch/openbox.png"
e2e_fit "$scratch/openbox.png" "$scratch/openbox.rgb" >"$scratch/fit" || fail "openbox, F11: $(cat "$scratch/fit")"
[ "$(cat "$scratch/fit")" = "scale 4 at 128,0" ] || fail "openbox, F11: $(cat "$scratch/fit")"
xdotool key --window "$id" p
xdotool key --window "$id" F11
e2e_wait_geometry "$id" 256x256 "openbox, F11 again"
xprop -id "$id" WM_NORMAL_HINTS | grep -q 'maximum size: 256 by 256' || fail "openbox, F11 again: size not fixed again"
end_demo openbox
echo "openbox: F11 fullscreen at 4x, F11 again back to 256 x 256"
# --fullscreen: asked of the window manager before the window is mapped.
e2e_start_demo openbox-full PULSE_SERVER=unix:/nonexistent -- --fullscreen
e2e_wait_geometry "$id" 1280x1024 "openbox, --fullscreen"
xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN || fail "openbox, --fullscreen: no fullscreen state"
xdotool key --window "$id" F11
e2e_wait_geometry "$id" 256x256 "openbox, --fullscreen and F11"
end_demo openbox-full
echo "openbox: --fullscreen starts fullscreen, F11 gives the 256 x 256 window"
e2e_stop_wm
e2e_stop_x

# i3: floated, and what it is told.
e2e_start_x 1280x800
e2e_start_wm i3 -c /dev/null
e2e_start_demo i3 PULSE_SERVER=unix:/nonexistent
e2e_wait_geometry "$id" 256x256 "i3"
sleep 1
xprop -id "$id" I3_FLOATING_WINDOW | grep -q '= 1$' || fail "i3 did not float the window: $(xprop -id "$id" I3_FLOATING_WINDOW)"
[ "$(e2e_geometry "$id")" = "256x256" ] || fail "i3: floating at $(e2e_geometry "$id")"
xprop -id "$id" WM_CLASS _NET_WM_NAME _NET_WM_PID WM_CLIENT_MACHINE WM_NORMAL_HINTS >"$scratch/props"
want() { grep -qF -- "$1" "$scratch/props" || fail "i3: xprop lacks '$1': $(cat "$scratch/props")"; }
want "WM_CLASS(STRING) = \"krom7316\", \"$class\""
want '_NET_WM_NAME(UTF8_STRING) = "KROM7316"'
want "_NET_WM_PID(CARDINAL) = $pid"
want "WM_CLIENT_MACHINE(STRING) = \"$(uname -n)\""
want "minimum size: 256 by 256"
want "maximum size: 256 by 256"
# The icon: each size the package installs, pixel for pixel.
xprop -id "$id" -len 1000000 -notype -f _NET_WM_ICON 32c ' $0+' _NET_WM_ICON >"$scratch/icon"
python3 - "$scratch/icon" "$build/icons" <<'PY' || fail "i3: the window's icon is not the installed icons"
import subprocess, sys
values = [int(v) for v in open(sys.argv[1]).read().split(None, 1)[1].replace(",", " ").split()]
at, sizes = 0, []
while at < len(values):
    w, h = values[at], values[at + 1]
    rgb = subprocess.run(["convert", "%s/krom7316-%d.png" % (sys.argv[2], w), "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    want = [0xff000000 | rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2] for i in range(0, len(rgb), 3)]
    got = values[at + 2:at + 2 + w * h]
    if got != want:
        i = next(i for i in range(len(want)) if i >= len(got) or got[i] != want[i])
        sys.exit("icon %dx%d: first difference at (%d, %d): window %s, installed %#x" %
                 (w, h, i % w, i // w, hex(got[i]) if i < len(got) else "nothing", want[i]))
    sizes.append(w)
    at += 2 + w * h
if sizes != [16, 22, 24, 32, 48, 64, 128, 256]:
    sys.exit("icon sizes %s" % sizes)
print("icon: sizes %s, each the installed picture" % sizes)
PY
end_demo i3
echo "i3: floating at 256 x 256, class $class, name, pid, machine, fixed size, icon"
e2e_stop_wm

# i3 with a rule that tiles the window anyway.
printf '# i3 config file (v4)\nfor_window [class="^%s$"] floating disable\n' "$class" >"$scratch/i3.conf"
e2e_start_wm i3 -c "$scratch/i3.conf"
log="$scratch/xcount"
e2e_start_demo tiled "${pinned[@]}" "LD_PRELOAD=$xcount $pinned_preload" "KROM_XCOUNT=$log" PULSE_SERVER=unix:/nonexistent
sleep 3
[ "$(e2e_geometry "$id")" != "256x256" ] || fail "i3 with the rule: the window floats"
mark=$(wc -l <"$log")
sleep 2
presents=$(($(count "$log" shm "$mark") + $(count "$log" put "$mark")))
[ "$presents" -ge 50 ] || fail "i3 tiled: $presents presents in 2 s"
[ "$(count "$log" resize "$mark")" -eq 0 ] || fail "i3 tiled: resizes while the show runs: $(count "$log" resize "$mark")"
[ "$(count "$log" reply "$mark")" -eq 0 ] || fail "i3 tiled: round trips while the show runs: $(count "$log" reply "$mark")"
# Two resizes belong to the start-up (the window made at the frame size); beyond them at most
# one for each change i3 made (the tiling, and the decoration it may add after).
asked=$(count "$log" resize 0)
[ "$asked" -le 4 ] || fail "i3 tiled: $asked resize requests in all"
xdotool key --window "$id" p
sleep 0.3
import -window "$id" "$scratch/tiled.png"
e2e_fit "$scratch/tiled.png" "$scratch/tiled.rgb" >"$scratch/fit" || fail "i3 tiled: $(cat "$scratch/fit")"
echo "i3 tiled at $(e2e_geometry "$id"): $(cat "$scratch/fit"), $asked resize requests in all, none while running"
end_demo tiled
e2e_stop_wm
e2e_stop_x
e2e_recorded_frame "$scratch/tiled.rgb" 1500
echo "wm test passed"
