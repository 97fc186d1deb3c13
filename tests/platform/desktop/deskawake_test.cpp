// Keeping the screen awake over D-Bus, against a private dbus-daemon (no services to start on
// demand) and the stand-in desktop services (krom-test-inhibitd): who is asked in which order,
// releases (also before the answer came, and at exit), a fresh inhibit per turn into fullscreen,
// a caller leaving the bus, and no bus at all.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/deskawake.h"

namespace {


// Shared by every test in the suite: the private bus's address as dbus-daemon printed it, or empty
// when the bus could not be started, which makes SetUp skip or fail each test.
std::string bus_address;
// The daemon's process id, read from its second output line; it stays 0 when that line was not
// read, and then TearDownTestSuite signals nothing.
pid_t bus_pid = 0;
// A folder made once per suite that holds every test's logs; it is removed with rm -rf after the
// last test.
std::string scratch;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Searches again one character after each match, so overlapping matches count: "aaa" holds "aa"
// twice. An empty text gives 0.
int count(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) n++;
  return n;
}

class DeskAwakeBus : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp fills in the XXXXXX in place; if it fails, scratch stays empty and no bus is
    // started.
    char folder[] = "/tmp/krom-deskawake-XXXXXX";
    if (!mkdtemp(folder)) return;
    scratch = folder;
    // A bus with no service folders (the file says why), as lib.bash starts it for the e2e tests.
    const std::string config = KROM_SOURCE_DIR "/tests/helpers/testbus.conf";
    // --fork detaches the daemon. --print-address=1 and --print-pid=1 write both values to the
    // pipe, address first, each on a line of its own.
    const std::string command = "dbus-daemon --config-file=" + config + " --fork --print-address=1 --print-pid=1";
    FILE* out = popen(command.c_str(), "r");
    if (!out) return;
    char address[512] = "", pid[32] = "";
    // Both lines must arrive before anything is stored. The address loses its newline; the pid
    // keeps its own, and atol stops at it.
    if (std::fgets(address, sizeof address, out) && std::fgets(pid, sizeof pid, out)) {
      address[std::strcspn(address, "\n")] = 0;
      bus_address = address;
      bus_pid = pid_t(std::atol(pid));
    }
    pclose(out);
  }
  static void TearDownTestSuite() {
    // The pid must be positive because kill with pid 0 would signal the test's whole process
    // group.
    if (bus_pid > 0) kill(bus_pid, SIGTERM);
    if (!scratch.empty()) std::system(("rm -rf " + scratch).c_str());
  }

  void SetUp() override {
    // Without a bus, a test is skipped on a developer's machine but fails when CI is "true", so a
    // missing dbus package cannot go unnoticed there.
    if (bus_address.empty()) {
      const char* ci = std::getenv("CI");
      if (ci && std::strcmp(ci, "true") == 0) FAIL() << "dbus-daemon cannot start a private bus (package dbus)";
      GTEST_SKIP() << "dbus-daemon cannot start a private bus (package dbus)";
    }
    // The third argument 1 overwrites any address the desktop session set, so the code under test
    // reaches only the private bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_address.c_str(), 1);
    // Named after the current test, so no two tests share a log in scratch.
    base = scratch + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
    log_path = base + ".log";
    // Set before any test creates its DeskAwake, which is handed &options.
    options.verbose = true;
  }

  void TearDown() override {
    deskawake_free(&awake);
    for (pid_t p : stand_ins) {
      kill(p, SIGTERM);
      waitpid(p, nullptr, 0);
    }
  }

  // Starts the stand-in owning `services` (its arguments) and waits until it owns them.
  void stand_in(const std::vector<std::string>& services) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(out[1], 1);
      std::vector<const char*> args = {KROM_TEST_INHIBITD, log_path.c_str()};
      for (const std::string& s : services) args.push_back(s.c_str());
      args.push_back(nullptr);
      execv(args[0], const_cast<char**>(args.data()));
      _exit(127);
    }
    // The parent closes its write end so that read returns 0 if the child dies before writing,
    // instead of blocking.
    close(out[1]);
    // Recorded before the checks below, so TearDown stops the child even if they fail.
    stand_ins.push_back(pid);
    char ready[16] = "";
    // At most 15 bytes are read into a zeroed buffer, so the text stays terminated; "ready\n" must
    // arrive in this single read.
    const ssize_t n = read(out[0], ready, sizeof ready - 1);
    close(out[0]);
    ASSERT_GT(n, 0) << "the stand-in did not start";
    ASSERT_STREQ(ready, "ready\n");
  }

  std::string log() const { return read_file(log_path); }

  // Follows `wanted` as the seam does, a frame every 5 ms, until `done` holds (5 s at most).
  bool follow_until(bool wanted, const std::function<bool()>& done) {
    // At most 1000 rounds of 5 ms, that is 5 s. deskawake_follow runs before each check, so done
    // sees what that frame did. The function returns false on timeout.
    for (int i = 0; i < 1000; i++) {
      deskawake_follow(awake, wanted);
      if (done()) return true;
      usleep(5000);
    }
    return false;
  }
  bool settle(bool wanted) {
    // Done once DeskAwake has no request waiting for an answer.
    return follow_until(wanted, [&] { return !deskawake_busy(awake); });
  }
  bool logged(bool wanted, const std::string& word, int times = 1) {
    // Done once word appears in the log at least `times` times.
    return follow_until(wanted, [&] { return count(log(), word) >= times; });
  }

  WinOptions options{};
  DeskAwake* awake = nullptr;
  std::string base;       // the test's files: base + ".log", ...
  std::string log_path;   // the stand-in's log
  std::vector<pid_t> stand_ins;
};

