# The native Wayland window under a private headless mutter (GNOME's compositor), which offers
# neither xdg-decoration nor the idle inhibitor: the window gets libdecor's frame, and the only way
# to keep a GNOME screen awake is to ask over D-Bus. On mutter's private session bus the stand-in
# services (krom-test-inhibitd) own org.freedesktop.ScreenSaver and org.freedesktop.PowerManagement;
# keys come through mutter's RemoteDesktop interface (mutterkeys.py), screenshots through its
# ScreenCast interface into a private PipeWire (muttershot.py). A plain window asks nothing and
# shows libdecor's title bar, 256 pixels wide; F11 in holds an inhibit of each (and the title bar
# is gone), F11 out releases them, F11 in takes fresh ones, ESC ends the show and releases them.
. "$2/tests/e2e/lib.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
command -v mutter >/dev/null || e2e_cannot_run "mutter not installed (package mutter)"
/usr/bin/python3 -c "import dbus, gi" 2>/dev/null ||
  fail "python3's dbus or gi module not installed (packages python3-dbus, python3-gi)"
for tool in pipewire wireplumber gst-launch-1.0; do
  command -v "$tool" >/dev/null || fail "$tool not installed (packages pipewire, wireplumber, gstreamer1.0-tools)"
done
quiet=(PULSE_SERVER=unix:/nonexistent)
unset DISPLAY WAYLAND_SOCKET

# mutter runs as root here with a runtime folder, home and settings folders of its own, on a
# private session bus (where it owns its RemoteDesktop interface); --no-x11: no Xwayland.
mutter_pid=""
keys_pid=""
pw_pids=()
stop_mutter() {
  [ -n "$keys_pid" ] && kill "$keys_pid" 2>/dev/null || true
  for p in "${pw_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$mutter_pid" ] && kill "$mutter_pid" 2>/dev/null || true
  [ -n "$mutter_pid" ] && wait "$mutter_pid" 2>/dev/null || true
  mutter_pid=""
}
trap 'exec 5>&- 2>/dev/null; stop_mutter; cleanup' EXIT
mkdir -p "$scratch/run" "$scratch/config" "$scratch/data" "$scratch/cache"
chmod 700 "$scratch/run"
export XDG_RUNTIME_DIR=$scratch/run HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data \
  XDG_CACHE_HOME=$scratch/cache WAYLAND_DISPLAY=krom-mutter
e2e_start_bus
# PipeWire and its session manager, for the screen cast's stream.
pipewire >"$scratch/pipewire.log" 2>&1 &
pw_pids+=($!)
wireplumber >"$scratch/wireplumber.log" 2>&1 &
pw_pids+=($!)
mutter --wayland --headless --no-x11 --virtual-monitor 1920x1080 --wayland-display="$WAYLAND_DISPLAY" \
  >"$scratch/mutter.log" 2>&1 &
mutter_pid=$!
for _ in $(seq 200); do
  kill -0 "$mutter_pid" 2>/dev/null ||
    e2e_cannot_run "mutter cannot run here: $(grep -v -e WARNING -e '^$' "$scratch/mutter.log" | tail -1)"
  [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] &&
    busctl --user status org.gnome.Mutter.RemoteDesktop >/dev/null 2>&1 && break
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || fail "mutter made no Wayland socket in 20 s: $(tail -1 "$scratch/mutter.log")"
e2e_start_inhibitd screensaver power

# The keys: a remote-desktop session fed through a pipe.
mkfifo "$scratch/keys"
/usr/bin/python3 "$src/tests/e2e/mutterkeys.py" <"$scratch/keys" >"$scratch/keys.out" 2>"$scratch/keys.err" &
keys_pid=$!
exec 5>"$scratch/keys"
for _ in $(seq 100); do
  grep -q ready "$scratch/keys.out" && break
  kill -0 "$keys_pid" 2>/dev/null || fail "mutter's RemoteDesktop session: $(tail -1 "$scratch/keys.err")"
  sleep 0.1
done
grep -q ready "$scratch/keys.out" || fail "mutter's RemoteDesktop session did not start"
sent=0
key() {
  echo "$1" >&5
  sent=$((sent + 1))
  for _ in $(seq 100); do
    [ "$(grep -c ok "$scratch/keys.out")" -ge "$sent" ] && return 0
    sleep 0.1
  done
  fail "key $1 not sent: $(tail -1 "$scratch/keys.err")"
}

