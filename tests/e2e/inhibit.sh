# A fullscreen show asks the desktop over D-Bus to keep the screen awake: under Xvfb with a
# private session bus and the stand-in services (krom-test-inhibitd owning
# org.freedesktop.ScreenSaver and org.freedesktop.PowerManagement), --fullscreen holds an inhibit
# of each (HasInhibit true), F11 out releases both, F11 in takes fresh ones, ESC ends the show and
# releases them; a plain window and --root never ask. Where xfce4-power-manager is installed and
# starts, the real power manager is asked too: its HasInhibit is true while the show is fullscreen
# (and false after ESC, where it survives the release).
. "$2/tests/e2e/lib.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0:detect_leaks=0"
command -v busctl >/dev/null || fail "busctl not installed (package systemd)"
quiet=(PULSE_SERVER=unix:/nonexistent)
screen=640x480

# The power manager's own answer (the stand-in's, or the real one's).
has_inhibit() {
  busctl --user call org.freedesktop.PowerManagement /org/freedesktop/PowerManagement/Inhibit \
    org.freedesktop.PowerManagement.Inhibit HasInhibit
}

e2e_start_x "$screen"
e2e_start_bus
e2e_start_inhibitd screensaver power

# A plain window, shown for a second and a half: nothing asked.
e2e_start_demo plain "${quiet[@]}"
e2e_wait_geometry "$id" 256x256 "plain window"
sleep 1.5
xdotool key --window "$id" Escape
e2e_wait_exit "$pid" 20
[ "$status" = "0" ] || fail "plain window, ESC: exit status $status; stderr: $(cat "$scratch/errplain")"
[ ! -s "$scratch/inhibit.log" ] || fail "a plain window asked the desktop: $(cat "$scratch/inhibit.log")"
echo "plain window: the desktop not asked"

# --fullscreen: held; F11 out: released; F11 in: held afresh; ESC: released.
e2e_start_demo full "${quiet[@]}" -- --fullscreen --verbose
e2e_wait_geometry "$id" "$screen" "--fullscreen"
e2e_inhibit_lines "^inhibit screensaver .* app=krom7316 " 1 "--fullscreen"
e2e_inhibit_lines "^inhibit power " 1 "--fullscreen"
[ "$(has_inhibit)" = "b true" ] || fail "--fullscreen: HasInhibit $(has_inhibit)"
xdotool key --window "$id" F11
e2e_wait_geometry "$id" 256x256 "F11 out"
e2e_inhibit_lines "^release screensaver " 1 "F11 out"
e2e_inhibit_lines "^release power " 1 "F11 out"
[ "$(has_inhibit)" = "b false" ] || fail "F11 out: HasInhibit $(has_inhibit)"
xdotool key --window "$id" F11
e2e_wait_geometry "$id" "$screen" "F11 in"
e2e_inhibit_lines "^inhibit screensaver " 2 "F11 in"
e2e_inhibit_lines "^inhibit power " 2 "F11 in"
xdotool key --window "$id" Escape
e2e_wait_exit "$pid" 20
[ "$status" = "0" ] || fail "--fullscreen, ESC: exit status $status; stderr: $(cat "$scratch/errfull")"
e2e_inhibit_lines "^release screensaver " 2 "ESC"
e2e_inhibit_lines "^release power " 2 "ESC"
! grep -q -e release-unknown -e dropped "$scratch/inhibit.log" ||
  fail "a release of nothing, or an inhibit left to the bus: $(cat "$scratch/inhibit.log")"
for line in "keeping the screen awake: org.freedesktop.ScreenSaver" "no longer keeping the screen awake"; do
  [ "$(grep -c "^krom7316: $line\$" "$scratch/errfull")" = 2 ] ||
    fail "--verbose: not twice '$line': $(cat "$scratch/errfull")"
done
echo "--fullscreen: held (HasInhibit true), F11 out released, F11 in held afresh, ESC released"

