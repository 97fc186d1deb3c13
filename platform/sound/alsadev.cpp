// ALSADEV: ALSA playback fed by a thread of its own (sndfeed.h) from the stream's ring.
#include "platform/sound/alsadev.h"

#include <alsa/asoundlib.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/sound/sndfeed.h"
#include "platform/sound/sndstream.h"

namespace {

constexpr int32_t kBlockBytes = 4096;    // the block answered to XSND: a frame at 25 or 50 fps

struct AlsaDev {
  SndDev base;   // first: the seam's header
  char* name;    // the ALSA device, kept for reopening it
  snd_pcm_t* pcm;
  SndFeed* feed;
  pthread_t feeder;
  bool feeding;
  // The feeder opens the device itself (below); the opener learns how that went, or gives up
  // waiting and leaves the record to the feeder.
  std::atomic<int> opening;   // kOpening, kOpened, kFailed or kAbandoned
  std::atomic<bool> quit;
  std::atomic<bool> done;     // the feeder has ended and let go of the device
  std::atomic<bool> failed;
};

constexpr int kOpening = 0, kOpened = 1, kFailed = 2, kAbandoned = 3;
// How long the start-up waits for the device to open (a sound server that does not answer).
constexpr double kOpenS = 2.0;

// ALSA reports to standard error by default; the show prints nothing about sound.
void quiet(const char*, int, const char*, int, const char*, ...) {}

// 16-bit mono at exactly 44100 (converted by ALSA where the device differs), periods of 10 ms
// and a buffer with room above the largest latency target; playback starts with the first
// period. Returns the buffer in frames, or a negative error; `period` the period.
long configure(snd_pcm_t* pcm, snd_pcm_uframes_t* period) {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  snd_pcm_sw_params_alloca(&sw);
  *period = SNDFEED_PERIOD;
  snd_pcm_uframes_t buffer = snd_pcm_uframes_t(int64_t(SNDFEED_BUFFER_US) * SNDSTREAM_RATE / 1000000);
  int dir = 0;
  const bool ok =
      snd_pcm_hw_params_any(pcm, hw) >= 0 && snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) >= 0 &&
      snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
      snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE) >= 0 &&
      snd_pcm_hw_params_set_channels(pcm, hw, 1) >= 0 && snd_pcm_hw_params_set_rate(pcm, hw, SNDSTREAM_RATE, 0) >= 0 &&
      snd_pcm_hw_params_set_period_size_near(pcm, hw, period, &dir) >= 0 &&
      snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) >= 0 && snd_pcm_hw_params(pcm, hw) >= 0 &&
      snd_pcm_hw_params_get_buffer_size(hw, &buffer) >= 0 && snd_pcm_hw_params_get_period_size(hw, period, &dir) >= 0 &&
      snd_pcm_sw_params_current(pcm, sw) >= 0 && snd_pcm_sw_params_set_start_threshold(pcm, sw, *period) >= 0 &&
      snd_pcm_sw_params_set_avail_min(pcm, sw, *period) >= 0 && snd_pcm_sw_params(pcm, sw) >= 0;
  if (!ok || *period < 1) return -EINVAL;
  return long(std::min<snd_pcm_uframes_t>(buffer, 1 << 20));
}

// Opens and configures the named device without waiting for a busy one; non-blocking
// throughout, so the feeder writes only what the device has room for.
long open_pcm(AlsaDev* d, snd_pcm_uframes_t* period) {
  if (snd_pcm_open(&d->pcm, d->name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    d->pcm = nullptr;
    return -ENODEV;
  }
  const long buffer = configure(d->pcm, period);
  if (buffer < 0) {
    snd_pcm_close(d->pcm);
    d->pcm = nullptr;
  }
  return buffer;
}

AlsaDev* of(void* dev) { return static_cast<AlsaDev*>(dev); }

long pcm_avail(void* dev) { return snd_pcm_avail(of(dev)->pcm); }

long pcm_write(void* dev, const int16_t* samples, int32_t count) {
  return snd_pcm_writei(of(dev)->pcm, samples, snd_pcm_uframes_t(count));
}

// ALSA's own recovery waits for a suspended device in a loop of one-second sleeps; here a
// device that is still suspended is tried again on a later turn.
int pcm_recover(void* dev, int err) {
  snd_pcm_t* pcm = of(dev)->pcm;
  if (err == -ESTRPIPE) {
    const int r = snd_pcm_resume(pcm);
    if (r == -EAGAIN) return 1;
    if (r == 0) return 0;
  }
  return snd_pcm_prepare(pcm) < 0 ? -1 : 0;
}

// Relative sleeps: clock-faking preloads used in tests translate absolute monotonic ones wrongly.
void pcm_sleep(void*, int32_t us) {
  timespec t = {us / 1000000, long(us % 1000000) * 1000};
  timespec rest;
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &t, &rest) == EINTR) t = rest;
}

double pcm_clock(void*) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

long pcm_reopen(void* dev) {
  AlsaDev* d = of(dev);
  if (d->pcm) {
    snd_pcm_close(d->pcm);
    d->pcm = nullptr;
  }
  snd_pcm_uframes_t period = 0;
  return open_pcm(d, &period);
}

constexpr SndPcmOps kPcmOps = {pcm_avail, pcm_write, pcm_recover, pcm_sleep, pcm_clock, pcm_reopen};

