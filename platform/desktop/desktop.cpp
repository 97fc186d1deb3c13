// The platform seam of the desktop program: its options (winopt), the window platform it chooses
// (Wayland where the desktop offers it, else X11, or the one --platform names), wall-clock
// sleeping, the time as seed, and the sound output (the OSS device, else ALSA); a kept or
// replayed run (runkeep) has a say in the seed, the sound's block, the keys and the status; while
// the show's own window is fullscreen the desktop is asked over D-Bus to keep the screen awake
// (deskawake). A screen saver's graphics (--root, --window-id) play silently unless asked, and end
// on SIGTERM.
#include "platform/platform.h"
#include "image/img.h"
#include "platform/snddev.h"
#include "platform/xdpy.h"
#include "platform/xkbd.h"
#include "platform/desktop/deskawake.h"
#include "platform/desktop/deskwin.h"
#include "platform/desktop/runkeep.h"
#include "platform/desktop/winopt.h"
#include "platform/sound/alsadev.h"
#include "platform/sound/ossdev.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The desktop program's own state: what the command line chose, the window platform serving the
// show, the sound output (told when the picture fades; closed only as the process ends), and the
// desktop asked to keep the screen awake while the show's own window is fullscreen.
struct Desktop {
  WinOptions options;
  const DeskWindow* window;
  SndDev* sound;
  DeskAwake* awake;
};
Desktop desk;

// A screen saver ends its graphics with SIGTERM when the screen is wanted again: at once, and as
// the normal end.
void on_sigterm(int) { _exit(0); }

[[noreturn]] void refuse(int status, const char* message) {
  std::fprintf(stderr, "krom7316: %s\n", message);
  std::exit(status);
}

// The window platform: the one chosen from the options and the environment; a Wayland display
// that cannot be had gives way to X11 unless --platform wayland asked for it.
const DeskWindow* choose_window() {
  char message[200];
  WinPlatform chosen = WinPlatform::x11;
  if (winopt_choose(desk.options, std::getenv("WAYLAND_DISPLAY"), std::getenv("WAYLAND_SOCKET"),
                    std::getenv("DISPLAY"), &chosen, message, sizeof message) != WinOptResult::run)
    refuse(2, message);
  const bool forced = desk.options.platform != WinPlatform::automatic;
  const WinOptions& o = desk.options;
  if (chosen == WinPlatform::wayland) {
    if (wl_window.connect(forced, message, sizeof message)) {
      winopt_say(o, "platform: wayland (%s)", forced ? "--platform wayland" : "WAYLAND_DISPLAY names a compositor");
      return &wl_window;
    }
    if (forced) refuse(1, message);
    winopt_say(o, "platform: not wayland: %s", message);
  }
  if (!x11_window.connect(forced, message, sizeof message)) refuse(1, message);
  winopt_say(o, "platform: x11 (%s)",
             forced                        ? "--platform x11"
             : winopt_screensaver(o)       ? "a screen saver's window is an X window"
             : chosen == WinPlatform::x11 ? "no Wayland display named"
                                           : "the Wayland display could not be used");
  return &x11_window;
}

}  // namespace

void platform_init(int argc, char** argv, const PlatformShow*) {
  char message[200];
  WinOptResult parsed = winopt_parse(argc, argv, &desk.options, message, sizeof message);
  if (parsed == WinOptResult::run)
    parsed = winopt_screensaver_window(&desk.options, std::getenv("XSCREENSAVER_WINDOW"), message, sizeof message);
  switch (parsed) {
    case WinOptResult::help:
      std::fputs(winopt_usage(), stdout);
      std::exit(0);
    case WinOptResult::version:
      winopt_print_version(stdout);
      std::exit(0);
    case WinOptResult::bad:
      refuse(2, message);
    case WinOptResult::run:
      break;
  }
  if (winopt_screensaver(desk.options)) {
    struct sigaction action = {};
    action.sa_handler = on_sigterm;
    sigaction(SIGTERM, &action, nullptr);
  }
  // Before the window opens: a run that cannot be played or kept is refused at once.
  const int status = runkeep_start(desk.options.keep, desk.options.replay, desk.options.seed);
  if (status != 0) std::exit(status);
  desk.window = choose_window();
  desk.window->configure(desk.options, argc, argv);
  // A screen saver's graphics never keep the screen awake: they are what shows while it idles.
  if (!winopt_screensaver(desk.options)) desk.awake = deskawake_new(&desk.options, deskawake_sandboxed());
}

bool platform_should_stop() { return false; }
int platform_finish(int status) {
  deskawake_free(&desk.awake);
  return runkeep_finish(status);
}

long platform_seed_time() { return runkeep_seed(long(std::time(nullptr))); }

double platform_clock_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1000000.0 + double(t.tv_nsec) / 1000.0;
}

// The deadline is absolute, so a sleep that ends late does not push the next frame later. The
// sleep itself is asked for as the time left: clock-faking preloads used in tests translate
// absolute monotonic deadlines wrongly.
void platform_sleep_until_us(double deadline_us) {
  const double left = deadline_us - platform_clock_us();
  if (!(left > 0) || left > 10e6) return;
  timespec t;
  t.tv_sec = time_t(left / 1000000.0);
  t.tv_nsec = long((left - double(t.tv_sec) * 1000000.0) * 1000.0);
  if (t.tv_nsec > 999999999L) t.tv_nsec = 999999999L;
  timespec rest;
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &t, &rest) == EINTR) t = rest;
}

void platform_frame_done(const Fps*) {}
void platform_scene_begin(const char*) {}

// The OSS device when it opens (the design's output, and the emulations some people use), else
// the system's default ALSA device: on PulseAudio and PipeWire desktops that is the sound
// server, on bare ALSA the card. With neither the show runs silently.
SndDev* snddev_open(const char* path, SndDevAnswer* answer) {
  static constexpr SndDevOpen kBackends[] = {ossdev_open, alsadev_open};
  const bool wanted = runkeep_sound_wanted() && (!winopt_screensaver(desk.options) || desk.options.sound);
  SndDev* device = wanted ? snddev_open_first(kBackends, 2, path, answer) : nullptr;
  runkeep_sound(device, answer);
  desk.sound = device;
  return device;
}

// The window and its keys, on the chosen window platform.

XDpy* xdpy_new() { return desk.window ? desk.window->open() : nullptr; }

void xdpy_resize(XDpy* dpy, int32_t width, int32_t height) {
  if (desk.window) desk.window->resize(dpy, width, height);
}

void xdpy_present(XDpy* dpy, const Image* image, PresentKind kind) {
  if (!desk.window) return;
  // A fade sends no sound: the stream fades with the picture instead of waiting for blocks.
  if (dpy && img_valid(image)) {
    if (kind == PresentKind::fade) alsadev_fade(desk.sound);
    runkeep_present();
  }
  desk.window->present(dpy, image, kind);
  deskawake_follow(desk.awake, desk.window->fullscreen());
}

void xdpy_wait_input(int32_t ms) {
  if (!desk.window) return;
  desk.window->wait_input(ms);
  deskawake_follow(desk.awake, desk.window->fullscreen());
}

XKbd* xkbd_new() { return desk.window ? desk.window->keyboard() : nullptr; }

// The viewer's key from the window, then through RUNKEEP, which keeps it or, in a replay, puts
// the kept key in its place.
void xkbd_poll(XKbd* kbd) {
  if (!desk.window) return;
  // A null record is reported and ends the process there, as the keyboard's guard has it.
  desk.window->take_key(kbd);
  runkeep_poll(kbd);
}
