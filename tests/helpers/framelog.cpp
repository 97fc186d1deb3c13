// Preloaded into the demo by the sound-server test: writes one line per frame-pacing sleep of
// the main thread ("S <monotonic seconds>") and one per image put to the window
// ("P <monotonic seconds>") to the file named by KROM_FRAMELOG: through shared memory
// (XShmPutImage) or in the request (XPutImage); an enlarged picture is put at the frame's size
// and enlarged by the server, so every present is one put. A scene is a run of frames, each
// with its sleep; a scene change is a fade, hundreds of puts without a sleep between them.
// From the sound thread it also writes the device buffer each successful ALSA configuration set
// ("L <seconds> <frames>"), each underrun the device reported ("U <seconds>"), to a write or
// to a question for the room to write, and the most the device held each second ("D <seconds>
// <frames>"), so that a gap in what the server played can be laid beside what the program
// itself saw.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

using NanosleepFn = int (*)(clockid_t, int, const timespec*, timespec*);
using PutImageFn = int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned);
using ShmPutImageFn = Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool);
using HwParamsFn = int (*)(snd_pcm_t*, snd_pcm_hw_params_t*);
using WriteiFn = snd_pcm_sframes_t (*)(snd_pcm_t*, const void*, snd_pcm_uframes_t);
using AvailFn = snd_pcm_sframes_t (*)(snd_pcm_t*);

bool main_thread() { return getpid() == pid_t(syscall(SYS_gettid)); }

// Lines come from the main thread and the sound thread. The clock is read and the line written
// under one lock, so the file stays in time order and no line is torn; each line is one write
// to a descriptor without a buffer of its own, so nothing is lost when the demo is killed.
void note(char kind, long value = -1) {
  static const int fd = [] {
    const char* path = std::getenv("KROM_FRAMELOG");
    return path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  static std::mutex lock;
  if (fd < 0) return;
  const std::lock_guard<std::mutex> hold(lock);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[64];
  const int n = value < 0 ? std::snprintf(line, sizeof line, "%c %ld.%09ld\n", kind, long(now.tv_sec), now.tv_nsec)
                          : std::snprintf(line, sizeof line, "%c %ld.%09ld %ld\n", kind, long(now.tv_sec),
                                          now.tv_nsec, value);
  if (n <= 0) return;
  [[maybe_unused]] const ssize_t written = write(fd, line, size_t(n));
}

// ALSA's own plug-ins configure their slave devices through the same call; only the outermost
// call of a thread is the program's.
thread_local int hw_params_depth = 0;

}  // namespace

extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec* request, timespec* remain) {
  static NanosleepFn next = reinterpret_cast<NanosleepFn>(dlsym(RTLD_NEXT, "clock_nanosleep"));
  if (clock == CLOCK_MONOTONIC && main_thread()) note('S');
  return next(clock, flags, request, remain);
}

extern "C" int XPutImage(Display* d, Drawable w, GC gc, XImage* image, int sx, int sy, int dx, int dy, unsigned width,
                         unsigned height) {
  static PutImageFn next = reinterpret_cast<PutImageFn>(dlsym(RTLD_NEXT, "XPutImage"));
  note('P');
  return next(d, w, gc, image, sx, sy, dx, dy, width, height);
}

extern "C" Bool XShmPutImage(Display* d, Drawable w, GC gc, XImage* image, int sx, int sy, int dx, int dy,
                             unsigned width, unsigned height, Bool send_event) {
  static ShmPutImageFn next = reinterpret_cast<ShmPutImageFn>(dlsym(RTLD_NEXT, "XShmPutImage"));
  note('P');
  return next(d, w, gc, image, sx, sy, dx, dy, width, height, send_event);
}

extern "C" int snd_pcm_hw_params(snd_pcm_t* pcm, snd_pcm_hw_params_t* params) {
  static HwParamsFn next = reinterpret_cast<HwParamsFn>(dlsym(RTLD_NEXT, "snd_pcm_hw_params"));
  ++hw_params_depth;
  const int result = next(pcm, params);
  --hw_params_depth;
  snd_pcm_uframes_t frames = 0;
  if (result >= 0 && hw_params_depth == 0 && snd_pcm_hw_params_get_buffer_size(params, &frames) >= 0) {
    note('L', long(frames));
  }
  return result;
}

extern "C" snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t size) {
  static WriteiFn next = reinterpret_cast<WriteiFn>(dlsym(RTLD_NEXT, "snd_pcm_writei"));
  const snd_pcm_sframes_t result = next(pcm, buffer, size);
  if (result == -EPIPE) note('U');
  return result;
}

// A feeder that asks for the room before writing is told of an underrun here, not by the write.
// The sound the program keeps queued at the device changes without a new configuration: once a
// second, the most it held in that second ("D <seconds> <frames>"), from the room the device
// reported against its buffer.
extern "C" snd_pcm_sframes_t snd_pcm_avail(snd_pcm_t* pcm) {
  static AvailFn next = reinterpret_cast<AvailFn>(dlsym(RTLD_NEXT, "snd_pcm_avail"));
  static thread_local long most = -1;
  static thread_local time_t second = 0;
  const snd_pcm_sframes_t result = next(pcm);
  if (result == -EPIPE) note('U');
  snd_pcm_uframes_t buffer = 0, period = 0;
  if (result >= 0 && snd_pcm_get_params(pcm, &buffer, &period) >= 0 && snd_pcm_uframes_t(result) <= buffer) {
    most = std::max(most, long(buffer - snd_pcm_uframes_t(result)));
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec != second) {
      if (second != 0) note('D', most);
      second = now.tv_sec;
      most = -1;
    }
  }
  return result;
}