# --root, a screen saver's graphics: never asks.
"$build/krom7316" --root >"$scratch/out-root" 2>"$scratch/err-root" &
pid=$!
pids+=("$pid")
sleep 1.5
kill -0 "$pid" 2>/dev/null || fail "--root ended: $(cat "$scratch/err-root")"
kill "$pid"
e2e_wait_exit "$pid" 20
[ "$status" = "0" ] || fail "--root, SIGTERM: exit status $status; stderr: $(cat "$scratch/err-root")"
[ "$(grep -c '^inhibit' "$scratch/inhibit.log")" = 4 ] || fail "--root asked: $(cat "$scratch/inhibit.log")"
echo "--root: the desktop not asked"

# The real power manager, where it is installed, with nobody else on the bus: the stand-in leaves.
# (xfce4-power-manager 4.18 passes an inhibit on to org.freedesktop.ScreenSaver where that has an
# owner, which made it end more often on a release.)
# Without it (outside CI) the test has passed all the same, the real service not asked.
without_xfpm() {
  [ "${CI:-}" = "true" ] && fail "$* (CI=true)"
  echo "$*: the real power manager not asked"
  echo "inhibit test passed"
  exit 0
}
command -v xfce4-power-manager >/dev/null || without_xfpm "xfce4-power-manager not installed"
kill "$inhibitd"
wait "$inhibitd" 2>/dev/null || true
HOME="$scratch" xfce4-power-manager --no-daemon >"$scratch/xfpm.log" 2>&1 &
xfpm=$!
pids+=("$xfpm")
for _ in $(seq 100); do
  has_inhibit >/dev/null 2>&1 && break
  kill -0 "$xfpm" 2>/dev/null || break
  sleep 0.1
done
has_inhibit >/dev/null 2>&1 || without_xfpm "xfce4-power-manager did not start here: $(tail -1 "$scratch/xfpm.log")"
[ "$(has_inhibit)" = "b false" ] || fail "xfce4-power-manager: HasInhibit $(has_inhibit) before the show"
e2e_start_demo xfpm "${quiet[@]}" -- --fullscreen --verbose
e2e_wait_geometry "$id" "$screen" "--fullscreen with xfce4-power-manager"
# Its answer to HasInhibit is $1 within 10 s.
real_has() {
  for _ in $(seq 100); do
    [ "$(has_inhibit 2>/dev/null)" = "b $1" ] && return 0
    sleep 0.1
  done
  fail "xfce4-power-manager, $2: HasInhibit $(has_inhibit 2>&1), want $1; stderr: $(cat "$scratch/errxfpm")"
}
real_has true "--fullscreen"
# The show takes the answer at its next frame.
for _ in $(seq 100); do
  grep -q "^krom7316: keeping the screen awake: org.freedesktop.PowerManagement$" "$scratch/errxfpm" && break
  sleep 0.1
done
grep -q "^krom7316: keeping the screen awake: org.freedesktop.PowerManagement$" "$scratch/errxfpm" ||
  fail "xfce4-power-manager: no --verbose line for it: $(cat "$scratch/errxfpm")"
xdotool key --window "$id" Escape
e2e_wait_exit "$pid" 20
[ "$status" = "0" ] || fail "xfce4-power-manager, ESC: exit status $status; stderr: $(cat "$scratch/errxfpm")"
# Its release: this version, without a system bus, ends now and then when an inhibit is given
# back (SIGABRT, or "double free or corruption"); where it lives on, it holds nothing.
# (A dead child stays a zombie to kill -0 until it is waited for: the bus says whether it lives.)
after=""
for _ in $(seq 100); do
  answer=$(has_inhibit 2>&1) || { after=ended; break; }
  [ "$answer" = "b false" ] && { after=released; break; }
  sleep 0.1
done
if [ "$after" = released ]; then
  echo "xfce4-power-manager: HasInhibit true while fullscreen, false after ESC"
elif [ -z "$after" ]; then
  fail "xfce4-power-manager, ESC: HasInhibit $answer, want false; stderr: $(cat "$scratch/errxfpm")"
else
  echo "xfce4-power-manager: HasInhibit true while fullscreen; it ended on the release at ESC ($(grep -v -e '^$' \
    -e WARNING -e CRITICAL "$scratch/xfpm.log" | tail -1))"
fi
echo "inhibit test passed"
