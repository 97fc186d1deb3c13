// The feeder loop and its latency policy on a simulated device and clock: the frame loop's
// blocks, the device's playback and the machine's stalls all happen on one time line of samples,
// so every run is exact and repeatable.
#include "platform/sound/sndfeed.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sound/sndstream.h"

namespace {

TEST(SndLatency, RaisedByUnderrunsLoweredByCalm) {
  enum Kind { kTime, kUnderrun, kFill };
  struct Step {
    double t;
    Kind kind;
    int32_t fill_us;   // kFill: what the device held
    int32_t expect_us;
  };
  // Each underrun doubles the target up to the bound. Each minute after the last underrun or
  // look, the target comes down a step if the device never held less than the spare; a minute
  // in which a stall was ridden out with less keeps it. It never goes below the start.
  const Step steps[] = {
      {0, kTime, 0, SNDFEED_START_US},        {59, kTime, 0, SNDFEED_START_US},
      {70, kTime, 0, SNDFEED_START_US},       {71, kUnderrun, 0, 120000},
      {72, kUnderrun, 0, SNDFEED_MAX_US},             {73, kUnderrun, 0, SNDFEED_MAX_US},
      {74, kUnderrun, 0, SNDFEED_MAX_US},     {100, kFill, 150000, SNDFEED_MAX_US},
      {133, kTime, 0, SNDFEED_MAX_US},        {134, kTime, 0, 180000},
      {150, kFill, SNDFEED_SPARE_US - 1, 180000},  // a deep stall ridden out
      {194, kTime, 0, 180000},                {200, kFill, SNDFEED_SPARE_US, 180000},
      {254, kTime, 0, 160000},                {260, kUnderrun, 0, SNDFEED_MAX_US},
      {320, kTime, 0, 180000},                {380, kTime, 0, 160000},
      {440, kTime, 0, 140000},                {500, kTime, 0, 120000},
      {560, kTime, 0, 100000},                {620, kTime, 0, 80000},
      {680, kTime, 0, 60000},                 {740, kTime, 0, SNDFEED_START_US},   // not 40 ms
      {2000, kTime, 0, SNDFEED_START_US},
  };
  SndLatency l;
  sndlatency_init(&l, 0);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.t);
    if (s.kind == kUnderrun) sndlatency_underrun(&l, s.t);
    if (s.kind == kFill) sndlatency_note(&l, s.fill_us);
    if (s.kind == kTime) sndlatency_settle(&l, s.t);
    EXPECT_EQ(l.target_us, s.expect_us);
  }
  EXPECT_EQ(l.highest_us, SNDFEED_MAX_US);
}

// A device that plays one sample per tick of the shared clock, with the frame loop beside it:
// every `block` ticks the loop pushes a block of a tone into the stream, unless it is stalled or
// told to stop. The feeder runs whenever the device sleeps it.
struct Sim {
  static constexpr int32_t kBuffer = 13230;   // 300 ms, as the device gives it

  int64_t now = 0;                 // ticks (samples of time)
  std::deque<int16_t> queued;      // written, not yet played
  std::vector<int16_t> heard;      // one sample a tick
  bool running = false;            // started by the first write after a prepare
  bool dry = false;                // ran dry: -EPIPE until recovered
  bool reports = true;             // says so; a sound server may not, and simply plays on
  bool empty = false;              // had nothing to play at the last tick
  // Faults, for the recovery: the device gone (a sound server that went away; it cannot be
  // recovered or reopened until `fault` is cleared), writes that fail, a suspended device.
  enum Fault { kNone, kGone, kWriteFails, kSuspended } fault = kNone;
  int32_t opens = 0;               // reopens asked for
  int32_t resumes = 0;             // recoveries from suspension asked for
  int32_t block = 882;
  int64_t next_block = 0;
  int64_t made = 0;
  bool supplying = true;
  int32_t underruns_seen = 0;
  SndFeed* f = nullptr;

  int16_t tone(int64_t i) const {
    return int16_t(std::lround(16000 * std::sin(2 * M_PI * 441.0 * double(i) / SNDSTREAM_RATE)));
  }

