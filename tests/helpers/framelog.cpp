// Preloaded into the demo by the sound-server test: writes one line per frame-pacing sleep of
// the main thread ("S <monotonic seconds> <microseconds> <microseconds>", the figures the
// machine's share of the main thread's time since the sleep before and the most of it of any of
// the demo's threads: see held_us) and one per image put to the window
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
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
void note(char kind, long value = -1, long second = -1) {
  static const int fd = [] {
    const char* path = std::getenv("KROM_FRAMELOG");
    return path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  static std::mutex lock;
  if (fd < 0) return;
  const std::lock_guard<std::mutex> hold(lock);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[80];
  int n = std::snprintf(line, sizeof line, "%c %ld.%09ld", kind, long(now.tv_sec), now.tv_nsec);
  if (value >= 0) n += std::snprintf(line + n, sizeof line - size_t(n), " %ld", value);
  if (second >= 0) n += std::snprintf(line + n, sizeof line - size_t(n), " %ld", second);
  n += std::snprintf(line + n, sizeof line - size_t(n), "\n");
  [[maybe_unused]] const ssize_t written = write(fd, line, size_t(n));
}

// The most clock ticks the host took away from any one core of this machine since the last call
// (steal, /proc/stat): the core of a thread of ours, or the X server's that one waited on.
long long stolen_us() {
  constexpr int most_cpus = 256;
  static const int stat = open("/proc/stat", O_RDONLY | O_CLOEXEC);
  static const long tick_us = 1000000 / std::max(1L, sysconf(_SC_CLK_TCK));
  static long long last_steal[most_cpus] = {};
  static bool first = true;
  char text[16384];
  const ssize_t n = pread(stat, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  text[n] = 0;
  // Lines "cpuN user nice system idle iowait irq softirq steal ...".
  long long stolen = 0;
  for (const char* line = text; line; line = std::strchr(line, '\n'), line = line ? line + 1 : nullptr) {
    int cpu = 0;
    long long v[8];
    if (std::sscanf(line, "cpu%d %lld %lld %lld %lld %lld %lld %lld %lld", &cpu, &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5], &v[6], &v[7]) != 9 || cpu < 0 || cpu >= most_cpus)
      continue;
    stolen = std::max(stolen, v[7] - last_steal[cpu]);
    last_steal[cpu] = v[7];
  }
  const long long result = first ? 0 : stolen * tick_us;
  first = false;
  return result;
}

// A thread's run delay so far, in nanoseconds (the second figure of its schedstat), or -1.
long long run_delay_ns(int fd) {
  char text[128];
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return -1;
  text[n] = 0;
  long long run = 0, delay = 0;
  return std::sscanf(text, "%lld %lld", &run, &delay) == 2 ? delay : -1;
}

// How long the machine held the demo up since the last call, in microseconds: the main thread
// (`main`) and the most of any one of its threads (`any`: the sound thread, the sound library's
// client thread, the main thread). A thread is held by the time it waited, ready to run, for a
// core (its run delay, /proc/self/task/TID/schedstat, counted when it gets the core) and by the
// most time the host took any one core away (steal). A frame that came late mostly by these was
// held up by the machine, not by the program's own work or waits; so was a device that ran dry
// while the machine held the thread that feeds it.
struct Held {
  long main = 0, any = 0;
};

Held held_us() {
  constexpr int most_threads = 64;
  struct Task {
    int tid;
    long long delay;
  };
  static Task last[most_threads];
  static int last_count = -1;   // -1 before the first call
  static const int own = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  const long long stolen = stolen_us();
  const int self = int(syscall(SYS_gettid));
  Task now[most_threads];
  int count = 0;
  long long main_delay = 0, any_delay = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) {
      const int tid = std::atoi(entry->d_name);
      if (tid <= 0 || count == most_threads) continue;
      long long delay;
      if (tid == self) {
        delay = run_delay_ns(own);
      } else {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", tid);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;   // ended meanwhile
        delay = run_delay_ns(fd);
        close(fd);
      }
      if (delay < 0) continue;
      // A thread started since the last call waited all of its run delay since then.
      long long before = 0;
      for (int i = 0; i < last_count; ++i) {
        if (last[i].tid == tid) before = last[i].delay;
      }
      const long long waited = std::max(0LL, delay - before) / 1000;
      if (tid == self) main_delay = waited;
      any_delay = std::max(any_delay, waited);
      now[count++] = {tid, delay};
    }
    closedir(tasks);
  }
  const bool first = last_count < 0;
  std::copy(now, now + count, last);
  last_count = count;
  if (first) return {};
  return {long(main_delay + stolen), long(any_delay + stolen)};
}

// ALSA's own plug-ins configure their slave devices through the same call; only the outermost
// call of a thread is the program's.
thread_local int hw_params_depth = 0;

}  // namespace

extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec* request, timespec* remain) {
  static NanosleepFn next = reinterpret_cast<NanosleepFn>(dlsym(RTLD_NEXT, "clock_nanosleep"));
  if (clock == CLOCK_MONOTONIC && main_thread()) {
    const Held held = held_us();
    note('S', held.main, held.any);
  }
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
