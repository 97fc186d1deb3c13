// The window program's options: what each command line asks for, and the one line that names a
// bad argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/x11/xopt.h"

namespace {

// Parsed keeps the parse result, the filled options and the message text together so that each
// case can check all three.
struct Parsed {
  XOptResult result;
  XOptions options;
  std::string message;
};

// parse puts a program name in front of the given words because xopt_parse takes a whole argv.
// Each argv entry points into a string in args, so args must outlive the call.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "krom7316");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  Parsed p{};
  char message[160];
  p.result = xopt_parse(int(argv.size()), argv.data(), &p.options, message, sizeof message);
  // Copying the buffer as a C string needs xopt_parse to end it with a terminator on every result.
  // ReadsScaleAndFullscreen expects an empty message on run, so this holds for success too.
  p.message = message;
  return p;
}

struct RunCase {
  std::vector<std::string> args;
  int32_t scale;
  bool fullscreen;
};

// The cases cover kScaleNone when --scale is absent, the separate and "=" forms, auto, and a later
// --scale replacing an earlier one.
TEST(XOpt, ReadsScaleAndFullscreen) {
  const RunCase cases[] = {
      {{}, kScaleNone, false},
      {{"--scale", "1"}, 1, false},
      {{"--scale", "8"}, 8, false},
      {{"--scale=3"}, 3, false},
      {{"--scale", "auto"}, kScaleAuto, false},
      {{"--fullscreen"}, kScaleNone, true},
      {{"--fullscreen", "--scale", "2"}, 2, true},
      {{"--scale", "2", "--scale", "4"}, 4, false},   // the last one counts
  };
  for (const RunCase& c : cases) {
    const Parsed p = parse(c.args);
    // The cases run in one loop, so every failure prints the words it came from.
    const std::string name = ::testing::PrintToString(c.args);
    EXPECT_EQ(p.result, XOptResult::run) << name << ": " << p.message;
    EXPECT_EQ(p.options.scale, c.scale) << name;
    EXPECT_EQ(p.options.fullscreen, c.fullscreen) << name;
    EXPECT_EQ(p.message, "") << name;
  }
}

struct BadCase {
  std::vector<std::string> args;
  const char* message;
};

// A bad value is quoted as given, down to an empty one after "=". A --scale at the end of argv is
// missing its value even after other flags. A bare number is refused as an unknown argument.
TEST(XOpt, NamesTheBadArgumentInOneLine) {
  const BadCase cases[] = {
      {{"--scale", "0"}, "--scale takes a whole number from 1 to 8 or auto, not \"0\""},
      {{"--scale", "9"}, "--scale takes a whole number from 1 to 8 or auto, not \"9\""},
      {{"--scale", "12"}, "--scale takes a whole number from 1 to 8 or auto, not \"12\""},
      {{"--scale", "-1"}, "--scale takes a whole number from 1 to 8 or auto, not \"-1\""},
      {{"--scale", "2x"}, "--scale takes a whole number from 1 to 8 or auto, not \"2x\""},
      {{"--scale="}, "--scale takes a whole number from 1 to 8 or auto, not \"\""},
      {{"--scale"}, "--scale needs a value: a whole number from 1 to 8, or auto"},
      {{"--fullscreen", "--scale"}, "--scale needs a value: a whole number from 1 to 8, or auto"},
      {{"--full"}, "unknown argument \"--full\" (see --help)"},
      {{"3"}, "unknown argument \"3\" (see --help)"},
  };
  for (const BadCase& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.result, XOptResult::bad) << ::testing::PrintToString(c.args);
    EXPECT_EQ(p.message, c.message);
  }
}

TEST(XOpt, HelpWinsOverWhatFollows) {
  // --help ends parsing with help before the unknown --bogus can make the result bad.
  EXPECT_EQ(parse({"--help", "--bogus"}).result, XOptResult::help);
  EXPECT_EQ(parse({"-h"}).result, XOptResult::help);
  EXPECT_NE(std::string(xopt_usage()).find("--scale N|auto"), std::string::npos);
}

// This builds argv by hand because the parse helper always passes a 160-byte buffer. The 500-digit
// value is still refused, and the message fills all 31 characters in front of the terminator.
TEST(XOpt, ALongValueIsCutToTheMessageBuffer) {
  std::string long_value(500, '7');
  char message[32];
  std::vector<std::string> args = {"krom7316", "--scale", long_value};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  XOptions options;
  EXPECT_EQ(xopt_parse(3, argv.data(), &options, message, sizeof message), XOptResult::bad);
  EXPECT_EQ(std::string(message).size(), sizeof message - 1);
}

}  // namespace
