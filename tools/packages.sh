# Installs the Debian packages named as arguments that are not installed yet (with sudo when
# not root). Sourced by run.sh and test.sh.
krom_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The browser build (tools/web.sh) and its test (tools/web.sh --test) in headless Chromium,
# Firefox ESR and WebKitGTK's MiniBrowser (through WebKitWebDriver, on Xvfb), each playing to a
# private PulseAudio server.
KROM_WEB_PACKAGES=(emscripten cmake ninja-build python3)
KROM_WEB_TEST_PACKAGES=(chromium imagemagick firefox-esr webkit2gtk-driver xvfb pulseaudio pulseaudio-utils)

# dpkg-dev: cpack computes the package's dependencies with its dpkg-shlibdeps.
# libxext-dev, libxrender-dev: the window's shared-memory presents and the server's enlarging.
# libxss-dev: the screen saver suspended while the window is fullscreen.
# libx11-xcb-dev: XCB on Xlib's connection, the window manager's properties read without waiting.
# libwayland-dev ... libdecor-0-plugin-1-cairo: the native Wayland window (the protocols' XML and
# wayland-scanner, xkbcommon for its keys, libdecor and the plugin that draws its frame where the
# compositor draws none).
# libsystemd-dev: sd-bus, the desktop asked over the session bus to keep the screen awake.
KROM_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libx11-dev libxext-dev libxrender-dev libxss-dev libx11-xcb-dev
                     libasound2-dev libsamplerate0-dev libpng-dev libsndfile1-dev dpkg-dev libavformat-dev libavcodec-dev
                     libswscale-dev libavutil-dev libwayland-dev wayland-protocols libwayland-bin libxkbcommon-dev
                     libdecor-0-dev libdecor-0-plugin-1-cairo libsystemd-dev)
# pipewire ... dbus: a private PipeWire beside the private PulseAudio (they install side by side).
# sway ... x11-xserver-utils: a headless sway with its Xwayland, grim for its screenshots, xhost to
# let root's clients into the Xwayland of a sway that runs as nobody.
# xfce4-power-manager: a real power manager asked to keep the display on while fullscreen.
# mutter ... gstreamer1.0-plugins-base: GNOME's compositor, headless, for the native Wayland window
# asking the desktop over D-Bus; keys typed through its RemoteDesktop interface, screenshots taken
# from its ScreenCast's PipeWire stream by GStreamer.
# weston, wtype: the native Wayland window under a headless Weston (no xdg-decoration, so libdecor's
# frame; its screenshooter and scene graph), and keys typed into it under sway by a virtual keyboard.
# adwaita-icon-theme: the cursor theme of the arrow over the native Wayland window under sway.
# kwin-wayland (with python3-dbus for its ScreenShot2 interface): the native Wayland window at a
# fractional scale, under a headless KWin.
KROM_TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xauth xdotool imagemagick x11-utils alsa-oss faketime sox
                    openbox i3-wm libclang-rt-14-dev clang pulseaudio pulseaudio-utils libasound2-plugins lintian
                    desktop-file-utils appstream file ffmpeg pipewire pipewire-bin pipewire-pulse wireplumber
                    dbus sway xwayland grim x11-xserver-utils weston wtype adwaita-icon-theme
                    xfce4-power-manager mutter kwin-wayland
                    python3-dbus python3-gi gstreamer1.0-pipewire gstreamer1.0-tools gstreamer1.0-plugins-base)

# Prints the folder of PipeWire's own ALSA plugin, the route by which ALSA's default device
# reaches the server on PipeWire desktops. Its package (pipewire-alsa) conflicts with pulseaudio
# in Debian 12, so where it is not installed, the package of the installed PipeWire's version is
# downloaded once and unpacked, not installed, into a cache folder (KROM_CACHE, default
# ~/.cache/krom7316), which nothing on the machine reads but the private configurations that
# name it.
krom_pipewire_alsa() {
  local arch lib version dir scratch
  arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
  lib="usr/lib/$arch/alsa-lib"
  if [ -f "/$lib/libasound_module_pcm_pipewire.so" ]; then
    echo "/$lib"
    return 0
  fi
  version=$(dpkg-query -W -f='${Version}' libpipewire-0.3-0 2>/dev/null) || true
  if [ -z "$version" ]; then
    echo "PipeWire's ALSA plugin: PipeWire is not installed (package pipewire)" >&2
    return 1
  fi
  dir="${KROM_CACHE:-$HOME/.cache/krom7316}/pipewire-alsa-$version"
  if [ ! -f "$dir/$lib/libasound_module_pcm_pipewire.so" ]; then
    scratch=$(mktemp -d)
    # The package lists may not know the version yet: read them once more and try again.
    if ! (cd "$scratch" && apt-get download "pipewire-alsa=$version" >"$scratch/log" 2>&1) &&
       ! (cd "$scratch" && apt-get update -qq >>"$scratch/log" 2>&1 &&
          apt-get download "pipewire-alsa=$version" >>"$scratch/log" 2>&1); then
      echo "PipeWire's ALSA plugin: apt-get download pipewire-alsa=$version failed: $(tail -1 "$scratch/log")" >&2
      rm -rf "$scratch"
      return 1
    fi
    rm -rf "$dir.new"
    mkdir -p "$dir.new"
    dpkg-deb -x "$scratch"/pipewire-alsa_*.deb "$dir.new"
    rm -rf "$scratch" "$dir"
    mv "$dir.new" "$dir"
  fi
  echo "$dir/$lib"
}
