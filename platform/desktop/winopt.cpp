// WINOPT: the window program's options, each read in one pass; both "--scale 3" and "--scale=3".
#include "platform/desktop/winopt.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/quote.h"
#include "platform/version.h"

namespace {

// The value of a whole number of 1 to 8, or "auto"; false for anything else.
bool read_scale(const char* text, int32_t* scale) {
  // Compared whole, so "auto" matches and "Auto" or "auto1" do not, and fall through to the digit
  // check below, which rejects them.
  if (std::strcmp(text, "auto") == 0) {
    *scale = kScaleAuto;
    return true;
  }
  // One character only, from '1' to '0' + kScaleMax ('8'), then the end: "08", "10" and "0" are
  // bad. An empty text fails on its first byte ('\0' < '1'), so text[1] is only read when text[0]
  // was a digit.
  if (text[0] < '1' || text[0] > '0' + kScaleMax || text[1] != '\0') return false;
  *scale = text[0] - '0';
  return true;
}

// A seed: digits only, at most kSeedMax.
bool read_seed(const char* text, int64_t* seed) {
  int64_t value = 0;
  // Without this an empty text would pass the loop untouched and read as seed 0.
  if (!*text) return false;
  for (; *text; ++text) {
    if (*text < '0' || *text > '9') return false;
    value = value * 10 + (*text - '0');
    // Checked after every digit, so the value never exceeds kSeedMax * 10 + 9, far inside int64_t.
    // Leading zeros are kept as decimal: "007" is 7, and "4294967296" fails at its last digit.
    if (value > kSeedMax) return false;
  }
  *seed = value;
  return true;
}

// A window id as X tools print them: decimal digits, or 0x and hex digits; 1 to 0xffffffff.
bool read_window_id(const char* text, uint32_t* id) {
  int base = 10;
  // A lone "0" stays decimal, since text[1] is then the terminator. A decimal id with a leading
  // zero, "010", is ten, not octal.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  // Catches both an empty text and a bare "0x".
  if (!*text) return false;
  uint64_t value = 0;
  for (; *text; ++text) {
    const char c = *text;
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    value = value * uint64_t(base) + uint64_t(digit);
    // Checked after each digit, so value is at most 0xffffffff * 16 + 15 and the uint64_t never
    // wraps.
    if (value > 0xffffffffULL) return false;
  }
  // 0 means "no window" in WinOptions::window_id, so "0" and "0x0" are refused.
  if (value == 0) return false;
  *id = uint32_t(value);
  return true;
}

// The options that take a file or a number, and the words for a missing one.
struct ValueOption {
  const char* name;
  const char* missing;
};
constexpr ValueOption kKeep = {"--keep", "--keep needs a file to keep the run in"};
constexpr ValueOption kReplay = {"--replay", "--replay needs a run file"};
constexpr ValueOption kSeed = {"--seed", "--seed needs a value: a whole number from 0 to 4294967295"};
constexpr ValueOption kWindowId = {"--window-id", "--window-id needs a window id (decimal or 0x hex)"};
constexpr ValueOption kScale = {"--scale", "--scale needs a value: a whole number from 1 to 8, or auto"};
constexpr ValueOption kPlatform = {"--platform", "--platform needs a value: x11 or wayland"};
// The missing-value text of kScale spells out "1 to 8", and read_scale reads a single digit, so
// kScaleMax must stay a one-digit 8 for both to hold.
static_assert(kScaleMax == 8, "the words of --scale name its largest value");

// The window platform --platform names; false for anything else.
bool read_platform(const char* text, WinPlatform* platform) {
  // Lowercase only. There is no word for automatic: it is only what a missing --platform leaves.
  if (std::strcmp(text, "x11") == 0) *platform = WinPlatform::x11;
  else if (std::strcmp(text, "wayland") == 0) *platform = WinPlatform::wayland;
  else return false;
  return true;
}

// The value of `option` at argv[*i], as "--name VALUE" (moving *i to it) or "--name=VALUE"; null
// when argv[*i] is another argument, and `missing` set when the value is not there.
const char* value_of(const ValueOption& option, int argc, char* const* argv, int* i, bool* missing) {
  const std::size_t length = std::strlen(option.name);
  const char* arg = argv[*i];
  // A prefix match first; the next character then decides: '=' gives the rest (possibly empty),
  // '\0' the following argument, and anything else ("--seedx") is not this option, so it ends as
  // unknown.
  if (std::strncmp(arg, option.name, length) != 0) return nullptr;
  if (arg[length] == '=') return arg + length + 1;
  if (arg[length] != '\0') return nullptr;
  // Missing only when the option is the last argument; otherwise the next argument is taken
  // whatever it is, so "--seed --verbose" fails as a bad seed rather than a missing one.
  if (*i + 1 >= argc) {
    *missing = true;
    return nullptr;
  }
  // Moves the caller's index onto the value, so the loop in winopt_parse does not read it again as
  // an argument.
  return argv[++*i];
}

}  // namespace

