// The window program's options: what each command line asks for, and the one line that names a
// bad argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop/winopt.h"
#include "platform/version.h"

namespace {

// One winopt_parse call's return value, the options it filled and its message.
struct Parsed {
  WinOptResult result;
  WinOptions options;
  std::string message;
};

// Puts "krom7316" in front as argv[0]. The char pointers point into args, which lives until the
// function returns. The message buffer holds 160 bytes.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "krom7316");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  Parsed p{};
  char message[160];
  p.result = winopt_parse(int(argv.size()), argv.data(), &p.options, message, sizeof message);
  // Copied as text; the run cases expect it to be empty.
  p.message = message;
  return p;
}

struct RunCase {
  std::vector<std::string> args;
  int32_t scale;
  bool fullscreen;
  bool verbose;
};

// Each row gives a command line and the scale, fullscreen and verbose values it must produce; an
// empty line gives kScaleNone and neither flag.
TEST(WinOpt, ReadsScaleAndFullscreen) {
  const RunCase cases[] = {
      {{}, kScaleNone, false, false},
      {{"--scale", "1"}, 1, false, false},
      {{"--scale", "8"}, 8, false, false},
      {{"--scale=3"}, 3, false, false},
      {{"--scale", "auto"}, kScaleAuto, false, false},
      {{"--fullscreen"}, kScaleNone, true, false},
      {{"--fullscreen", "--scale", "2"}, 2, true, false},
      {{"--scale", "2", "--scale", "4"}, 4, false, false},   // the last one counts
      {{"--verbose", "--fullscreen"}, kScaleNone, true, true},
  };
  for (const RunCase& c : cases) {
    const Parsed p = parse(c.args);
    // The argument list, printed, names the row in each failure.
    const std::string name = ::testing::PrintToString(c.args);
    EXPECT_EQ(p.result, WinOptResult::run) << name << ": " << p.message;
    EXPECT_EQ(p.options.scale, c.scale) << name;
    EXPECT_EQ(p.options.fullscreen, c.fullscreen) << name;
    EXPECT_EQ(p.options.verbose, c.verbose) << name;
    EXPECT_EQ(p.message, "") << name;
  }
}

struct BadCase {
  std::vector<std::string> args;
  const char* message;
};

// Each row must give the result bad and exactly its message. A value with a control character is
// shown escaped, not as the raw bytes.
TEST(WinOpt, NamesTheBadArgumentInOneLine) {
  const BadCase cases[] = {
      {{"--scale", "0"}, "--scale takes a whole number from 1 to 8 or auto, not \"0\""},
      {{"--scale", "9"}, "--scale takes a whole number from 1 to 8 or auto, not \"9\""},
      {{"--scale", "12"}, "--scale takes a whole number from 1 to 8 or auto, not \"12\""},
      {{"--scale", "-1"}, "--scale takes a whole number from 1 to 8 or auto, not \"-1\""},
      {{"--scale", "2x"}, "--scale takes a whole number from 1 to 8 or auto, not \"2x\""},
      {{"--scale="}, "empty value for --scale"},
      {{"--scale", ""}, "empty value for --scale"},
      {{"--scale"}, "--scale needs a value: a whole number from 1 to 8, or auto"},
      {{"--fullscreen", "--scale"}, "--scale needs a value: a whole number from 1 to 8, or auto"},
      {{"--full"}, "unknown option \"--full\" (see --help)"},
      {{"--\x1b[2J"}, "unknown option \"--\\x1b[2J\" (see --help)"},
      {{"--keep"}, "--keep needs a file to keep the run in"},
      {{"--replay"}, "--replay needs a run file"},
      {{"--seed"}, "--seed needs a value: a whole number from 0 to 4294967295"},
      {{"--seed", "4294967296"}, "--seed takes a whole number from 0 to 4294967295, not \"4294967296\""},
      {{"--seed=-3"}, "--seed takes a whole number from 0 to 4294967295, not \"-3\""},
      {{"--seed", ""}, "empty value for --seed"},
      {{"--keep", ""}, "empty value for --keep"},
      {{"--replay="}, "empty value for --replay"},
      {{"--window-id", ""}, "empty value for --window-id"},
      {{"--replay", "run.txt", "--seed", "7"}, "--replay plays its file's seed: leave out --seed"},
      {{"--keeper", "run.txt"}, "unknown option \"--keeper\" (see --help)"},
      {{"3"}, "unknown argument \"3\" (see --help)"},
      {{"--window-id"}, "--window-id needs a window id (decimal or 0x hex)"},
      {{"--window-id", "0"}, "--window-id takes a window id (decimal or 0x hex), not \"0\""},
      {{"--window-id", "0x"}, "--window-id takes a window id (decimal or 0x hex), not \"0x\""},
      {{"--window-id=12ab"}, "--window-id takes a window id (decimal or 0x hex), not \"12ab\""},
      {{"--window-id", "-5"}, "--window-id takes a window id (decimal or 0x hex), not \"-5\""},
      {{"--window-id", "0x100000000"}, "--window-id takes a window id (decimal or 0x hex), not \"0x100000000\""},
      {{"--window-id", "4294967296"}, "--window-id takes a window id (decimal or 0x hex), not \"4294967296\""},
      {{"--root", "--scale", "2"}, "--root draws into a window of another program at its size: leave out --scale"},
      {{"--fullscreen", "--window-id", "5"},
       "--window-id draws into a window of another program at its size: leave out --fullscreen"},
      {{"--platform"}, "--platform needs a value: x11 or wayland"},
      {{"--platform", "X11"}, "--platform takes x11 or wayland, not \"X11\""},
      {{"--platform="}, "empty value for --platform"},
      {{"--root", "--platform", "wayland"}, "--root draws into an X window: leave out --platform wayland"},
      {{"--platform=wayland", "--window-id", "7"}, "--window-id draws into an X window: leave out --platform wayland"},
  };
  for (const BadCase& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.result, WinOptResult::bad) << ::testing::PrintToString(c.args);
    EXPECT_EQ(p.message, c.message);
  }
}