struct ChainCase {
  const char* name;
  std::vector<std::string> services;   // what the stand-in owns
  bool sandboxed;
  const char* held;                    // the service keeping the screen awake
  std::vector<std::string> inhibited;  // the stand-in's services asked, and answered
};

TEST_F(DeskAwakeBus, AsksInOrderAndReleases) {
  const ChainCase cases[] = {
      {"ScreenSaver present", {"screensaver"}, false, "org.freedesktop.ScreenSaver", {"screensaver"}},
      {"only the portal", {"portal"}, false, "org.freedesktop.portal.Desktop", {"portal"}},
      {"only GNOME's session manager", {"gnome"}, false, "org.gnome.SessionManager", {"gnome"}},
      {"PowerManagement beside ScreenSaver", {"screensaver", "power"}, false, "org.freedesktop.ScreenSaver",
       {"screensaver", "power"}},
      {"all of them: the first only", {"gnome", "portal", "screensaver"}, false, "org.freedesktop.ScreenSaver",
       {"screensaver"}},
      {"portal before GNOME", {"gnome", "portal"}, false, "org.freedesktop.portal.Desktop", {"portal"}},
      {"sandboxed: the portal first", {"screensaver", "portal"}, true, "org.freedesktop.portal.Desktop",
       {"portal"}},
      {"PowerManagement alone", {"power"}, false, nullptr, {"power"}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own log, numbered by its place in the table; the third case writes to
    // base + ".2.log". Later cases therefore never see earlier lines.
    log_path = base + "." + std::to_string(&c - cases) + ".log";
    stand_in(c.services);
    awake = deskawake_new(&options, c.sandboxed);
    ASSERT_NE(awake, nullptr);
    // Asks to keep the screen awake and waits until every answer is in.
    ASSERT_TRUE(settle(true));
    const std::string asked = log();
    if (c.held) EXPECT_STREQ(deskawake_held(awake), c.held);
    else EXPECT_EQ(deskawake_held(awake), nullptr);
    // For each of the four service names, the log must hold exactly one "inhibit <name> " line if
    // the case lists that name and none otherwise. The trailing space stops a longer word from
    // matching.
    for (const char* word : {"screensaver", "portal", "gnome", "power"}) {
      const bool wanted = std::find(c.inhibited.begin(), c.inhibited.end(), word) != c.inhibited.end();
      EXPECT_EQ(count(asked, std::string("inhibit ") + word + " "), wanted ? 1 : 0) << word << ": " << asked;
    }
    EXPECT_NE(asked.find("reason=Playing the show fullscreen"), std::string::npos) << asked;
    // The portal takes no program name; the others are told it.
    EXPECT_EQ(count(asked, "app="), count(asked, "app=krom7316 ") + count(asked, "app= ")) << asked;
    // The portal and GNOME are asked for the idle inhibit only.
    if (asked.find("inhibit portal") != std::string::npos || asked.find("inhibit gnome") != std::string::npos) {
      EXPECT_NE(asked.find("flags=8"), std::string::npos) << asked;
    }
    // Turning wanted off must give one release per service that was inhibited.
    ASSERT_TRUE(logged(false, "release ", int(c.inhibited.size()))) << log();
    EXPECT_EQ(deskawake_held(awake), nullptr);
    EXPECT_EQ(count(log(), "release-unknown"), 0) << log();
    deskawake_free(&awake);
    kill(stand_ins.back(), SIGTERM);
    waitpid(stand_ins.back(), nullptr, 0);
    stand_ins.pop_back();
  }
}

TEST_F(DeskAwakeBus, NobodyAnswersAndNothingHappens) {
  awake = deskawake_new(&options, false);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(settle(true));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(deskawake_held(awake), nullptr);
  EXPECT_NE(said.find("krom7316: keeping the screen awake: nobody on the session bus answered"), std::string::npos)
      << said;
  // The whole report is a single line.
  EXPECT_EQ(count(said, "\n"), 1) << said;
}

TEST_F(DeskAwakeBus, NoSessionBusAtAll) {
  // Points at a socket path inside scratch that nothing listens on.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + scratch + "/no-bus").c_str(), 1);
  awake = deskawake_new(&options, false);
  testing::internal::CaptureStderr();
  // Three turns on and off; the no-bus message must still appear only once.
  for (int i = 0; i < 3; i++) {
    deskawake_follow(awake, true);
    deskawake_follow(awake, false);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(deskawake_busy(awake));
  EXPECT_EQ(deskawake_held(awake), nullptr);
  // Said once, not once a turn.
  EXPECT_EQ(count(said, "keeping the screen awake: no session bus"), 1) << said;
  EXPECT_EQ(count(said, "\n"), 1) << said;
  deskawake_free(&awake);
}

TEST_F(DeskAwakeBus, PlainWindowNeverTouchesTheBus) {
  stand_in({"screensaver", "power"});
  awake = deskawake_new(&options, false);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 20; i++) deskawake_follow(awake, false);
  // Freed before stderr is collected, so anything printed while freeing would be caught.
  deskawake_free(&awake);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(log(), "");
}

// The window leaves fullscreen (or the show ends) before the desktop answered: the inhibit is
// given back when the answer comes.
TEST_F(DeskAwakeBus, ReleaseBeforeTheAnswerCame) {
  // Two rounds: the inhibit is given back once by turning wanted off and once by freeing the
  // DeskAwake.
  for (const bool at_exit : {false, true}) {
    SCOPED_TRACE(at_exit ? "at exit" : "leaving fullscreen");
    log_path = base + (at_exit ? ".exit.log" : ".leave.log");
    stand_in({"--slow", "300", "screensaver"});
    awake = deskawake_new(&options, false);
    ASSERT_TRUE(logged(true, "inhibit screensaver"));
    EXPECT_TRUE(deskawake_busy(awake));
    if (at_exit) {
      deskawake_free(&awake);
      // No DeskAwake is left to follow, so the test only polls the log, for at most 400 × 5 ms = 2
      // s.
      for (int i = 0; i < 400 && count(log(), "release screensaver") == 0; i++) usleep(5000);
      EXPECT_EQ(count(log(), "release screensaver"), 1) << log();
    } else {
      // Turning wanted off while the answer is pending must still end in one release, with nothing
      // held and nothing in flight.
      ASSERT_TRUE(logged(false, "release screensaver")) << log();
      EXPECT_EQ(deskawake_held(awake), nullptr);
      EXPECT_FALSE(deskawake_busy(awake));
    }
    EXPECT_EQ(count(log(), "release-unknown"), 0) << log();
    deskawake_free(&awake);
    kill(stand_ins.back(), SIGTERM);
    waitpid(stand_ins.back(), nullptr, 0);
    stand_ins.pop_back();
  }
}

// In, out, in and out again: each turn into fullscreen must ask afresh and be released.
TEST_F(DeskAwakeBus, FullscreenInOutInTakesAFreshInhibit) {
  stand_in({"screensaver"});
  awake = deskawake_new(&options, false);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(settle(true));
  ASSERT_TRUE(logged(false, "release screensaver", 1)) << log();
  ASSERT_TRUE(settle(true));
  EXPECT_STREQ(deskawake_held(awake), "org.freedesktop.ScreenSaver");
  ASSERT_TRUE(logged(false, "release screensaver", 2)) << log();
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string text = log();
  EXPECT_EQ(count(text, "inhibit screensaver"), 2) << text;
  // Two cookies, each given back.
  EXPECT_NE(text.find(" 1 app="), std::string::npos) << text;
  EXPECT_NE(text.find(" 2 app="), std::string::npos) << text;
  EXPECT_EQ(count(text, "release screensaver"), 2) << text;
  EXPECT_EQ(count(text, "release-unknown"), 0) << text;
  // Each turn prints its own pair of messages, so each appears twice.
  EXPECT_EQ(count(said, "krom7316: keeping the screen awake: org.freedesktop.ScreenSaver\n"), 2) << said;
  EXPECT_EQ(count(said, "krom7316: no longer keeping the screen awake\n"), 2) << said;
}

// A program that ends without releasing (killed) leaves the bus, and the desktop drops its
// inhibit: nothing stays held after the show.
TEST_F(DeskAwakeBus, CallerLeavingDropsIt) {
  stand_in({"screensaver", "power"});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DeskAwake* mine = deskawake_new(&options, false);
    // Follows wanted=true for at most 5 s, until something is held and no answer is pending.
    for (int i = 0; i < 1000 && (!deskawake_held(mine) || deskawake_busy(mine)); i++) {
      deskawake_follow(mine, true);
      usleep(5000);
    }
    // _exit runs no destructors or exit handlers, and the DeskAwake is never freed, so no release
    // is sent; the exit status reports whether something was held.
    _exit(deskawake_held(mine) ? 0 : 1);
  }
  int status = -1;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child held nothing: " << log();
  for (int i = 0; i < 1000 && count(log(), "dropped ") < 2; i++) usleep(5000);
  const std::string text = log();
  EXPECT_EQ(count(text, "dropped screensaver"), 1) << text;
  EXPECT_EQ(count(text, "dropped power"), 1) << text;
  // The inhibits must end only because the caller left, never through a release.
  EXPECT_EQ(count(text, "release "), 0) << text;
}

}  // namespace
