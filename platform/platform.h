// The platform seam: all the show asks of what runs it. Beside this file: the window (xdpy.h),
// the keys (xkbd.h), the sound (snddev.h) and the pacer (fps.h), which times frames on the clock
// below. Each platform implements the seam: platform/x11 with platform/sound (the window and the
// native sound), platform/web (the page), recorder/headless.cpp (the recorder: files, scripted
// keys, no sleeping) and, for the unit tests, tests/helpers/test_platform.cpp. The show calls down
// into the seam and a program links one platform (docs/architecture.md).
#pragma once
#include <cstdint>

struct Fps;

// A scene as the platform is told it: enough to list the scenes and to count the presents of a
// cycle ahead (the recorder's --list-scenes and progress line) without the show's own headers.
struct PlatformScene {
  const char* name;    // "intro", "vector", ...: as platform_scene_begin names it
  int32_t frames;      // frame limit of one visit
  int32_t presents;    // presents of a visit that no key cuts short: fade-in, frames, fade-out
};
// The show's plan: the start-up, the intro once, then the cycle of scenes in order, forever.
struct PlatformShow {
  int32_t startup_presents;     // the loading screen and the fade that ends the start-up
  PlatformScene intro;
  const PlatformScene* cycle;   // cycle_length scenes; a cycle begins with cycle[0]
  int32_t cycle_length;
};

// Reads the command line and learns the show's plan before anything else (a platform that
// keeps the plan copies it). Platforms that take options may print the usage and ask to stop
// at once (platform_should_stop), leaving the status to platform_finish.
void platform_init(int argc, char** argv, const PlatformShow* show);
// Asked by the show's loops (scene sequence, frame loop, fade, pause): true once the platform
// wants the show to end, e.g. the recorder at its frame limit. The window never asks.
bool platform_should_stop();
// Ends the platform's outputs; returns the status the process ends with: `status`, unless the
// platform chose another (a failed output, a signal, bad usage).
int platform_finish(int status);
// Seconds used to seed the random generator at start-up (the current time, or a chosen seed).
long platform_seed_time();
// A monotonic clock in microseconds (it never steps), for the pacer's deadlines.
double platform_clock_us();
// Sleeps until the monotonic clock reads `deadline_us` (at once when it has passed).
void platform_sleep_until_us(double deadline_us);
// Told when a frame's work is measured (fps_end) and when a scene starts (its name).
void platform_frame_done(const Fps* fps);
void platform_scene_begin(const char* name);
