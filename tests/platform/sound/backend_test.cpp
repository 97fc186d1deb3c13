// Choosing the sound backend: the first that opens, in order; silence when none does.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/snddev.h"
#include "platform/sound/alsadev.h"
#include "platform/sound/ossdev.h"

namespace {

// Device struct with the SndDev as its first member, so a SndDev* handed out by a fake opener can
// be cast back to Named* when closed.
struct Named {
  SndDev base;
};
// Accepts every sample, so the write count checks which device was actually written to.
long named_write(SndDev*, const int16_t*, int32_t count) { return count; }
void named_close(SndDev* dev) { delete reinterpret_cast<Named*>(dev); }
constexpr SndDevOps kOssLike = {"oss", named_write, named_close};
// The two ops tables differ only in name, which the test reads to see which backend was chosen.
constexpr SndDevOps kAlsaLike = {"alsa", named_write, named_close};

// Set for each case; they decide whether each fake backend opens.
bool oss_present = false, alsa_present = false;
SndDev* fake_oss(const char*, SndDevAnswer* a) {
  if (!oss_present) return nullptr;
  // block_bytes is set only on success, so a backend that returns null leaves the answer
  // unchanged.
  a->block_bytes = 1764;
  return &(new Named{{&kOssLike}})->base;
}
SndDev* fake_alsa(const char*, SndDevAnswer* a) {
  if (!alsa_present) return nullptr;
  a->block_bytes = 4096;
  return &(new Named{{&kAlsaLike}})->base;
}

TEST(SndDevChoice, FirstBackendThatOpens) {
  // Tried in this order: with both present, oss must win.
  const SndDevOpen order[] = {fake_oss, fake_alsa};
  struct Case {
    bool oss, alsa;
    const char* chosen;   // null: silent
    int32_t block_bytes;
  };
  const Case cases[] = {
      {true, true, "oss", 1764}, {true, false, "oss", 1764}, {false, true, "alsa", 4096}, {false, false, nullptr, 0}};
  for (const Case& c : cases) {
    oss_present = c.oss;
    alsa_present = c.alsa;
    SndDevAnswer answer = {44100, 16, 0, 0};
    SndDev* dev = snddev_open_first(order, 2, "/dev/dsp", &answer);
    if (!c.chosen) {
      EXPECT_EQ(dev, nullptr);
      EXPECT_EQ(answer.block_bytes, 0) << "a failed backend changed the answer";
      continue;
    }
    ASSERT_NE(dev, nullptr);
    EXPECT_STREQ(dev->ops->name, c.chosen);
    EXPECT_EQ(answer.block_bytes, c.block_bytes);
    const int16_t block[3] = {1, 2, 3};
    EXPECT_EQ(snddev_write(dev, block, 3), 3);
    // Takes the pointer's address so it can null it, checked next.
    snddev_close(&dev);
    EXPECT_EQ(dev, nullptr);
  }
  // A null device gives -1 from write, and closing a null pointer or a null address must not
  // crash.
  EXPECT_EQ(snddev_write(nullptr, nullptr, 0), -1);
  SndDev* none = nullptr;
  snddev_close(&none);
  snddev_close(nullptr);
}

// The real backends on devices that are not there: null, and nothing printed.
TEST(SndDevChoice, MissingRealDevicesOpenNothingSilently) {
  // Output is captured so that failed opens can be checked to print nothing.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  SndDevAnswer answer = {44100, 16, 0, 0};
  EXPECT_EQ(ossdev_open("/nonexistent/dsp", &answer), nullptr);
  EXPECT_EQ(alsadev_open_named("krom7316_no_such_device", &answer), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(answer.block_bytes, 0);
}

}  // namespace
