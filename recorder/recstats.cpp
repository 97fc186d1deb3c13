// The recorder's statistics: each visit's row is printed when the next begins.
#include "recorder/recstats.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Ends the current visit and, with --bench, prints its row, writing the header first if no row has
// printed it yet; finding the median and p99 sorts the visit's kept times in place.
void end_visit(RecStats* s) {
  if (!s->visiting) return;
  s->visiting = false;
  if (!s->bench) return;
  if (!s->header_done) {
    std::fprintf(s->out, "scene\tframes\tmedian_ms\tp99_ms\tmax_ms\n");
    s->header_done = true;
  }
  const double median = recstats_percentile(s->work_ms, 0.5);
  const double p99 = recstats_percentile(s->work_ms, 0.99);
  std::fprintf(s->out, "%s\t%ld\t%.3f\t%.3f\t%.3f\n", s->visit.c_str(), s->frames, median, p99, s->max_ms);
  std::fflush(s->out);
}

}  // namespace

double recstats_percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Nearest rank, rounded: with 5 times and p = 0.99 the index is 0.99 * 4 + 0.5 = 4.46, so 4, the
  // largest; the min below keeps a p above 1 in range.
  const std::size_t i = std::size_t(p * double(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void recstats_scene_begin(RecStats* s, const char* name) {
  // The previous visit's row must print before its figures are reset below.
  end_visit(s);
  s->visiting = true;
  s->visit = name ? name : "?";
  s->work_ms.clear();
  s->frames = 0;
  s->max_ms = 0;
}

void recstats_frame(RecStats* s, double work_ms) {
  if (!s->visiting) return;
  ++s->frames;
  s->max_ms = std::max(s->max_ms, work_ms);
  // Past kRecStatsKept times the frame still counts towards frames and max_ms, but not towards the
  // percentiles.
  if (s->bench && s->work_ms.size() < kRecStatsKept) s->work_ms.push_back(work_ms);
}

void recstats_cycle_begin(RecStats* s) {
  if (s->rss) s->rss_kb.push_back(recstats_resident_kb());
}

void recstats_finish(RecStats* s) {
  end_visit(s);
  if (s->bench) {
    if (!s->header_done) std::fprintf(s->out, "scene\tframes\tmedian_ms\tp99_ms\tmax_ms\n");
    s->header_done = true;
    std::fprintf(s->out, "startup\t1\t%.3f\t%.3f\t%.3f\n", s->startup_ms, s->startup_ms, s->startup_ms);
  }
  if (s->rss) {
    std::fprintf(s->out, "cycle\trss_kb\n");
    for (std::size_t i = 0; i < s->rss_kb.size(); ++i) std::fprintf(s->out, "%zu\t%ld\n", i + 1, s->rss_kb[i]);
    std::fprintf(s->out, "end\t%ld\n", recstats_resident_kb());
  }
  std::fflush(s->out);
}

long recstats_resident_kb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "VmRSS:", 6) == 0) {
      // strtol skips the spaces before the number; kb stays 0 when no VmRSS line is found.
      kb = std::strtol(line + 6, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return kb;
}
