// SNDFEED: the loop that feeds a playback device from the stream, and its latency policy.
#include "platform/sound/sndfeed.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/sound/sndstream.h"

namespace {

int32_t frames_of_us(int64_t us) { return int32_t(us * SNDSTREAM_RATE / 1000000); }
int32_t us_of_frames(int64_t frames) { return int32_t(frames * 1000000 / SNDSTREAM_RATE); }

void pause_for(SndFeed* f, int32_t us) { f->ops->sleep_us(f->dev, std::max(us, 500)); }

// The device ran dry (said so, or the loop came round too late). One stall is one underrun,
// however many ways it shows. The device cut the sound already; the stream starts afresh once
// the device holds the new target of silence and the ring its restart level.
void ran_dry(SndFeed* f, double now) {
  // Only a cut in the sound counts: running dry on silence (while the show sets up, between
  // scenes, paused) is not heard, and says little about the stalls to come.
  if (sndstream_playing(f->stream) && (f->underrun_s < 0 || now - f->underrun_s > 0.5)) {
    ++f->underruns;
    sndlatency_underrun(&f->latency, now);
  }
  f->underrun_s = now;
  f->written_s = -1;
  sndstream_halt(f->stream);
  f->refilling = true;
}

// The device is gone or keeps failing: the show goes on silently, and the device is opened
// afresh at once and then once a second (without a way to reopen it, the sound is given up).
bool lose(SndFeed* f, double now) {
  sndstream_halt(f->stream);
  f->written_s = -1;
  if (!f->ops->reopen) {
    f->failed = true;
    return false;
  }
  f->lost = true;
  f->retry_s = now;
  return true;
}

// A device error: running dry raises the latency and restarts the sound, a suspended device is
// woken, one that cannot be recovered or keeps failing is lost. A sound server that went away
// says first that the device ran dry, and only the recovery tells that it is gone: that is no
// stall a larger target would ride out, so the latency stays as it was for the server's return.
bool trouble(SndFeed* f, long err, double now) {
  f->starving_since = -1;
  if (err == -EPIPE || err == -ESTRPIPE) {
    const int r = f->ops->recover(f->dev, int(err));
    if (r < 0) return lose(f, now);
    if (err == -EPIPE) {
      ran_dry(f, now);
    } else {
      sndstream_halt(f->stream);
      f->refilling = true;
    }
    if (r > 0) pause_for(f, us_of_frames(f->period));
    return true;
  }
  if (err == -EAGAIN) {
    pause_for(f, us_of_frames(f->period) / 4);
    return true;
  }
  // Half a second of errors in a row (10 ms apart) and the device counts as lost.
  if (++f->errors > SNDFEED_MAX_ERRORS) return lose(f, now);
  pause_for(f, 10000);
  return true;
}

// While lost: one attempt to reopen the device each SNDFEED_RETRY_S, short sleeps between so
// that the end is never kept waiting.
bool retry(SndFeed* f, double now) {
  if (now >= f->retry_s) {
    f->retry_s = now + SNDFEED_RETRY_S;
    ++f->reopens;
    const long buffer = f->ops->reopen(f->dev);
    if (buffer >= 2 * f->period) {
      f->lost = false;
      f->buffer = int32_t(std::min<long>(buffer, 1 << 20));
      f->errors = 0;
      f->refilling = true;
      return true;
    }
  }
  pause_for(f, int32_t(std::min(0.1, f->retry_s - now) * 1e6));
  return true;
}

// Writes one staged period to a device holding `fill`; a device that takes less than it said it
// had room for loses the rest.
bool write_period(SndFeed* f, int32_t fill, double now) {
  int32_t done = 0;
  while (done < f->period) {
    const long n = f->ops->write(f->dev, f->period_buffer + done, f->period - done);
    if (n > 0) {
      done += int32_t(n);
      continue;
    }
    if (n == 0 || n == -EAGAIN) break;
    return trouble(f, n, now);
  }
  f->errors = 0;
  f->written_s = now;
  f->written_fill = fill + done;
  return true;
}

}  // namespace

void sndlatency_init(SndLatency* l, double now_s) {
  if (!l) return;
  l->target_us = SNDFEED_START_US;
  l->highest_us = SNDFEED_START_US;
  l->lowest_us = INT32_MAX;
  l->since_s = now_s;
}

bool sndlatency_underrun(SndLatency* l, double now_s) {
  if (!l) return false;
  l->since_s = now_s;
  l->lowest_us = INT32_MAX;
  const int32_t raised = std::min(l->target_us * 2, SNDFEED_MAX_US);
  if (raised == l->target_us) return false;
  l->target_us = raised;
  l->highest_us = std::max(l->highest_us, raised);
  return true;
}