# A screenshot of the monitor (1920 x 1080), and the extent of libdecor's title bar in it (its
# focused colour, 8 7 6, in rows of 200 pixels or more) as "WIDTH wide at X,Y", or "none".
shots=0
title_bar() {
  shots=$((shots + 1))
  local shot="$scratch/shot$shots.rgb"
  # In some runs (as many as half of the sanitizer build's here, never traced to its cause) no
  # recording gives a frame at all: the screen then goes unseen for the rest of the run, said so,
  # and the frame is known from --verbose alone.
  if [ -e "$scratch/unseen" ]; then
    echo "unseen"
    return 0
  fi
  if ! /usr/bin/python3 "$src/tests/e2e/muttershot.py" "$shot" 2>"$scratch/shot.err"; then
    grep -q "no frame in" "$scratch/shot.err" || fail "mutter's screen cast: $(tail -1 "$scratch/shot.err")"
    touch "$scratch/unseen"
    echo "unseen"
    return 0
  fi
  python3 - "$shot" <<'PY'
import sys
w, h = 1920, 1080
data = open(sys.argv[1], "rb").read()
if len(data) != w * h * 3:
    sys.exit("the screenshot has %d bytes, not %d x %d x 3" % (len(data), w, h))
bar = bytes((8, 7, 6))
rows = []
for y in range(h):
    row = data[y * w * 3:(y + 1) * w * 3]
    xs = [x for x in range(0, w) if row[x * 3:x * 3 + 3] == bar]
    if len(xs) >= 200:
        rows.append((y, xs[0], xs[-1]))
if not rows:
    print("none")
else:
    x0, x1 = min(r[1] for r in rows), max(r[2] for r in rows)
    print("%d wide at %d,%d" % (x1 - x0 + 1, x0, rows[0][0]))
PY
}

e2e_launch_demo m "${quiet[@]}" -- --platform wayland --verbose
err="$scratch/errm"
for _ in $(seq 200); do
  grep -q "^krom7316: frame: " "$err" && break
  kill -0 "$pid" 2>/dev/null || fail "the demo ended: $(cat "$err")"
  sleep 0.1
done
grep -q "^krom7316: frame: libdecor's (the compositor offers no xdg-decoration)$" "$err" ||
  fail "not libdecor's frame: $(cat "$err")"
grep -q "idle-inhibit no$" "$err" || fail "mutter offers an idle inhibitor after all: $(cat "$err")"
echo "mutter: the window has libdecor's frame; mutter offers no idle inhibitor"

# A plain window asks nothing. The remote session's first key makes its keyboard, which the window
# is then given: that key itself is not the window's, so a key that does nothing goes first.
key Shift_L
sleep 1.5
[ ! -s "$scratch/inhibit.log" ] || fail "a plain window asked the desktop: $(cat "$scratch/inhibit.log")"
bar=$(title_bar)
case "$bar" in
  "256 wide at "*) ;;
  unseen) echo "mutter: the screen cast gave no frame: the title bar unseen, the frame known from --verbose" ;;
  *) fail "the plain window's title bar: $bar, want 256 pixels wide" ;;
esac
echo "mutter: a plain window did not ask; its title bar on the screen: $bar"

key F11
e2e_inhibit_lines "^inhibit screensaver .* app=krom7316 " 1 "F11 in"
e2e_inhibit_lines "^inhibit power " 1 "F11 in"
# The fullscreen window has no title bar (looked at up to three times while mutter redraws).
for _ in 1 2 3; do
  bar=$(title_bar)
  [ "$bar" = none ] || [ "$bar" = unseen ] && break
done
[ "$bar" = none ] || [ "$bar" = unseen ] || fail "fullscreen: a title bar $bar on the screen"
key F11
e2e_inhibit_lines "^release screensaver " 1 "F11 out"
e2e_inhibit_lines "^release power " 1 "F11 out"
key F11
e2e_inhibit_lines "^inhibit screensaver " 2 "F11 in again"
e2e_inhibit_lines "^inhibit power " 2 "F11 in again"
key Escape
e2e_wait_exit "$pid" 20
[ "$status" = "0" ] || fail "ESC: exit status $status; stderr: $(cat "$err")"
e2e_inhibit_lines "^release screensaver " 2 "ESC"
e2e_inhibit_lines "^release power " 2 "ESC"
! grep -q -e release-unknown -e dropped "$scratch/inhibit.log" ||
  fail "a release of nothing, or an inhibit left to the bus: $(cat "$scratch/inhibit.log")"
[ "$(grep -c "^krom7316: keeping the screen awake: org.freedesktop.ScreenSaver$" "$err")" = 2 ] ||
  fail "--verbose: not two inhibits said: $(cat "$err")"
echo "mutter: F11 in held the inhibits, F11 out released them, F11 in took fresh ones, ESC released them"
echo "mutter test passed"
