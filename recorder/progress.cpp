// The progress line.
#include "recorder/progress.h"

#include <unistd.h>

namespace {

// Seconds are truncated to whole ones. For example, 3725.9 s gives "1:02:05" and 125 s gives
// "2:05"; below an hour the minutes are not padded.
void clock_text(char* out, std::size_t size, double s) {
  const long t = long(s);
  if (t >= 3600) {
    std::snprintf(out, size, "%ld:%02ld:%02ld", t / 3600, t / 60 % 60, t % 60);
  } else {
    std::snprintf(out, size, "%ld:%02ld", t / 60, t % 60);
  }
}

}  // namespace

void progress_start(Progress* p, bool wanted, double now_us) {
  p->on = wanted && isatty(STDERR_FILENO);
  p->start_us = now_us;
}

void progress_format(char* out, std::size_t size, long done, long total, double show_s, double wall_s) {
  char show[32], left[32];
  clock_text(show, sizeof show, show_s);
  const double speed = wall_s > 0 ? show_s / wall_s : 0;
  if (total > 0 && done > 0) {
    // Time left scales the wall time per finished present by the presents still to do. For
    // example, 100 of 400 done in 20 s gives 60 s, shown as "1:00".
    clock_text(left, sizeof left, wall_s * double(total - done) / double(done));
    std::snprintf(out, size, "frame %ld of %ld  show %s  %.1fx real time  %s left", done, total, show, speed, left);
  } else {
    std::snprintf(out, size, "frame %ld  show %s  %.1fx real time", done, show, speed);
  }
}

void progress_update(Progress* p, long done, long total, double show_s, double now_us, bool force) {
  // last_us starts far in the past, so the first update always draws; the 200000 µs gap allows at
  // most five lines a second.
  if (!p->on || (!force && now_us - p->last_us < 200000)) return;
  p->last_us = now_us;
  char line[160];
  progress_format(line, sizeof line, done, total, show_s, (now_us - p->start_us) / 1e6);
  // The carriage return goes back to the line's start, and \033[K erases whatever a longer earlier
  // line left to the right.
  std::fprintf(stderr, "\r%s\033[K", line);
  std::fflush(stderr);
  p->drawn = true;
}

void progress_end(Progress* p) {
  if (p->drawn) std::fputc('\n', stderr);
  p->drawn = false;
}