  // One tick: the frame loop's block if one is due, then the device plays a sample.
  void tick(bool frames) {
    if (now >= next_block) {
      if (frames && supplying) {
        std::vector<int16_t> b(static_cast<size_t>(block));
        for (auto& v : b) v = tone(made++);
        sndstream_push(f->stream, b.data(), block);
      }
      next_block += block;   // a frame missed in a stall is not made up
    }
    if (!running) {
      heard.push_back(0);   // stopped: silence, and time goes on
    } else {
      if (queued.empty()) {
        if (!empty) ++underruns_seen;
        empty = true;
        dry = reports;
        heard.push_back(0);
      } else {
        empty = false;
        heard.push_back(queued.front());
        queued.pop_front();
      }
    }
    ++now;
  }
  void advance(int64_t ticks, bool frames = true) {
    for (int64_t i = 0; i < ticks; ++i) tick(frames);
  }
  // The whole machine stands still: neither the frame loop nor the feeder runs, while the
  // device (a sound server catching up) plays on.
  void stall(double seconds) { advance(int64_t(seconds * SNDSTREAM_RATE), false); }
  // Runs the feeder for `seconds` of time.
  void run(double seconds) {
    const int64_t end = now + int64_t(seconds * SNDSTREAM_RATE);
    while (now < end) ASSERT_TRUE(sndfeed_step(f));
  }

  static Sim* of(void* dev) { return static_cast<Sim*>(dev); }
  static long avail(void* dev) {
    Sim* s = of(dev);
    if (s->fault == kGone) return -EPIPE;
    if (s->fault == kSuspended) return -ESTRPIPE;
    if (s->dry) return -EPIPE;
    return kBuffer - long(s->queued.size());
  }
  static long write(void* dev, const int16_t* samples, int32_t count) {
    Sim* s = of(dev);
    if (s->fault == kWriteFails) return -EIO;
    if (s->dry) return -EPIPE;
    const int32_t n = std::min<int32_t>(count, kBuffer - int32_t(s->queued.size()));
    if (n <= 0) return -EAGAIN;
    s->queued.insert(s->queued.end(), samples, samples + n);
    s->running = true;
    return n;
  }
  static int recover(void* dev, int err) {
    Sim* s = of(dev);
    if (s->fault == kGone) return -EIO;
    if (err == -ESTRPIPE) {
      ++s->resumes;
      if (s->fault == kSuspended) return 1;
    }
    s->dry = false;
    s->empty = false;
    s->running = false;
    s->queued.clear();
    return 0;
  }
  static void sleep_us(void* dev, int32_t us) { of(dev)->advance(std::max<int64_t>(1, int64_t(us) * SNDSTREAM_RATE / 1000000)); }
  static double clock_s(void* dev) { return double(of(dev)->now) / SNDSTREAM_RATE; }
  static long reopen(void* dev) {
    Sim* s = of(dev);
    ++s->opens;
    s->queued.clear();
    s->running = s->dry = s->empty = false;
    if (s->fault == kGone) return -ENODEV;
    s->fault = kNone;
    return kBuffer;
  }
};

constexpr SndPcmOps kSimOps = {Sim::avail, Sim::write, Sim::recover, Sim::sleep_us, Sim::clock_s, Sim::reopen};

class Feed : public ::testing::Test {
 protected:
  void SetUp() override {
    f = sndfeed_new(&kSimOps, &sim, Sim::kBuffer, SNDFEED_PERIOD);
    ASSERT_NE(f, nullptr);
    sim.f = f;
  }
  void TearDown() override { sndfeed_free(&f); }

  // Runs of exact zeros of 0.5 ms or more in what was heard from `from` on: (start, length).
  std::vector<std::pair<size_t, size_t>> gaps(size_t from) const {
    std::vector<std::pair<size_t, size_t>> out;
    const auto& h = sim.heard;
    size_t i = from;
    while (i < h.size()) {
      if (h[i] != 0) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < h.size() && h[j] == 0) ++j;
      if (j - i >= 22 && j < h.size()) out.push_back({i, j - i});
      i = j;
    }
    return out;
  }
  size_t music_start() const {
    return size_t(std::find_if(sim.heard.begin(), sim.heard.end(), [](int16_t v) { return v != 0; }) -
                  sim.heard.begin());
  }
  // Every silence entered and left through a ramp: the samples next to it are near zero.
  void expect_ramped(const std::pair<size_t, size_t>& g) const {
    EXPECT_LE(std::abs(sim.heard[g.first - 1]), 64) << "entered at " << g.first;
    EXPECT_LE(std::abs(sim.heard[g.first + g.second]), 64) << "left at " << g.first + g.second;
  }

  void stalls();
  // Two stalls of the whole machine, each longer than the device holds: the target at its bound.
  void raise_to_max() {
    sim.run(5);
    sim.stall(0.15);
    sim.run(3);
    sim.stall(0.15);
    sim.run(3);
    ASSERT_EQ(f->latency.target_us, SNDFEED_MAX_US);
  }

  Sim sim;
  SndFeed* f = nullptr;
};