WinOptResult winopt_parse(int argc, char* const* argv, WinOptions* options, char* message, std::size_t size) {
  // With no buffer to write into, not even the reason can be reported.
  if (!options || !message || size == 0) return WinOptResult::bad;
  *options = WinOptions{};
  // The zeroed struct gives platform automatic, scale kScaleNone and window_id 0, but a zero seed
  // would be a real seed, so "none" is set to -1.
  options->seed = -1;
  message[0] = '\0';
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Returns at once, so later arguments are not checked: "--help --bogus" prints the usage.
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      options->help = true;
      return WinOptResult::help;
    }
    if (std::strcmp(arg, "--version") == 0) {
      options->version = true;
      return WinOptResult::version;
    }
    if (std::strcmp(arg, "--fullscreen") == 0) {
      options->fullscreen = true;
      continue;
    }
    if (std::strcmp(arg, "--root") == 0) {
      options->root = true;
      continue;
    }
    if (std::strcmp(arg, "--sound") == 0) {
      options->sound = true;
      continue;
    }
    if (std::strcmp(arg, "--verbose") == 0) {
      options->verbose = true;
      continue;
    }
    bool missing = false;
    // value_of leaves i alone for an option that does not match, so each table entry is tried on
    // the same argument in turn.
    for (const ValueOption* option : {&kKeep, &kReplay, &kSeed, &kWindowId, &kScale, &kPlatform}) {
      const char* text = value_of(*option, argc, argv, &i, &missing);
      if (missing) {
        std::snprintf(message, size, "%s", option->missing);
        return WinOptResult::bad;
      }
      if (!text) continue;
      // An empty value ("$UNSET") is no value.
      if (!*text) {
        std::snprintf(message, size, "empty value for %s", option->name);
        return WinOptResult::bad;
      }
      // The paths point into argv, which must outlive `options`. A repeated option overwrites the
      // earlier one, so the last one counts.
      if (option == &kKeep) options->keep = text;
      if (option == &kReplay) options->replay = text;
      if (option == &kSeed && !read_seed(text, &options->seed)) {
        std::snprintf(message, size, "--seed takes a whole number from 0 to 4294967295, not %s", quote(text).c_str());
        return WinOptResult::bad;
      }
      if (option == &kWindowId && !read_window_id(text, &options->window_id)) {
        std::snprintf(message, size, "--window-id takes a window id (decimal or 0x hex), not %s", quote(text).c_str());
        return WinOptResult::bad;
      }
      if (option == &kScale && !read_scale(text, &options->scale)) {
        std::snprintf(message, size, "--scale takes a whole number from 1 to %d or auto, not %s", kScaleMax,
                      quote(text).c_str());
        return WinOptResult::bad;
      }
      if (option == &kPlatform && !read_platform(text, &options->platform)) {
        std::snprintf(message, size, "--platform takes x11 or wayland, not %s", quote(text).c_str());
        return WinOptResult::bad;
      }
      // Marks the argument as read; the test below then skips the unknown-argument report.
      arg = nullptr;
      break;
    }
    if (!arg) continue;
    // "-x" is named an unknown option and "foo" an unknown argument; both are quoted.
    std::snprintf(message, size, "unknown %s %s (see --help)", arg[0] == '-' ? "option" : "argument",
                  quote(arg).c_str());
    return WinOptResult::bad;
  }
  // A kept run plays with the seed it was kept with.
  if (options->replay && options->seed >= 0) {
    std::snprintf(message, size, "--replay plays its file's seed: leave out --seed");
    return WinOptResult::bad;
  }
  // A window of another program is drawn into at the size it has.
  if (winopt_screensaver(*options) && (options->scale != kScaleNone || options->fullscreen)) {
    std::snprintf(message, size, "%s draws into a window of another program at its size: leave out %s",
                  options->window_id ? "--window-id" : "--root", options->fullscreen ? "--fullscreen" : "--scale");
    return WinOptResult::bad;
  }
  // Screen savers are X programs: their windows are X windows.
  if (winopt_screensaver(*options) && options->platform == WinPlatform::wayland) {
    std::snprintf(message, size, "%s draws into an X window: leave out --platform wayland",
                  options->window_id ? "--window-id" : "--root");
    return WinOptResult::bad;
  }
  return WinOptResult::run;
}

