// The platform seam for the real show: its options (xopt), wall-clock sleeping, the time as
// seed, and the sound output (the OSS device, else ALSA); a kept or replayed run (runkeep) has a
// say in the seed, the sound's block and the status. A screen saver's graphics (--root,
// --window-id) play silently unless asked, and end on SIGTERM.
#include "platform/platform.h"
#include "platform/snddev.h"
#include "platform/sound/alsadev.h"
#include "platform/sound/ossdev.h"
#include "platform/x11/runkeep.h"
#include "platform/x11/x11.h"
#include "platform/x11/xopt.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// A screen saver ends its graphics with SIGTERM when the screen is wanted again: at once, and as
// the normal end.
void on_sigterm(int) { _exit(0); }

}  // namespace

void platform_init(int argc, char** argv, const PlatformShow*) {
  char message[160];
  XOptResult parsed = xopt_parse(argc, argv, &x11.options, message, sizeof message);
  if (parsed == XOptResult::run)
    parsed = xopt_screensaver_window(&x11.options, std::getenv("XSCREENSAVER_WINDOW"), message, sizeof message);
  switch (parsed) {
    case XOptResult::help:
      std::fputs(xopt_usage(), stdout);
      std::exit(0);
    case XOptResult::bad:
      std::fprintf(stderr, "krom7316: %s\n", message);
      std::exit(2);
    case XOptResult::run:
      break;
  }
  x11.argc = argc;
  x11.argv = argv;
  if (xopt_screensaver(x11.options)) {
    struct sigaction action = {};
    action.sa_handler = on_sigterm;
    sigaction(SIGTERM, &action, nullptr);
  }
  // Before the window opens: a run that cannot be played or kept is refused at once.
  const int status = runkeep_start(x11.options.keep, x11.options.replay, x11.options.seed);
  if (status != 0) std::exit(status);
}

bool platform_should_stop() { return false; }
int platform_finish(int status) { return runkeep_finish(status); }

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
  const bool wanted = runkeep_sound_wanted() && (!xopt_screensaver(x11.options) || x11.options.sound);
  SndDev* device = wanted ? snddev_open_first(kBackends, 2, path, answer) : nullptr;
  runkeep_sound(device, answer);
  x11.sound = device;
  return device;
}
