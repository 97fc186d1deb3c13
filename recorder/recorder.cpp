// RECORDER: one run of the recorder (recorder.h). Presents go to PNG files, raw frames and a
// video on a time line counted in sound samples, keys come from a script, and the sound device is
// a sink of one chosen block size whose samples go to a WAV file and the video's sound track.
#include "recorder/recorder.h"

#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "platform/runfile.h"
#include "platform/version.h"
#include "recorder/keyscript.h"
#include "recorder/pngout.h"
#include "recorder/progress.h"
#include "recorder/recopts.h"
#include "recorder/recstats.h"
#include "recorder/timeline.h"
#include "recorder/videoout.h"
#include "recorder/wavout.h"

namespace {

// The present whose span is not known yet: it lasts until the next present, and carries the
// sound written in between.
struct Pending {
  bool held = false;
  PresentKind kind = PresentKind::fade;   // as the show named it
  int32_t rate = 50;                      // the show's frame rate when it was presented
  std::vector<uint32_t> pixels;           // kept only for a video
  std::vector<int16_t> sound;             // written after it
};

struct Recorder {
  RecOptions options;
  // The show's plan (platform_init): the start-up's presents, the intro, the cycle of scenes.
  long startup_presents = 0;
  PlatformScene intro = {};
  std::vector<PlatformScene> cycle;
  KeyScript keys;
  RecStats stats;
  Timeline timeline;
  Progress progress;
  WavOut* wav = nullptr;
  VideoOut* video = nullptr;
  FILE* raw = nullptr;          // --raw, written as raw_part
  std::string raw_part;
  Pending pending;
  int32_t rate = 50;            // the show's frame rate for the next frames (keys 5 and 6)
  long presents = 0;
  long cycles_begun = 0;
  long presents_per_cycle = 0;  // known once a cycle has ended
  long replay_end = 0;          // presents of a replay that ends with its ESC (0: unknown)
  long cycle_start = -1;
  bool stop = false;            // the run is to end
  int status = -1;              // exit status the run chose (-1: the show's own)
  bool finished = false;
  bool opening = false;         // the outputs were opened (or tried)
  double start_us = 0;
};

Recorder rec;

volatile sig_atomic_t caught_signal = 0;

// Names of the temporary files, for removal when memory runs out (no allocation there).
char wav_part[4096];
char video_part[4096];
char raw_part_name[4096];

void on_signal(int sig) { caught_signal = sig; }

void on_out_of_memory() {
  static const char message[] = "krom7316-record: out of memory\n";
  (void)!write(STDERR_FILENO, message, sizeof message - 1);
  if (wav_part[0]) unlink(wav_part);
  if (video_part[0]) unlink(video_part);
  if (raw_part_name[0]) unlink(raw_part_name);
  _exit(1);
}

void remember(char* slot, const char* name) {
  slot[0] = 0;
  if (name && std::strlen(name) < 4096) std::strcpy(slot, name);
}

// An output failed: one line, status 1, and the run ends.
void fail(const std::string& message) {
  if (rec.status != 1) {
    progress_end(&rec.progress);
    std::fprintf(stderr, "krom7316-record: %s\n", message.c_str());
  }
  rec.status = 1;
  rec.stop = true;
}

// Gives the held present its span on the time line and hands it, with its sound, to the video.
void close_pending() {
  Pending& p = rec.pending;
  if (!p.held) return;
  p.held = false;
  const TimeSpan span = timeline_place(&rec.timeline, p.kind, p.rate);
  if (!rec.video) return;
  std::string error;
  const int64_t frames = timeline_video_frames(span);
  if (frames > 0 && !videoout_picture(rec.video, p.pixels.data(), frames, &error)) return fail(error);
  // A frame carries the block its pump wrote, cut or filled with silence to the frame's length.
  p.sound.resize(std::size_t(span.end - span.start), 0);
  if (!videoout_sound(rec.video, p.sound.data(), p.sound.size(), &error)) return fail(error);
  p.sound.clear();
}

void hold(const uint32_t* pixels, int32_t width, int32_t height, PresentKind kind) {
  Pending& p = rec.pending;
  p.held = true;
  p.kind = kind;
  p.rate = rec.rate;
  p.sound.clear();
  if (!rec.video) return;
  p.pixels.assign(pixels, pixels + std::size_t(width) * std::size_t(height));
}

// Presents before the first cycle and of a cycle when no key cuts a scene short, from the plan.
long nominal_cycle_start() { return rec.startup_presents + rec.intro.presents; }
long nominal_cycle_presents() {
  long presents = 0;
  for (const PlatformScene& scene : rec.cycle) presents += scene.presents;
  return presents;
}

// Presents the run will make: the frame limit, or the cycles, counted from the scene table until
// one cycle has been measured (scripted keys may shorten it).
long total_presents() {
  const RecOptions& o = rec.options;
  long total = o.frames_given || o.cycles == 0 ? o.frames : 0;
  if (o.cycles > 0) {
    const long per_cycle = rec.presents_per_cycle > 0 ? rec.presents_per_cycle : nominal_cycle_presents();
    const long start = rec.cycle_start >= 0 ? rec.cycle_start : nominal_cycle_start();
    const long by_cycles = start + per_cycle * o.cycles;
    total = total > 0 && total < by_cycles ? total : by_cycles;
  }
  if (rec.replay_end > 0 && (total <= 0 || rec.replay_end < total)) total = rec.replay_end;
  return total;
}

void show_progress(bool force) {
  progress_update(&rec.progress, rec.presents, total_presents(), double(rec.timeline.now) / kTimelineSampleRate,
                  recorder_clock_us(), force);
}

// One line: what is wrong with the command line (the usage is --help's).
void usage_error(const std::string& message) {
  std::fprintf(stderr, "krom7316-record: %s\n", message.c_str());
  rec.status = 2;
  rec.stop = true;
}

// A kept run: its seed, its block and its keys. Without a limit given it ends where the kept run
// did: with its ESC (and the fade that follows), or, for a run kept without one (killed), at the
// present whose poll returned its last key; a run without keys plays the usual 300 presents.
void load_replay() {
  RecOptions& o = rec.options;
  RunFile run;
  std::string error, warning;
  if (!runfile_load(o.replay, &run, &error, &warning)) {
    std::fprintf(stderr, "krom7316-record: %s\n", error.c_str());
    rec.status = 2;
    rec.stop = true;
    return;
  }
  if (!warning.empty()) std::fprintf(stderr, "krom7316-record: %s\n", warning.c_str());
  o.seed = long(run.seed);
  o.block = run.block;
  keyscript_set(&rec.keys, run.keys);
  const RunKey* esc = nullptr;
  for (const RunKey& k : run.keys) {
    if (k.key == 27 && !esc) esc = &k;
  }
  // The ESC's fade is as long as the start-up's (its presents but the loading screen).
  if (esc) rec.replay_end = long(esc->index) + rec.startup_presents;
  if (o.frames_given || o.cycles > 0 || esc) return;
  o.frames = run.keys.empty() ? 300 : long(run.keys.back().index) + 1;
}

void open_outputs() {
  std::string error;
  const RecOptions& o = rec.options;
  if (!o.png_dir.empty() && !pngout_make_dir(o.png_dir, &error)) return fail(error);
  if (!o.wav_path.empty()) {
    rec.wav = wavout_open(o.wav_path, &error);
    if (!rec.wav) return fail(error);
    remember(wav_part, wavout_part_name(rec.wav));
  }
  if (!o.raw_path.empty()) {
    // A pipe or a device is written directly; a file under a temporary name.
    struct stat st {};
    const bool special = stat(o.raw_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    rec.raw_part = special ? o.raw_path : o.raw_path + ".part";
    rec.raw = std::fopen(rec.raw_part.c_str(), "wb");
    if (!rec.raw) return fail("cannot write \"" + o.raw_path + "\": " + std::strerror(errno));
    remember(raw_part_name, rec.raw_part.c_str());
  }
  if (!o.video_path.empty()) {
    rec.video = videoout_open(o.video_path, kRecorderFrameSize, kRecorderFrameSize, int32_t(o.scale), o.lossless,
                              o.preset, &error);
    if (!rec.video) return fail(error);
    remember(video_part, videoout_part_name(rec.video));
  }
}

}  // namespace

void recorder_start(int argc, char** argv, const PlatformShow* show) {
  rec.start_us = recorder_clock_us();
  if (show) {
    rec.startup_presents = show->startup_presents;
    rec.intro = show->intro;
    if (show->cycle && show->cycle_length > 0) rec.cycle.assign(show->cycle, show->cycle + show->cycle_length);
  }
  std::set_new_handler(on_out_of_memory);
  std::string error;
  switch (recopts_parse(argc, argv, &rec.options, &error)) {
    case RecParse::help:
      std::fputs(recopts_usage(), stdout);
      rec.status = 0;
      rec.stop = true;
      return;
    case RecParse::version:
      std::printf("krom7316-record %s\n", version_text());
      rec.status = std::fflush(stdout) == 0 ? 0 : 1;
      rec.stop = true;
      return;
    case RecParse::list_scenes:
      if (rec.intro.name) std::printf("%s %d\n", rec.intro.name, int(rec.intro.frames));
      for (const PlatformScene& scene : rec.cycle) std::printf("%s %d\n", scene.name, int(scene.frames));
      rec.status = std::fflush(stdout) == 0 ? 0 : 1;
      rec.stop = true;
      return;
    case RecParse::usage_error:
      return usage_error(error);
    case RecParse::run:
      break;
  }
  if (!rec.options.replay.empty()) load_replay();
  if (rec.stop) return;
  if (!rec.options.keys.empty() && !keyscript_parse(&rec.keys, rec.options.keys, &error)) return usage_error(error);
  rec.timeline.fade_samples = timeline_ms_samples(rec.options.fade_ms);
  rec.stats.bench = rec.options.bench;
  rec.stats.rss = rec.options.rss;
  rec.opening = true;
  open_outputs();
  if (rec.stop) return;
  // The first signal ends the capture with what it holds; a second one ends the process at once.
  struct sigaction action {};
  action.sa_handler = on_signal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  progress_start(&rec.progress, !rec.options.quiet, rec.start_us);
}

bool recorder_stopping() { return rec.stop || caught_signal != 0; }

int recorder_finish(int status) {
  if (rec.finished) return rec.status >= 0 ? rec.status : status;
  rec.finished = true;
  if (!rec.opening) return rec.status;   // help, the scene list or bad usage: nothing was opened
  if (rec.status < 0 && caught_signal) rec.status = 128 + caught_signal;
  const bool keep = rec.status != 1;
  if (keep) close_pending();
  std::string error;
  // close_pending may have failed, so keep is asked again.
  if (!videoout_close(&rec.video, rec.status != 1, &error)) fail(error);
  if (!wavout_close(&rec.wav, rec.status != 1, &error)) fail(error);
  if (rec.raw) {
    const bool written = std::fclose(rec.raw) == 0;
    rec.raw = nullptr;
    if (!written) fail("cannot write \"" + rec.options.raw_path + "\": " + std::strerror(errno));
    if (rec.raw_part != rec.options.raw_path &&
        (rec.status == 1 || std::rename(rec.raw_part.c_str(), rec.options.raw_path.c_str()) != 0)) {
      std::remove(rec.raw_part.c_str());
    }
  }
  wav_part[0] = video_part[0] = raw_part_name[0] = 0;
  if (rec.progress.drawn) show_progress(true);
  progress_end(&rec.progress);
  recstats_finish(&rec.stats);
  return rec.status >= 0 ? rec.status : status;
}

long recorder_seed_time() { return rec.options.seed >= 0 ? rec.options.seed : long(std::time(nullptr)); }

double recorder_clock_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1000000.0 + double(t.tv_nsec) / 1000.0;
}

