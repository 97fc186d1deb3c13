// XOPT: the window program's command line. --scale N|auto and --fullscreen choose how large the
// show is drawn; without them the window is the fixed 256 x 256 frame. Plain data, so that it is
// tested without a display. Used by the X11 platform's platform_init.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t kScaleNone = 0;    // no --scale: the window is kept at the frame size
constexpr int32_t kScaleAuto = -1;   // --scale auto: chosen from the screen (xfit_auto_scale)
constexpr int32_t kScaleMax = 8;

struct XOptions {
  int32_t scale;     // kScaleNone, kScaleAuto or 1..kScaleMax: the window's first size in frames
  bool fullscreen;   // start fullscreen
  bool help;         // print the usage and stop
};

enum class XOptResult { run, help, bad };

// Reads argv[1..argc-1] into `options` (zeroed first). On a bad argument returns bad and leaves
// one line naming it in `message` (at most `size` bytes with its terminating zero, no line feed).
XOptResult xopt_parse(int argc, char* const* argv, XOptions* options, char* message, std::size_t size);
// The usage text for --help, several lines, ending with a line feed.
const char* xopt_usage();