void alsa_release(AlsaDev* d) {
  if (d->pcm) snd_pcm_close(d->pcm);
  sndfeed_free(&d->feed);
  std::free(d->name);
  std::free(d);
}

// The feeder owns the device from its start to its end: whatever ALSA or a sound server does
// (even a frozen server that never answers a close), the frame loop never waits on it.
//
// It asks for a real-time priority where the system allows it (elsewhere it keeps the normal
// one), so that it does not wait behind other work and let the device run dry; it spends its
// time asleep between periods, so it cannot keep a processor to itself. Then it opens the
// device: the threads a sound library starts for the device (the client threads of PulseAudio
// and PipeWire) inherit that priority, and under load the sound no longer waits on them.
void* feed(void* arg) {
  AlsaDev* d = static_cast<AlsaDev*>(arg);
  sched_param priority = {};
  priority.sched_priority = 5;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);

  snd_pcm_uframes_t period = 0;
  const long buffer = open_pcm(d, &period);
  if (buffer >= 0) {
    const int32_t p = int32_t(std::min<snd_pcm_uframes_t>(period, SNDSTREAM_CAPACITY / 4));
    d->feed = sndfeed_new(&kPcmOps, d, int32_t(buffer), p);
  }
  int expected = kOpening;
  if (!d->opening.compare_exchange_strong(expected, d->feed ? kOpened : kFailed)) {
    alsa_release(d);   // the opener gave up waiting
    return nullptr;
  }
  if (!d->feed) return nullptr;

  bool ok = true;
  while (ok && !d->quit.load(std::memory_order_acquire)) ok = sndfeed_step(d->feed);
  if (ok) {
    sndfeed_finish(d->feed);   // the last period fades out and plays
  } else {
    d->failed.store(true);
  }
  if (d->pcm) {
    snd_pcm_drop(d->pcm);
    snd_pcm_close(d->pcm);
    d->pcm = nullptr;
  }
  d->done.store(true, std::memory_order_release);
  return nullptr;
}

long alsa_write(SndDev* dev, const int16_t* samples, int32_t count) {
  AlsaDev* d = reinterpret_cast<AlsaDev*>(dev);
  if (d->failed.load(std::memory_order_relaxed)) return -1;
  return sndstream_push(d->feed->stream, samples, count);
}

// How long the end may take: the queued sound plays out within the feeder's own bound (the
// device buffer and 0.1 s); past this the feeder is stuck in the device and is left behind.
constexpr double kFinishS = 0.6;

void alsa_free(AlsaDev* d) {
  if (d->feeding) {
    d->quit.store(true, std::memory_order_release);
    const double start = pcm_clock(nullptr);
    while (!d->done.load(std::memory_order_acquire) && pcm_clock(nullptr) - start < kFinishS) pcm_sleep(nullptr, 2000);
    if (!d->done.load(std::memory_order_acquire)) {
      // Stuck (a frozen sound server): the process is ending; the thread, the device and the
      // records it uses are left as they are rather than waited for.
      pthread_detach(d->feeder);
      return;
    }
    pthread_join(d->feeder, nullptr);
  }
  alsa_release(d);
}

void alsa_close(SndDev* dev) { alsa_free(reinterpret_cast<AlsaDev*>(dev)); }

constexpr SndDevOps kAlsaOps = {"alsa", alsa_write, alsa_close};

}  // namespace

SndDev* alsadev_open_named(const char* name, SndDevAnswer* answer) {
  if (!name || !answer) return nullptr;
  snd_lib_error_set_handler(quiet);
  AlsaDev* d = static_cast<AlsaDev*>(std::calloc(1, sizeof(AlsaDev)));
  if (!d) return nullptr;
  new (&d->opening) std::atomic<int>(kOpening);
  new (&d->quit) std::atomic<bool>(false);
  new (&d->done) std::atomic<bool>(false);
  new (&d->failed) std::atomic<bool>(false);
  d->base.ops = &kAlsaOps;
  d->name = strdup(name);
  if (!d->name || pthread_create(&d->feeder, nullptr, feed, d) != 0) {
    alsa_release(d);
    return nullptr;
  }
  const double start = pcm_clock(nullptr);
  while (d->opening.load(std::memory_order_acquire) == kOpening && pcm_clock(nullptr) - start < kOpenS) {
    pcm_sleep(nullptr, 1000);
  }
  int expected = kOpening;
  if (d->opening.compare_exchange_strong(expected, kAbandoned)) {
    // No answer: the show goes on silently; the feeder lets go of the record when it returns.
    pthread_detach(d->feeder);
    return nullptr;
  }
  if (expected == kFailed) {
    pthread_join(d->feeder, nullptr);
    alsa_release(d);
    return nullptr;
  }
  d->feeding = true;
  answer->rate = SNDSTREAM_RATE;
  answer->format = 16;
  answer->stereo = 0;
  answer->block_bytes = kBlockBytes;
  return &d->base;
}

SndDev* alsadev_open(const char*, SndDevAnswer* answer) { return alsadev_open_named("default", answer); }

void alsadev_fade(SndDev* dev) {
  if (!dev || dev->ops != &kAlsaOps) return;
  AlsaDev* d = reinterpret_cast<AlsaDev*>(dev);
  if (d->feed) sndstream_fade(d->feed->stream);
}