TEST_F(Feed, SteadyFramesPlayAtTheStartLatencyWithoutAGap) {
  sim.run(60);
  EXPECT_EQ(sim.underruns_seen, 0);
  EXPECT_EQ(f->latency.target_us, SNDFEED_START_US);
  EXPECT_TRUE(gaps(music_start()).empty());
  // The device holds the start target, give or take a period.
  EXPECT_LE(int32_t(sim.queued.size()), sndfeed_limit(f));
  EXPECT_GE(int32_t(sim.queued.size()), sndfeed_limit(f) - 2 * SNDFEED_PERIOD);
}

TEST_F(Feed, StallsRaiseTheLatencyUntilTheyAreRiddenOut) {
  // A device that says when it ran dry, and one that plays on without a word, as a sound
  // server may: the loop then knows it from coming round later than its sound lasted.
  for (const bool reports : {true, false}) {
    SCOPED_TRACE(reports ? "device reports running dry" : "device says nothing");
    TearDown();
    sim = Sim();
    sim.reports = reports;
    SetUp();
    stalls();
  }
}

void Feed::stalls() {
  sim.run(10);
  // A stall longer than what the device holds: it runs dry, the target doubles, and the sound
  // comes back ramped in once the device holds the new target.
  const size_t before = sim.heard.size();
  sim.stall(0.15);
  sim.run(5);
  EXPECT_EQ(sim.underruns_seen, 1);
  EXPECT_EQ(f->underruns, 1);
  EXPECT_EQ(f->latency.target_us, 2 * SNDFEED_START_US);
  auto g = gaps(before);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_LE(std::abs(sim.heard[g[0].first + g[0].second]), 64);
  // The same stall again: still too long, so the target doubles again, to the bound.
  sim.stall(0.15);
  sim.run(5);
  EXPECT_EQ(f->latency.target_us, SNDFEED_MAX_US);
  // From now on stalls of that length pass unheard. Each costs the frames it held up (they are
  // not made up), which the rate control brings back within half a minute. The target comes
  // down while such a stall leaves more than the spare, and stays once it does not.
  const size_t settled = sim.heard.size();
  for (int i = 0; i < 5; ++i) {
    sim.stall(0.12);
    sim.run(30);
  }
  EXPECT_EQ(sim.underruns_seen, 2);
  EXPECT_TRUE(gaps(settled).empty()) << "a gap at " << gaps(settled)[0].first;
  EXPECT_EQ(f->latency.target_us, 160000);
  // Stalls beyond any target stop at the bound.
  for (int i = 0; i < 4; ++i) {
    sim.stall(0.5);
    sim.run(3);
  }
  EXPECT_EQ(f->latency.target_us, SNDFEED_MAX_US);
  EXPECT_LE(int32_t(sim.queued.size()), sndfeed_limit(f));
}

TEST_F(Feed, CalmLowersTheLatencyWithoutAGap) {
  raise_to_max();
  const size_t calm = sim.heard.size();
  // Quiet minutes: one step down a minute, to the start. The surplus is played away by the
  // stream's rate control, so lowering is never heard.
  const int steps = (SNDFEED_MAX_US - SNDFEED_START_US + SNDFEED_STEP_US - 1) / SNDFEED_STEP_US;
  sim.run(steps * SNDFEED_HOLD_S + 5);
  EXPECT_EQ(f->latency.target_us, SNDFEED_START_US);
  EXPECT_EQ(f->latency.highest_us, SNDFEED_MAX_US);
  EXPECT_TRUE(gaps(calm).empty()) << "a gap at " << gaps(calm)[0].first;
  EXPECT_LE(int32_t(sim.queued.size()), sndfeed_limit(f));
}

