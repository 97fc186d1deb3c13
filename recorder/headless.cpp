// The seam as the recorder implements it for the show: the window is a frame sink, the keyboard
// plays the key script, the sound device is a file sink of the chosen block, and the pacer's
// clock never sleeps: every frame fits its period. Every call hands over to the run (recorder.h).
#include <cstdlib>

#include "image/img.h"
#include "platform/fps.h"
#include "platform/platform.h"
#include "platform/snddev.h"
#include "platform/xdpy.h"
#include "platform/xkbd.h"
#include "recorder/recorder.h"

namespace {

XDpy the_display = {kRecorderFrameSize, kRecorderFrameSize, 24};
char key_text[9];
XKbd the_keyboard = {key_text, 0};

struct FileDev {
  SndDev base;
};

long file_write(SndDev*, const int16_t* samples, int32_t count) { return recorder_sound(samples, count); }
void file_close(SndDev* dev) { std::free(reinterpret_cast<FileDev*>(dev)); }

constexpr SndDevOps kFileOps = {"file", file_write, file_close};

}  // namespace

void platform_init(int argc, char** argv, const PlatformShow* show) { recorder_start(argc, argv, show); }
bool platform_should_stop() { return recorder_stopping(); }
int platform_finish(int status) { return recorder_finish(status); }
long platform_seed_time() { return recorder_seed_time(); }
double platform_clock_us() { return recorder_clock_us(); }
void platform_sleep_until_us(double) {}

void platform_frame_done(const Fps* fps) {
  if (!fps) return;
  recorder_frame_done(fps->work_us / 1000.0);
  // The time line gives every frame its period, however long the machine took for it: the pacer
  // is told the frame fitted, so that the rate display shows the rate the time line plays and the
  // pictures depend on the run alone, never on the machine's load. The pacer is the show's own
  // writable record; the seam hands it over read-only for the platforms that only watch it.
  const_cast<Fps*>(fps)->work_us = 0;
}

void platform_scene_begin(const char* name) { recorder_scene_begin(name); }

XDpy* xdpy_new() { return &the_display; }

void xdpy_resize(XDpy* dpy, int32_t width, int32_t height) {
  if (!dpy || width < 0 || height < 0) return;
  dpy->width = width;
  dpy->height = height;
}

void xdpy_present(XDpy* dpy, const Image* image, PresentKind kind) {
  if (!dpy || !img_valid(image)) return;
  recorder_present(image->pixels, image->width, image->height, kind);
}

void xdpy_wait_input(int32_t) {}

XKbd* xkbd_new() { return &the_keyboard; }

void xkbd_poll(XKbd* kbd) {
  if (!kbd) return;
  const char key = recorder_poll_key();
  if (!key) return;
  kbd->text[0] = key;
  kbd->text[1] = 0;
  kbd->keycode = 1;
}

// Missing or busy (another process holds it): no device. Refusing: it opens, then takes nothing.
SndDev* snddev_open(const char*, SndDevAnswer* answer) {
  const int32_t block = recorder_sound_block();
  if (!answer || block <= 0) return nullptr;
  FileDev* dev = static_cast<FileDev*>(std::calloc(1, sizeof(FileDev)));
  if (!dev) return nullptr;
  dev->base.ops = &kFileOps;
  // From 2^30 samples on the bytes do not fit: the answer wraps negative and XSND runs silently.
  answer->block_bytes = int32_t(int64_t(block) * 2);
  return &dev->base;
}
