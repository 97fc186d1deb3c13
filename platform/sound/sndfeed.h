// SNDFEED: the device side of the real-time stream. One loop keeps a playback device fed from a
// SndStream at the device's own clock, and sizes how much sound it keeps queued at the device.
//
// The device (on desktops the sound server) holds a soft target of sound, not its whole buffer:
// 60 ms to begin with (40 to 60 ms, a period at a time), so the sound follows the picture
// closely. When the device runs dry anyway while the sound plays (the machine or the server
// stalled for longer than that), the target doubles, up to 200 ms; running dry on silence is not
// heard and changes nothing. The target comes down again by 20 ms after a minute in which the
// sound held with room to spare: the least the device held while the sound played on (the
// deepest stall ridden out) was 30 ms or more. Raising restarts the sound (it was lost already);
// lowering is heard as nothing at all, because the stream's rate control plays the surplus away
// within half a percent of the speed. While the ring runs short for a moment (a late frame),
// the loop lets the device play on from what it holds instead of fading out at once; only
// blocks that stay away (the pause) fade the sound out. When the picture fades (between scenes,
// at the end: the platform says so through sndstream_fade) the sound fades with it, so that
// every pause between scenes fills the device up to its target again: what late frames and
// ridden-out stalls cost is queued again there.
//
// A device that fails (the sound server went away, the card was unplugged, writes keep failing)
// is closed, and opened afresh at once and then once a second for as long as the show runs; the
// sound comes back ramped in. Meanwhile the show goes on silently.
//
// The device is reached through SndPcmOps: ALSA in the program, a simulated device on a
// simulated clock in the tests.
#pragma once
#include <cstdint>

struct SndStream;

// Writes of 20 ms: each costs a wake-up here and in a sound server's client thread, and halving
// their number halves that cost (about 0.9 points of a core at 10 ms).
constexpr int32_t SNDFEED_PERIOD = 882;            // frames a write: 20 ms
constexpr int32_t SNDFEED_BUFFER_US = 300000;      // device buffer asked for: room above any target
constexpr int32_t SNDFEED_START_US = 60000;        // sound queued at the device at first (40 .. 60 ms)
constexpr int32_t SNDFEED_MAX_US = 200000;         // ... and at most
constexpr int32_t SNDFEED_STEP_US = 20000;         // one step down
constexpr double SNDFEED_HOLD_S = 60.0;            // seconds of calm before a step down
constexpr int32_t SNDFEED_SPARE_US = 30000;        // least fill in that time that allows the step
constexpr double SNDFEED_WAIT_S = 0.05;            // longest wait for a late block before fading out
constexpr int32_t SNDFEED_MAX_ERRORS = 50;         // device errors in a row before it counts as lost
constexpr double SNDFEED_RETRY_S = 1.0;            // a lost device is opened afresh this often
constexpr double SNDFEED_SLACK_S = 0.02;           // a turn this much later than the device's sound ran dry

// The latency policy alone, on any clock.
struct SndLatency {
  int32_t target_us;    // sound to keep queued at the device now
  int32_t highest_us;   // the largest target so far
  int32_t lowest_us;    // the least the device held while playing steadily, since `since_s`
  double since_s;       // start of the current stretch: the last underrun, change or look
};

void sndlatency_init(SndLatency* l, double now_s);
// The device ran dry at `now_s`: the target doubles, at most SNDFEED_MAX_US. True if it changed.
bool sndlatency_underrun(SndLatency* l, double now_s);
// What the device holds while the sound plays on steadily (not waiting for a late block).
void sndlatency_note(SndLatency* l, int32_t fill_us);
// Time passes: each SNDFEED_HOLD_S without an underrun the stretch is judged, and the target
// comes down one step (not below SNDFEED_START_US) when the device never held less than
// SNDFEED_SPARE_US in it. True if the target changed.
bool sndlatency_settle(SndLatency* l, double now_s);

// The device calls the loop makes. Errors are negative errno values: -EPIPE the device ran dry,
// -ESTRPIPE it is suspended, -EAGAIN it takes nothing just now. Not every device says when it
// ran dry (a sound server may notice only later, or never): the loop also counts it as run dry
// when it comes round later than the sound it had queued lasts.
struct SndPcmOps {
  long (*avail)(void* dev);                                        // frames of room, or an error
  long (*write)(void* dev, const int16_t* samples, int32_t count);   // frames taken, or an error
  // After -EPIPE or -ESTRPIPE: 0 when the device takes samples again, 1 when it is still
  // suspended (try later), negative when it cannot be recovered.
  int (*recover)(void* dev, int err);
  void (*sleep_us)(void* dev, int32_t us);
  double (*clock_s)(void* dev);                                    // monotonic seconds
  // Closes the device and opens it afresh with the same settings (the sound server restarted,
  // the card came back): its buffer in frames, or negative while it cannot be had. Null: a
  // device that fails is given up.
  long (*reopen)(void* dev);
};

struct SndFeed {
  const SndPcmOps* ops;
  void* dev;
  SndStream* stream;        // owned; the frame loop pushes its blocks into it
  int16_t* period_buffer;   // one period, staged for the write
  int32_t period;           // frames a write
  int32_t buffer;           // the device's whole buffer, frames
  SndLatency latency;
  double starving_since;    // when the ring ran short, or < 0
  double written_s;         // time of the last write, or < 0
  int32_t written_fill;     // frames the device held after it
  double underrun_s;        // time of the last underrun, or < 0
  bool refilling;           // after running dry: silence up to the target before the sound
  int32_t errors;           // device errors in a row
  int32_t underruns;        // times the device ran dry
  bool lost;                // failed: silent, reopened each SNDFEED_RETRY_S
  double retry_s;           // time of the next attempt to reopen
  int32_t reopens;          // attempts so far
  bool failed;              // given up for good (no way to reopen): the show goes on silently
};

// A loop for a device of `buffer` frames written `period` frames at a time (1 ..
// SNDSTREAM_CAPACITY / 4), with its own stream. Null on bad arguments or without memory.
SndFeed* sndfeed_new(const SndPcmOps* ops, void* dev, int32_t buffer, int32_t period);
void sndfeed_free(SndFeed** f);
// One turn: writes one period, or sleeps until the device has room or the ring has samples,
// or (the device lost) tries to reopen it; never sleeps longer than 0.1 s. False once the
// device has failed for good.
bool sndfeed_step(SndFeed* f);
// The end: the stream fades out, and the device plays what it holds, for at most as long as
// that lasts (plus 0.1 s), never longer.
void sndfeed_finish(SndFeed* f);
// Frames the device is filled to now: the latency target, within 2 periods .. the buffer.
int32_t sndfeed_limit(const SndFeed* f);