TEST_F(Feed, LateBlocksPlayOnFromTheDeviceButFadesOutRamped) {
  sim.run(5);
  sim.stall(0.15);
  sim.run(3);
  ASSERT_EQ(f->latency.target_us, 2 * SNDFEED_START_US);
  // The frame loop alone is held up for 60 ms now and then (its lost frames are not made up):
  // the device holds enough to play on while the ring is short, and the rate control brings
  // the lost time back before the next.
  const size_t late = sim.heard.size();
  for (int i = 0; i < 3; ++i) {
    sim.supplying = false;
    sim.run(0.06);
    sim.supplying = true;
    sim.run(30);
  }
  EXPECT_TRUE(gaps(late).empty()) << "a gap at " << gaps(late)[0].first;
  // Blocks stay away for 300 ms (a fade between scenes): the sound fades out and back in, and
  // the pause is no longer than the time without blocks and the refill.
  const size_t fade = sim.heard.size();
  sim.supplying = false;
  sim.run(0.3);
  sim.supplying = true;
  sim.run(3);
  const auto g = gaps(fade);
  ASSERT_EQ(g.size(), 1u);
  expect_ramped(g[0]);
  EXPECT_LT(double(g[0].second) / SNDSTREAM_RATE, 0.3 + 0.1);
  EXPECT_EQ(sim.underruns_seen, 1);
}

TEST_F(Feed, AFadeOfThePictureAlwaysPausesTheSoundAndRefillsTheDevice) {
  // Blocks stay away for 80 ms, which the ring and a wait on the device bridge. Told that the
  // picture fades, the sound fades with it, the pause lasts the fade and the ring's restart, and
  // afterwards the device and the ring hold their targets again; not told (blocks that are
  // merely late), it plays on without a pause and the sound queued stays short of them by the
  // blocks that did not come.
  int32_t queued_after[2] = {};
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told ? "told of the fade" : "not told");
    TearDown();
    sim = Sim();
    SetUp();
    raise_to_max();
    const size_t fade = sim.heard.size();
    sim.supplying = false;
    if (told) sndstream_fade(f->stream);
    sim.run(0.08);
    sim.supplying = true;
    sim.run(0.5);
    queued_after[told ? 0 : 1] = int32_t(sim.queued.size()) + sndstream_fill(f->stream);
    sim.run(2);
    const auto g = gaps(fade);
    if (told) {
      ASSERT_EQ(g.size(), 1u);
      expect_ramped(g[0]);
      EXPECT_LT(double(g[0].second) / SNDSTREAM_RATE, 0.08 + 0.1);
      EXPECT_LE(g[0].first - fade, size_t(sndfeed_limit(f) + SNDFEED_PERIOD));
    } else {
      EXPECT_TRUE(g.empty());
    }
  }
  EXPECT_LT(queued_after[1], queued_after[0] - SNDSTREAM_RATE * 4 / 100);
}

TEST_F(Feed, FinishFadesOutAndPlaysWhatIsQueuedWithinItsLength) {
  sim.run(5);
  const int64_t start = sim.now;
  sndfeed_finish(f);
  // It returns once the device has played what it held, within its length and a margin.
  EXPECT_TRUE(sim.queued.empty() || sim.dry);
  EXPECT_LE(sim.now - start, int64_t(Sim::kBuffer + SNDSTREAM_RATE / 10));
  const size_t last = sim.heard.size() - 1;
  size_t i = last;
  while (i > 0 && sim.heard[i] == 0) --i;
  EXPECT_LE(std::abs(sim.heard[i]), 64) << "the sound ends with a ramp";
}

