// SNDDEV: the sound seam. XSND (audio/xsnd.*) is its only caller; every platform provides
// snddev_open and one backend record per way it can play. A backend takes finished blocks of
// signed 16-bit mono samples at 44100 per second (little-endian words) and never blocks the frame
// loop. Writing and closing go through the backend's own table, so XSND never knows which one it
// has; snddev.cpp holds those two calls and the helper that tries backends in order.
#pragma once
#include <cstdint>

struct SndDev;
struct SndDevOps {
  const char* name;                                                 // "oss", "alsa", ...
  long (*write)(SndDev* dev, const int16_t* samples, int32_t count);   // samples taken, or -1
  void (*close)(SndDev* dev);                                       // also frees dev
};
// Every backend's record begins with this header.
struct SndDev {
  const SndDevOps* ops;
};
// The set-up XSND asks for, and what the opened backend agreed to. It comes in holding the
// request: the sample rate (44100), the format (16, signed 16-bit little-endian), the channels
// (0, mono). A backend that asks its device (OSS) writes back the device's answers; one that
// always plays as asked (ALSA through its resampler, the page, the recorder's file) may leave
// them. Every backend sets its block, the most it takes in one write, in bytes.
struct SndDevAnswer {
  int32_t rate;
  int32_t format;
  int32_t stereo;
  int32_t block_bytes;
};
// One way of opening a backend; null (silently) when it cannot be had.
using SndDevOpen = SndDev* (*)(const char* path, SndDevAnswer* answer);

// The platform's sound output; `path` names the OSS device, which is tried first where the
// platform has one. Null, silently, when there is no output at all.
SndDev* snddev_open(const char* path, SndDevAnswer* answer);
// The first of `count` backends that opens, in order; null when none does.
SndDev* snddev_open_first(const SndDevOpen* backends, int count, const char* path, SndDevAnswer* answer);
// Hands `count` samples to the backend: returns how many it took (0 .. count), -1 on failure.
long snddev_write(SndDev* dev, const int16_t* samples, int32_t count);
// Closes the backend and nulls the caller's reference.
void snddev_close(SndDev** dev);
