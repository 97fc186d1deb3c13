#!/usr/bin/env bash
# Installs what the demo needs, builds it and starts it. Sound goes to /dev/dsp when the machine
# has it, else to ALSA's default device (the desktop's sound server, or the card).
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
krom_install "${KROM_BUILD_PACKAGES[@]}"
# build/ is also the by-hand build of the README (tests there only when GoogleTest is installed);
# ./test.sh builds in build-test/, build-asan/, build-web/ and build-tsan/.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target krom7316 krom7316-record

# Sound needs nothing more: the demo plays through /dev/dsp when the machine has it, else through
# ALSA's default device, which on PulseAudio and PipeWire desktops is the sound server.
runtime="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}"
if [ -e /dev/dsp ]; then
  echo "Sound: /dev/dsp"
elif [ -S "$runtime/pulse/native" ] || [ -n "${PULSE_SERVER:-}" ]; then
  # ALSA's route to a PulseAudio (or PipeWire-Pulse) server.
  krom_install libasound2-plugins
  echo "Sound: the sound server, through ALSA's default device"
else
  echo "Sound: ALSA's default device"
fi
# The window: native on a Wayland desktop, else an X window (--platform x11 insists on X, through
# Xwayland on a Wayland desktop).
if [ -n "${WAYLAND_DISPLAY:-}${WAYLAND_SOCKET:-}" ]; then
  echo "Window: native Wayland (where the compositor takes it; ./run.sh --platform x11 for Xwayland)"
else
  echo "Window: X11"
fi
# The picture at the largest whole multiple that fits in half the screen's height (F11:
# fullscreen); the script's own arguments follow and win (./run.sh --scale 2, --fullscreen).
exec build/krom7316 --scale auto "$@"