void sndlatency_note(SndLatency* l, int32_t fill_us) {
  if (l) l->lowest_us = std::min(l->lowest_us, fill_us);
}

bool sndlatency_settle(SndLatency* l, double now_s) {
  if (!l || now_s - l->since_s < SNDFEED_HOLD_S) return false;
  const bool spare = l->lowest_us >= SNDFEED_SPARE_US;
  l->since_s = now_s;
  l->lowest_us = INT32_MAX;
  if (!spare || l->target_us <= SNDFEED_START_US) return false;
  l->target_us = std::max(SNDFEED_START_US, l->target_us - SNDFEED_STEP_US);
  return true;
}

SndFeed* sndfeed_new(const SndPcmOps* ops, void* dev, int32_t buffer, int32_t period) {
  if (!ops || period < 1 || period > SNDSTREAM_CAPACITY / 4 || buffer < 2 * period) return nullptr;
  SndFeed* f = static_cast<SndFeed*>(std::calloc(1, sizeof(SndFeed)));
  if (!f) return nullptr;
  f->ops = ops;
  f->dev = dev;
  f->period = period;
  f->buffer = buffer;
  f->starving_since = -1;
  f->written_s = -1;
  f->underrun_s = -1;
  f->stream = sndstream_new(period);
  f->period_buffer = static_cast<int16_t*>(std::calloc(size_t(period), sizeof(int16_t)));
  if (!f->stream || !f->period_buffer) {
    sndfeed_free(&f);
    return nullptr;
  }
  sndlatency_init(&f->latency, ops->clock_s(dev));
  return f;
}

void sndfeed_free(SndFeed** f) {
  if (!f || !*f) return;
  sndstream_free(&(*f)->stream);
  std::free((*f)->period_buffer);
  std::free(*f);
  *f = nullptr;
}

int32_t sndfeed_limit(const SndFeed* f) {
  if (!f) return 0;
  return std::clamp(frames_of_us(f->latency.target_us), 2 * f->period, f->buffer);
}

bool sndfeed_step(SndFeed* f) {
  if (!f || f->failed) return false;
  const double now = f->ops->clock_s(f->dev);
  if (f->lost) return retry(f, now);
  sndlatency_settle(&f->latency, now);
  const long room = f->ops->avail(f->dev);
  if (room < 0) return trouble(f, room, now);
  const int32_t fill = f->buffer - int32_t(std::min<long>(room, f->buffer));
  if (f->written_s >= 0 && now - f->written_s > double(f->written_fill) / SNDSTREAM_RATE + SNDFEED_SLACK_S) {
    ran_dry(f, now);
  }
  const int32_t limit = sndfeed_limit(f);
  if (fill + f->period > limit) {
    // Filled to the target: sleep until a period's room has played.
    f->refilling = false;
    pause_for(f, us_of_frames(fill + f->period - limit));
    return true;
  }
  if (f->refilling) {
    std::fill(f->period_buffer, f->period_buffer + f->period, int16_t(0));
    return write_period(f, fill, now);
  }
  // A block is late: while the device still holds more than it needs to fade out on, let it
  // play on and wait for the block, but not for long: blocks that stay away are a fade between
  // scenes, the pause or the end, and the sound then fades out while the device still has sound.
  if (sndstream_starving(f->stream)) {
    if (f->starving_since < 0) f->starving_since = now;
    if (fill > f->period && now - f->starving_since < SNDFEED_WAIT_S) {
      pause_for(f, us_of_frames(f->period) / 2);
      return true;
    }
  }
  // The stalls ridden out show in what the device still held when the loop came round again.
  if (f->starving_since < 0 && sndstream_playing(f->stream)) sndlatency_note(&f->latency, us_of_frames(fill));
  f->starving_since = -1;
  sndstream_pull(f->stream, f->period_buffer);
  return write_period(f, fill, now);
}

void sndfeed_finish(SndFeed* f) {
  if (!f || f->failed || f->lost) return;
  sndstream_stop(f->stream);
  const double start = f->ops->clock_s(f->dev);
  const double bound = double(f->buffer) / SNDSTREAM_RATE + 0.1;
  bool faded = false;
  while (f->ops->clock_s(f->dev) - start < bound) {
    const long room = f->ops->avail(f->dev);
    if (room < 0) return;   // ran dry: all played
    const int32_t fill = f->buffer - int32_t(std::min<long>(room, f->buffer));
    if (!faded && room >= f->period) {
      sndstream_pull(f->stream, f->period_buffer);
      if (f->ops->write(f->dev, f->period_buffer, f->period) < 0) return;
      faded = true;
      continue;
    }
    if (faded && fill <= 0) return;
    pause_for(f, std::min(us_of_frames(std::max(fill, f->period / 2)), 10000));
  }
}