TEST_F(Feed, LostDevicesAreReopenedAndTheSoundComesBackRamped) {
  struct Case {
    const char* name;
    Sim::Fault fault;
    double lasts_s;      // how long the fault lasts
    bool reopened;       // recovered by opening the device afresh (else in place)
  };
  // A sound server that goes away and comes back, writes that fail until the device is opened
  // again (cleared by the reopen), a device suspended for a while and resumed in place.
  const Case cases[] = {{"server gone for 2.5 s", Sim::kGone, 2.5, true},
                        {"writes fail", Sim::kWriteFails, 0, true},
                        {"suspended for 3 s", Sim::kSuspended, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    sim = Sim();
    SetUp();
    sim.run(5);
    const size_t lost = sim.heard.size();
    sim.fault = c.fault;
    sim.run(c.lasts_s);
    if (c.fault != Sim::kWriteFails) sim.fault = Sim::kNone;
    const size_t back = sim.heard.size();
    sim.run(4);
    EXPECT_FALSE(f->lost);
    EXPECT_EQ(sim.opens > 0, c.reopened);
    // A server that went away said first that the device ran dry: no stall of the machine, so
    // the latency it comes back to is the one it had.
    if (c.fault == Sim::kGone) {
      EXPECT_EQ(f->underruns, 0);
      EXPECT_EQ(f->latency.target_us, SNDFEED_START_US);
    }
    EXPECT_LE(sim.opens, int32_t(c.lasts_s / SNDFEED_RETRY_S) + 2);
    if (c.fault == Sim::kSuspended) {
      EXPECT_GT(sim.resumes, 0);
    }
    // Music again within a second of the device's return, entered through a ramp, and no
    // silence after that.
    const auto g = gaps(lost);
    ASSERT_FALSE(g.empty());
    const size_t again = g.back().first + g.back().second;
    EXPECT_LE(double(again - std::min(again, back)) / SNDSTREAM_RATE, 1.0);
    EXPECT_LE(std::abs(sim.heard[again]), 64);
    EXPECT_TRUE(gaps(again).empty());
  }
}

TEST_F(Feed, ADeviceThatNeverComesBackIsTriedOnceASecondWithoutSpinning) {
  sim.run(2);
  sim.fault = Sim::kGone;
  int turns = 0;
  const int64_t end = sim.now + 60 * SNDSTREAM_RATE;
  while (sim.now < end) {
    ASSERT_TRUE(sndfeed_step(f));
    ++turns;
  }
  EXPECT_TRUE(f->lost);
  EXPECT_GE(sim.opens, 59);
  EXPECT_LE(sim.opens, 61);
  // Asleep between attempts: about ten turns a second.
  EXPECT_LE(turns, 60 * 11 + 20);
  sndfeed_finish(f);   // nothing to play out: at once
  EXPECT_LT(sim.now - end, SNDSTREAM_RATE / 10);
}

// A device that takes nothing, answers errors and cannot be reopened: the loop gives up after
// a bounded number of turns; a suspended one is waited for without counting as errors.
struct Broken {
  int calls = 0;
  long error = -EIO;
  double t = 0;
  static long avail(void* d) { return ++static_cast<Broken*>(d)->calls, static_cast<Broken*>(d)->error; }
  static long write(void*, const int16_t*, int32_t) { return -EIO; }
  static int recover(void* d, int) { return static_cast<Broken*>(d)->error == -ESTRPIPE ? 1 : -1; }
  static void sleep_us(void* d, int32_t us) { static_cast<Broken*>(d)->t += us * 1e-6; }
  static double clock_s(void* d) { return static_cast<Broken*>(d)->t; }
};
constexpr SndPcmOps kBrokenOps = {Broken::avail, Broken::write, Broken::recover, Broken::sleep_us, Broken::clock_s, nullptr};

TEST(SndFeedErrors, FailingDeviceIsGivenUpSuspendedOneWaitedFor) {
  Broken failing;
  SndFeed* f = sndfeed_new(&kBrokenOps, &failing, 13230, 441);
  ASSERT_NE(f, nullptr);
  int turns = 0;
  while (sndfeed_step(f) && turns < 1000) ++turns;
  EXPECT_EQ(turns, SNDFEED_MAX_ERRORS);
  EXPECT_TRUE(f->failed);
  EXPECT_FALSE(sndfeed_step(f));
  sndfeed_finish(f);   // does nothing, at once
  sndfeed_free(&f);

  Broken suspended;
  suspended.error = -ESTRPIPE;
  f = sndfeed_new(&kBrokenOps, &suspended, 13230, 441);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(sndfeed_step(f));
  EXPECT_GE(suspended.t, 1000 * 0.009);   // a period's sleep a turn, no spinning
  sndfeed_free(&f);

  EXPECT_EQ(sndfeed_new(nullptr, nullptr, 13230, 441), nullptr);
  EXPECT_EQ(sndfeed_new(&kBrokenOps, &failing, 13230, 0), nullptr);
  EXPECT_EQ(sndfeed_new(&kBrokenOps, &failing, 441, 441), nullptr);
  EXPECT_FALSE(sndfeed_step(nullptr));
}

}  // namespace
