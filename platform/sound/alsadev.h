// ALSADEV: the system's default ALSA device as a sound backend, for when there is no OSS device.
// On PulseAudio and PipeWire desktops that device is the sound server, on bare ALSA the card. A
// feeder thread keeps the device fed at its own clock from a SndStream (rate control, ramps) and
// sizes the sound queued at the device to what the machine needs (sndfeed.h); the frame loop's
// writes only fill the stream, so they never wait on the device.
#pragma once
#include "platform/snddev.h"

// Opens ALSA's "default" playback device for signed 16-bit mono at 44100 per second; `path` is
// not used. Null, silently, when there is no such device.
SndDev* alsadev_open(const char* path, SndDevAnswer* answer);
// The same on a named ALSA device.
SndDev* alsadev_open_named(const char* name, SndDevAnswer* answer);
// The picture fades (between scenes, at the end): the blocks stop for a while, so the sound fades
// with it and starts afresh after it (sndstream_fade). Does nothing on a device of another
// backend or null.
void alsadev_fade(SndDev* dev);
