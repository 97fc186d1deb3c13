// SYSRAND against the Linux system library: the same seed gives the same draws. Where the
// system library is that one, it is compared with directly; everywhere (the browser's build
// too) with draws recorded from it.
#include "platform/web/sysrand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Draws recorded from the Linux system library: the first five after srandom(seed), and the
// millionth.
struct Recorded {
  uint32_t seed;
  int32_t first[5];
  int32_t millionth;
};
constexpr Recorded kRecorded[] = {
    {0u, {1804289383, 846930886, 1681692777, 1714636915, 1957747793}, 429357853},
    {1u, {1804289383, 846930886, 1681692777, 1714636915, 1957747793}, 429357853},
    {2147483648u, {1336741213, 1210407648, 1447044896, 337392383, 82502902}, 1026566857},
    {3735928559u, {352217057, 918588210, 499345174, 513054021, 248820349}, 1404821069},
    {20261210u, {1242327235, 929844461, 1498016254, 600019463, 481383876}, 1478958364},
};

TEST(Sysrand, MatchesRecordedDrawsOfTheSystemGenerator) {
  for (const Recorded& r : kRecorded) {
    SysRand g;
    sysrand_seed(&g, r.seed);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(sysrand_next(&g), r.first[k]) << "seed " << r.seed << ", draw " << k;
    int32_t draw = 0;
    for (int k = 5; k < 1000000; ++k) draw = sysrand_next(&g);
    EXPECT_EQ(draw, r.millionth) << "seed " << r.seed << ", draw 999999";
  }
}

// The process's own srandom/random and srand/rand: the system library's on Linux, the show's
// replacement in the browser's build.
TEST(Sysrand, TheProcessGeneratorGivesTheRecordedDraws) {
  for (const Recorded& r : kRecorded) {
    srandom(r.seed);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(random(), r.first[k]) << "srandom(" << r.seed << "), draw " << k;
    srand(r.seed);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(rand(), r.first[k]) << "srand(" << r.seed << "), draw " << k;
  }
}

TEST(Sysrand, NullRecordIsIgnored) {
  sysrand_seed(nullptr, 5);
  EXPECT_EQ(sysrand_next(nullptr), 0);
}

#ifdef __GLIBC__
// Seeds where the fill is special: 0 (taken as 1), 1, the fill's modulus and the values around
// it, words above 2^31 that enter the fill as negative numbers, and the show's own fixed seed.
constexpr uint32_t kSeeds[] = {0u,          1u,          2u,          127773u,    127774u,
                               16807u,      2147483646u, 2147483647u, 2147483648u, 2147483649u,
                               4294967295u, 273880913u,  1765000000u, 12345u,      0xDEADBEEFu};

// Draws until the first difference from the system's random(); -1 when all `count` agree.
int64_t first_difference(uint32_t seed, int64_t count, int32_t* ours, long* theirs) {
  SysRand g;
  sysrand_seed(&g, seed);
  srandom(seed);
  for (int64_t k = 0; k < count; ++k) {
    *ours = sysrand_next(&g);
    *theirs = random();
    if (*ours != *theirs) return k;
  }
  return -1;
}

TEST(Sysrand, MatchesTheSystemGeneratorForChosenSeeds) {
  for (uint32_t seed : kSeeds) {
    int32_t ours = 0;
    long theirs = 0;
    const int64_t at = first_difference(seed, 100000, &ours, &theirs);
    EXPECT_EQ(at, -1) << "seed " << seed << ": draw " << at << " is " << ours << ", the system's " << theirs;
  }
}

TEST(Sysrand, MatchesTheSystemGeneratorOverAMillionDraws) {
  int32_t ours = 0;
  long theirs = 0;
  const int64_t at = first_difference(1765432109u, 1000000, &ours, &theirs);
  EXPECT_EQ(at, -1) << "draw " << at << " is " << ours << ", the system's " << theirs;
}

TEST(Sysrand, MatchesTheSystemGeneratorForManySeeds) {
  // Seeds spread over the whole 32-bit range by a fixed odd step.
  uint32_t seed = 7;
  for (int k = 0; k < 2000; ++k, seed += 2654435761u) {
    int32_t ours = 0;
    long theirs = 0;
    const int64_t at = first_difference(seed, 200, &ours, &theirs);
    ASSERT_EQ(at, -1) << "seed " << seed << ": draw " << at << " is " << ours << ", the system's " << theirs;
  }
}

TEST(Sysrand, RandAndRandomShareOneSequence) {
  // The show seeds with srand and srandom and draws with both; they are one generator.
  SysRand g;
  sysrand_seed(&g, 99);
  srand(99);
  for (int k = 0; k < 1000; ++k) {
    const long theirs = (k % 2) ? random() : long(rand());
    ASSERT_EQ(sysrand_next(&g), theirs) << "draw " << k;
  }
}
#endif

}  // namespace