// The run's options: a file to keep, a seed, a run to replay (with a file to keep the longer run).
// The files are named by the arguments themselves, which live as long as the process.
TEST(WinOpt, ReadsTheRunOptions) {
  // Without run options both files are null and seed is -1. Seed 0 is a real seed, as the next
  // line checks.
  const Parsed none = parse({});
  EXPECT_EQ(none.options.keep, nullptr);
  EXPECT_EQ(none.options.replay, nullptr);
  EXPECT_EQ(none.options.seed, -1);
  EXPECT_EQ(parse({"--seed", "0"}).options.seed, 0);
  // The test owns these arrays, so the pointer comparisons below prove that keep points at the
  // argument itself.
  char program[] = "krom7316", keep[] = "--keep", kept[] = "run.txt", seed[] = "--seed=4294967295",
       replay[] = "--replay=old.txt";
  char* first[] = {program, keep, kept, seed};
  WinOptions options;
  char message[160];
  // Takes --keep with a separate value and --seed with =, at 4294967295, the largest seed the
  // messages allow.
  ASSERT_EQ(winopt_parse(4, first, &options, message, sizeof message), WinOptResult::run) << message;
  EXPECT_EQ(options.keep, kept);
  EXPECT_EQ(options.seed, 4294967295LL);
  char* second[] = {program, replay, keep, kept};
  // The same options are parsed again. The seed going back from 4294967295 to -1 shows that no
  // earlier value carries over.
  ASSERT_EQ(winopt_parse(4, second, &options, message, sizeof message), WinOptResult::run) << message;
  // Compared by content, because the value sits after "--replay=" in its argument.
  EXPECT_STREQ(options.replay, "old.txt");
  EXPECT_EQ(options.keep, kept);
  EXPECT_EQ(options.seed, -1);
}

struct SaverCase {
  std::vector<std::string> args;
  const char* environment;   // XSCREENSAVER_WINDOW
  uint32_t window_id;        // the window drawn into; 0: the root, or a window of its own
  bool screensaver;
  bool sound;
};

// A screen saver's graphics: the window named on the command line comes first, then the screen
// saver's own (XSCREENSAVER_WINDOW, which only --root reads), then the root.
TEST(WinOpt, ReadsTheScreenSaversWindow) {
  // Rows cover the command line's window beating the environment (--root with "7" gives 5), an
  // unset or empty variable giving the root (0), and a variable ignored without --root.
  const SaverCase cases[] = {
      {{"--root"}, nullptr, 0, true, false},
      {{"--root"}, "", 0, true, false},
      {{"--root", "--sound"}, "0x400007", 0x400007, true, true},
      {{"--root"}, "4194311", 4194311, true, false},
      {{"--window-id", "0x200001"}, nullptr, 0x200001, true, false},
      {{"--window-id=0XABCDEF"}, nullptr, 0xabcdef, true, false},
      {{"--window-id", "4294967295"}, nullptr, 0xffffffffU, true, false},
      {{"--root", "--window-id", "5"}, "7", 5, true, false},
      {{}, "0x400007", 0, false, false},   // not run by a screen saver as one
      {{"--sound"}, nullptr, 0, false, true},
  };
  for (const SaverCase& c : cases) {
    // The environment is resolved only after a successful parse, through a separate call that may
    // overwrite window_id.
    Parsed p = parse(c.args);
    const std::string name = ::testing::PrintToString(c.args) + " " + (c.environment ? c.environment : "(unset)");
    ASSERT_EQ(p.result, WinOptResult::run) << name << ": " << p.message;
    char message[160];
    EXPECT_EQ(winopt_screensaver_window(&p.options, c.environment, message, sizeof message), WinOptResult::run)
        << name << ": " << message;
    EXPECT_EQ(p.options.window_id, c.window_id) << name;
    EXPECT_EQ(winopt_screensaver(p.options), c.screensaver) << name;
    EXPECT_EQ(p.options.sound, c.sound) << name;
  }
  // An environment value that is not a window id makes the result bad, with a message naming the
  // value.
  Parsed bad = parse({"--root"});
  char message[160];
  EXPECT_EQ(winopt_screensaver_window(&bad.options, "window", message, sizeof message), WinOptResult::bad);
  EXPECT_STREQ(message, "XSCREENSAVER_WINDOW holds \"window\", not a window id (decimal or 0x hex)");
}

