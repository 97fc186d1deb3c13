// XOPT: the window program's options, each read in one pass; both "--scale 3" and "--scale=3".
#include "platform/x11/xopt.h"

#include <cstdio>
#include <cstring>

namespace {

// The value of a whole number of 1 to 8, or "auto"; false for anything else.
bool read_scale(const char* text, int32_t* scale) {
  if (std::strcmp(text, "auto") == 0) {
    *scale = kScaleAuto;
    return true;
  }
  // Only one digit from '1' to '0' + kScaleMax passes: "3" gives 3, while "12" fails on its second
  // character and "9" is above '8'.
  if (text[0] < '1' || text[0] > '0' + kScaleMax || text[1] != '\0') return false;
  *scale = text[0] - '0';
  return true;
}

}  // namespace

XOptResult xopt_parse(int argc, char* const* argv, XOptions* options, char* message, std::size_t size) {
  // Without somewhere to put the options or the line, nothing is written and the answer is bad.
  if (!options || !message || size == 0) return XOptResult::bad;
  *options = XOptions{};
  message[0] = '\0';
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Help answers at once without looking further, so "--help --bogus" is help, while "--bogus
    // --help" is bad at the first argument.
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      options->help = true;
      return XOptResult::help;
    }
    if (std::strcmp(arg, "--fullscreen") == 0) {
      options->fullscreen = true;
      continue;
    }
    const char* value = nullptr;
    if (std::strcmp(arg, "--scale") == 0) {
      // A trailing --scale has no value to take.
      if (i + 1 >= argc) {
        std::snprintf(message, size, "--scale needs a value: a whole number from 1 to %d, or auto", kScaleMax);
        return XOptResult::bad;
      }
      // The value is consumed here, so the loop's next step starts after it.
      value = argv[++i];
    } else if (std::strncmp(arg, "--scale=", 8) == 0) {
      value = arg + 8;
    }
    if (value) {
      // A later --scale overwrites an earlier one.
      if (!read_scale(value, &options->scale)) {
        std::snprintf(message, size, "--scale takes a whole number from 1 to %d or auto, not \"%s\"", kScaleMax,
                      value);
        return XOptResult::bad;
      }
      continue;
    }
    // Any argument not matched above ends the parse.
    std::snprintf(message, size, "unknown argument \"%s\" (see --help)", arg);
    return XOptResult::bad;
  }
  return XOptResult::run;
}

const char* xopt_usage() {
  return "usage: krom7316 [--scale N|auto] [--fullscreen]\n"
         "Plays the show in a window until ESC.\n"
         "  --scale N     a window N times the 256 x 256 frame (1 to 8), resizable: the picture\n"
         "                is drawn at the largest whole multiple that fits, centred on black\n"
         "  --scale auto  the largest multiple that fits in half the screen's height\n"
         "  --fullscreen  start fullscreen (F11 switches at any time)\n"
         "Without options the window is the fixed 256 x 256 frame.\n"
         "Keys: ESC quit, SPACE next scene, 5/6 25/50 fps, 8 frame rate, f fade, b blur,\n"
         "g glare, m mirror, u/i scroller speed, p pause, w white background, F11 fullscreen.\n"
         "Sound goes to /dev/dsp when it opens, else to the default ALSA device (the desktop's\n"
         "sound server).\n";
}
