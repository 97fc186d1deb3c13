// XOPT: the window program's command line. --scale N|auto and --fullscreen choose how large the
// show is drawn; without them the window is the fixed 256 x 256 frame. --keep FILE keeps the run,
// --seed N plays a chosen seed's run, --replay FILE plays a kept run again (runkeep.h). --root and
// --window-id ID make it a screen saver's graphics: drawn into a window of another program (the
// root, the screen saver's from XSCREENSAVER_WINDOW, or the one named), silent unless --sound.
// Plain data, so that it is tested without a display. Used by the X11 platform's platform_init.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t kScaleNone = 0;    // no --scale: the window is kept at the frame size
constexpr int32_t kScaleAuto = -1;   // --scale auto: chosen from the screen (xfit_auto_scale)
constexpr int32_t kScaleMax = 8;
constexpr int64_t kSeedMax = 4294967295LL;   // what the random generator's seeding takes

struct XOptions {
  int32_t scale;     // kScaleNone, kScaleAuto or 1..kScaleMax: the window's first size in frames
  bool fullscreen;   // start fullscreen
  bool help;         // print the usage and stop
  const char* keep;     // --keep FILE: where the run is kept; null without it
  const char* replay;   // --replay FILE: the kept run to play again; null without it
  int64_t seed;         // --seed N: 0 .. kSeedMax; -1 without it
  bool root;            // --root: the root window, or the screen saver's (xopt_screensaver_window)
  uint32_t window_id;   // the window of another program to draw into; 0 for none
  bool sound;           // --sound: music in a window of another program too
};

enum class XOptResult { run, help, bad };

// Reads argv[1..argc-1] into `options` (zeroed first). On a bad argument returns bad and leaves
// one line naming it in `message` (at most `size` bytes with its terminating zero, no line feed).
XOptResult xopt_parse(int argc, char* const* argv, XOptions* options, char* message, std::size_t size);
// With --root and no --window-id: the window a screen saver names in XSCREENSAVER_WINDOW (its
// value in `environment`; null or empty: none, the root is drawn into) becomes options->window_id.
// A value that is no window id is bad, with one line in `message` as for xopt_parse.
XOptResult xopt_screensaver_window(XOptions* options, const char* environment, char* message, std::size_t size);
// True when the show draws into a window of another program (--root, --window-id): no window of
// its own, no keys, silent unless --sound, and SIGTERM is its normal end.
bool xopt_screensaver(const XOptions& options);
// The usage text for --help, several lines, ending with a line feed.
const char* xopt_usage();
