// WINOPT: the window program's command line, the same on both window platforms. --platform
// chooses X11 or Wayland (by default Wayland where the desktop offers it, else X11). --scale
// N|auto and --fullscreen choose how large the show is drawn; without them the window is the
// fixed 256 x 256 frame. --keep FILE keeps the run,
// --seed N plays a chosen seed's run, --replay FILE plays a kept run again (runkeep.h). --root and
// --window-id ID make it a screen saver's graphics: drawn into a window of another program (the
// root, the screen saver's from XSCREENSAVER_WINDOW, or the one named), silent unless --sound.
// Plain data, so that it is tested without a display. Read by the desktop program's platform_init
// (platform/desktop/desktop.cpp) and handed to the window platform it chooses.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstdint>

constexpr int32_t kScaleNone = 0;    // no --scale: the window is kept at the frame size
constexpr int32_t kScaleAuto = -1;   // --scale auto: chosen from the screen (winfit_auto_scale)
constexpr int32_t kScaleMax = 8;
constexpr int64_t kSeedMax = 4294967295LL;   // what the random generator's seeding takes

// Which window platform: chosen from the environment, or forced by --platform.
enum class WinPlatform { automatic, x11, wayland };

struct WinOptions {
  WinPlatform platform;   // --platform x11|wayland; automatic without it
  int32_t scale;     // kScaleNone, kScaleAuto or 1..kScaleMax: the window's first size in frames
  bool fullscreen;   // start fullscreen
  bool help;         // print the usage and stop
  bool version;      // print the version line and stop
  const char* keep;     // --keep FILE: where the run is kept; null without it
  const char* replay;   // --replay FILE: the kept run to play again; null without it
  int64_t seed;         // --seed N: 0 .. kSeedMax; -1 without it
  bool root;            // --root: the root window, or the screen saver's (winopt_screensaver_window)
  uint32_t window_id;   // the window of another program to draw into; 0 for none
  bool sound;           // --sound: music in a window of another program too
  bool verbose;         // --verbose: how the window was set up, a line each on standard error
};

enum class WinOptResult { run, help, version, bad };

// Reads argv[1..argc-1] into `options` (zeroed first). On a bad argument returns bad and leaves
// one line naming it in `message` (at most `size` bytes with its terminating zero, no line feed).
WinOptResult winopt_parse(int argc, char* const* argv, WinOptions* options, char* message, std::size_t size);
// With --root and no --window-id: the window a screen saver names in XSCREENSAVER_WINDOW (its
// value in `environment`; null or empty: none, the root is drawn into) becomes options->window_id.
// A value that is no window id is bad, with one line in `message` as for winopt_parse.
WinOptResult winopt_screensaver_window(WinOptions* options, const char* environment, char* message, std::size_t size);
// True when the show draws into a window of another program (--root, --window-id): no window of
// its own, no keys, silent unless --sound, and SIGTERM is its normal end.
bool winopt_screensaver(const WinOptions& options);
// The window platform to try first for `options` and the environment's WAYLAND_DISPLAY,
// WAYLAND_SOCKET and DISPLAY (null: unset): Wayland when forced, or when not forced and a Wayland
// display is named and the show draws a window of its own; X11 otherwise. A screen saver's window
// (--root, --window-id) is an X window: on a desktop that names a Wayland display and no X
// display, it is bad, with one line in `message` as for winopt_parse.
WinOptResult winopt_choose(const WinOptions& options, const char* wayland_display, const char* wayland_socket,
                           const char* x_display, WinPlatform* chosen, char* message, std::size_t size);
// The usage text for --help, several lines, ending with a line feed.
const char* winopt_usage();
// The answer to --version: "krom7316 VERSION" and a line feed.
void winopt_print_version(std::FILE* out);
// With --verbose, one line "krom7316: ..." (printf's format and arguments) on standard error, for a
// viewer's bug report: the platform chosen and why, the protocols or extensions used, the scale
// path, the screen kept awake. Nothing without it.
[[gnu::format(printf, 2, 3)]] void winopt_say(const WinOptions& options, const char* format, ...);