void recorder_frame_done(double work_ms) {
  if (recorder_stopping()) return;
  recstats_frame(&rec.stats, work_ms);
}

void recorder_scene_begin(const char* name) {
  if (recorder_stopping()) return;
  if (rec.stats.startup_ms < 0) rec.stats.startup_ms = (recorder_clock_us() - rec.start_us) / 1000.0;
  // A cycle starts with the first scene of the sequence.
  if (name && !rec.cycle.empty() && std::strcmp(name, rec.cycle[0].name) == 0) {
    if (rec.cycle_start >= 0 && rec.presents_per_cycle == 0) rec.presents_per_cycle = rec.presents - rec.cycle_start;
    if (rec.cycle_start < 0) rec.cycle_start = rec.presents;
    if (rec.options.cycles > 0 && rec.cycles_begun == rec.options.cycles) {
      rec.stop = true;
      return;
    }
    ++rec.cycles_begun;
    recstats_cycle_begin(&rec.stats);
  }
  recstats_scene_begin(&rec.stats, name);
}

void recorder_present(const uint32_t* pixels, int32_t width, int32_t height, PresentKind kind) {
  if (!pixels || width < 0 || height < 0 || recorder_stopping()) return;
  const long index = rec.presents++;
  std::string error;
  if (!rec.options.png_dir.empty() && index % rec.options.every == 0 &&
      !pngout_write(rec.options.png_dir, index, pixels, width, height, &error)) {
    return fail(error);
  }
  if (rec.raw) {
    const std::size_t count = std::size_t(width) * std::size_t(height);
    if (std::fwrite(pixels, 4, count, rec.raw) != count) {
      return fail("cannot write \"" + rec.options.raw_path + "\": " + std::strerror(errno));
    }
  }
  if (rec.video && (width != kRecorderFrameSize || height != kRecorderFrameSize)) {
    return fail("cannot write video \"" + rec.options.video_path + "\": a frame changed size");
  }
  close_pending();
  hold(pixels, width, height, kind);
  show_progress(false);
  if (rec.presents >= rec.options.frames) rec.stop = true;
}

char recorder_poll_key() {
  if (recorder_stopping()) return 0;
  const char key = keyscript_poll(&rec.keys, rec.presents);
  // The frames that follow run at the rate these keys choose.
  if (key == '5') rec.rate = 25;
  if (key == '6') rec.rate = 50;
  return key;
}

int32_t recorder_sound_block() {
  const RecOptions& o = rec.options;
  if (o.block <= 0 || o.sound_fault == "missing" || o.sound_fault == "busy") return 0;
  return int32_t(o.block);
}

// The samples go to the WAV file and, with the present they follow, to the video. The fault
// "refuse" makes the device take nothing.
long recorder_sound(const int16_t* samples, int32_t count) {
  if (rec.options.sound_fault == "refuse") return -1;
  if (count <= 0) return 0;
  if (rec.video && rec.pending.held) rec.pending.sound.insert(rec.pending.sound.end(), samples, samples + count);
  std::string error;
  if (!recorder_stopping() && !wavout_write(rec.wav, samples, std::size_t(count), &error)) fail(error);
  return count;
}