TEST(WinOpt, HelpWinsOverWhatFollows) {
  // --help wins even over a later unknown option.
  EXPECT_EQ(parse({"--help", "--bogus"}).result, WinOptResult::help);
  EXPECT_EQ(parse({"-h"}).result, WinOptResult::help);
  EXPECT_NE(std::string(winopt_usage()).find("--scale N|auto"), std::string::npos);
  // --version asks for the version line in the usage's place.
  const Parsed version = parse({"--version", "--bogus"});
  EXPECT_EQ(version.result, WinOptResult::version);
  EXPECT_TRUE(version.options.version);
  char line[80] = {};
  // The stream is one byte shorter than the zeroed buffer, so the last byte stays NUL and the text
  // is terminated.
  std::FILE* out = fmemopen(line, sizeof line - 1, "w");
  ASSERT_NE(out, nullptr);
  winopt_print_version(out);
  std::fclose(out);
  EXPECT_EQ(std::string(line), std::string("krom7316 ") + version_text() + "\n");
  // Parsing --help again leaves the usage text as it was.
  parse({"--help"});
  EXPECT_NE(std::string(winopt_usage()).find("--scale N|auto"), std::string::npos);
}

TEST(WinOpt, ALongValueIsCutToTheMessageBuffer) {
  // A 500-character value cannot fit the 32-byte buffer, so the message must fill it exactly: 31
  // characters and the terminator.
  std::string long_value(500, '7');
  char message[32];
  std::vector<std::string> args = {"krom7316", "--scale", long_value};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  WinOptions options;
  EXPECT_EQ(winopt_parse(3, argv.data(), &options, message, sizeof message), WinOptResult::bad);
  EXPECT_EQ(std::string(message).size(), sizeof message - 1);
}

}  // namespace

// The window platform: what --platform forces, and what the environment offers without it. A
// screen saver's window is an X window, refused only where the desktop has no X display.
TEST(WinOpt, ChoosesTheWindowPlatform) {
  // Short names keep the table's rows readable.
  constexpr WinPlatform X = WinPlatform::x11, W = WinPlatform::wayland;
  struct ChooseCase {
    std::vector<std::string> args;
    // The environment's values are passed in as arguments rather than read from the process.
    const char* wayland_display;
    const char* wayland_socket;
    const char* x_display;
    WinPlatform chosen;
    const char* message;   // null: taken
  };
  const ChooseCase cases[] = {
      {{}, "wayland-0", nullptr, ":0", W, nullptr},
      {{}, nullptr, nullptr, ":0", X, nullptr},
      {{}, "", nullptr, ":0", X, nullptr},          // set but empty names nothing
      {{}, nullptr, "5", nullptr, W, nullptr},       // a socket handed over by the compositor
      {{}, nullptr, nullptr, nullptr, X, nullptr},   // nothing named: X11 says why it cannot open
      {{"--platform", "x11"}, "wayland-0", nullptr, ":0", X, nullptr},
      {{"--platform", "x11"}, "wayland-0", nullptr, nullptr, X, nullptr},
      {{"--platform", "wayland"}, nullptr, nullptr, ":0", W, nullptr},
      {{"--root"}, "wayland-0", nullptr, ":0", X, nullptr},
      {{"--root"}, nullptr, nullptr, nullptr, X, nullptr},
      {{"--root"}, "wayland-0", nullptr, nullptr, X,
       "--root draws into an X window, and this desktop has no X display (DISPLAY is not set)"},
      {{"--window-id", "9"}, "wayland-0", nullptr, "", X,
       "--window-id draws into an X window, and this desktop has no X display (DISPLAY is not set)"},
      {{"--root", "--platform", "x11"}, "wayland-0", nullptr, nullptr, X, nullptr},
  };
  for (const ChooseCase& c : cases) {
    const Parsed p = parse(c.args);
    const std::string name = ::testing::PrintToString(c.args) + " WAYLAND_DISPLAY=" +
                             (c.wayland_display ? c.wayland_display : "(unset)") +
                             " DISPLAY=" + (c.x_display ? c.x_display : "(unset)");
    ASSERT_EQ(p.result, WinOptResult::run) << name << ": " << p.message;
    // Starts from automatic, so the check sees what winopt_choose wrote; even refused rows expect
    // x11 here.
    WinPlatform chosen = WinPlatform::automatic;
    char message[160];
    const WinOptResult r =
        winopt_choose(p.options, c.wayland_display, c.wayland_socket, c.x_display, &chosen, message, sizeof message);
    EXPECT_EQ(r, c.message ? WinOptResult::bad : WinOptResult::run) << name;
    EXPECT_EQ(chosen, c.chosen) << name;
    // An empty message on success, and the exact sentence on refusal.
    EXPECT_EQ(std::string(message), c.message ? c.message : "") << name;
  }
}