WinOptResult winopt_screensaver_window(WinOptions* options, const char* environment, char* message, std::size_t size) {
  if (!options || !message || size == 0) return WinOptResult::bad;
  message[0] = '\0';
  // An explicit --window-id wins over the environment, the environment is ignored without --root,
  // and an empty or unset value leaves the root window as the target.
  if (!options->root || options->window_id || !environment || !*environment) return WinOptResult::run;
  // The same reader as --window-id, so the same rules hold: 0 and values above 0xffffffff are bad.
  if (!read_window_id(environment, &options->window_id)) {
    std::snprintf(message, size, "XSCREENSAVER_WINDOW holds %s, not a window id (decimal or 0x hex)",
                  quote(environment).c_str());
    return WinOptResult::bad;
  }
  return WinOptResult::run;
}

bool winopt_screensaver(const WinOptions& options) { return options.root || options.window_id != 0; }

WinOptResult winopt_choose(const WinOptions& options, const char* wayland_display, const char* wayland_socket,
                           const char* x_display, WinPlatform* chosen, char* message, std::size_t size) {
  if (!chosen || !message || size == 0) return WinOptResult::bad;
  message[0] = '\0';
  // A variable set to the empty string counts as unset, like a null one.
  const bool wayland_named = (wayland_display && *wayland_display) || (wayland_socket && *wayland_socket);
  const bool x_named = x_display && *x_display;
  if (winopt_screensaver(options)) {
    *chosen = WinPlatform::x11;
    // Only an automatic choice is checked. With --platform x11 forced, X11 is taken even when
    // DISPLAY is unset.
    if (options.platform != WinPlatform::x11 && wayland_named && !x_named) {
      std::snprintf(message, size, "%s draws into an X window, and this desktop has no X display (DISPLAY is not set)",
                    options.window_id ? "--window-id" : "--root");
      return WinOptResult::bad;
    }
    return WinOptResult::run;
  }
  // A forced platform is taken whatever the environment names. Otherwise a Wayland display or
  // socket decides on its own: WAYLAND_DISPLAY=wayland-0 with DISPLAY=:0 gives Wayland.
  if (options.platform != WinPlatform::automatic) {
    *chosen = options.platform;
  } else {
    *chosen = wayland_named ? WinPlatform::wayland : WinPlatform::x11;
  }
  return WinOptResult::run;
}

void winopt_print_version(std::FILE* out) { std::fprintf(out, "krom7316 %s\n", version_text()); }

void winopt_say(const WinOptions& options, const char* format, ...) {
  if (!options.verbose || !format) return;
  // Room for 511 characters and the terminator; vsnprintf cuts a longer line there, which is then
  // printed cut.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stderr, "krom7316: %s\n", line);
}

const char* winopt_usage() {
  // A string literal: the caller neither frees it nor may change it.
  return "usage: krom7316 [--platform x11|wayland] [--scale N|auto] [--fullscreen] [--keep FILE]\n"
         "                [--seed N | --replay FILE] [--verbose]\n"
         "       krom7316 --root | --window-id ID [--sound] [--keep FILE] [--seed N | --replay FILE]\n"
         "Plays the show in a window until ESC.\n"
         "  --platform P  x11 or wayland: the window platform (by default a native Wayland\n"
         "                window where WAYLAND_DISPLAY names a compositor that takes it, else X11)\n"
         "  --scale N     a window N times the 256 x 256 frame (1 to 8), resizable: the picture\n"
         "                is drawn at the largest whole multiple that fits, centred on black\n"
         "  --scale auto  the largest multiple that fits in half the screen's height\n"
         "  --fullscreen  start fullscreen (F11 switches at any time)\n"
         "  --keep FILE   keep the run in FILE as it plays: its seed, its sound block and each key\n"
         "                with the frame it came at (plain text, one line a key)\n"
         "  --seed N      play seed N's run (0 to 4294967295) instead of one seeded by the clock\n"
         "  --replay FILE play a kept run again: its seed, block and keys; ESC ends it, other keys\n"
         "                count once the kept ones are used up (--keep NEW as well: NEW holds\n"
         "                the kept keys, then yours)\n"
         "  --root        draw into the root window, or into the screen saver's window that\n"
         "                XSCREENSAVER_WINDOW names, as a screen saver's graphics: no keys, no\n"
         "                sound, SIGTERM ends it with status 0\n"
         "  --window-id ID\n"
         "                the same in the window ID (decimal or 0x hex) of another program\n"
         "  --sound       play the music with --root or --window-id too\n"
         "  --verbose     say on standard error how the window was set up (for a bug report)\n"
         "  --version     print the version and exit\n"
         "Without options the window is the fixed 256 x 256 frame.\n"
         "Keys: ESC quit, SPACE next scene, 5/6 25/50 fps, 8 frame rate, f fade, b blur,\n"
         "g glare, m mirror, u/i scroller speed, p pause, w white background, F11 fullscreen.\n"
         "Sound goes to /dev/dsp when it opens, else to the default ALSA device (the desktop's\n"
         "sound server).\n";
}
