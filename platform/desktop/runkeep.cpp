// RUNKEEP: the kept run's file written as the show plays, and a kept run played again.
#include "platform/desktop/runkeep.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/runfile.h"
#include "platform/snddev.h"
#include "platform/xkbd.h"

namespace {

// How long a replay holds each kept key of a pause: the kept run does not say how long the
// viewer paused, and a pause passed in no time would not be seen at all.
constexpr double kPauseKeyUs = 1000000.0;

struct RunKeep {
  // Keeping (--keep).
  std::string keep_path;
  int fd = -1;
  int write_error = 0;          // errno of the first failed write; 0 while the file is whole
  bool reported = false;        // the incomplete file was reported
  // Playing back (--replay).
  bool replaying = false;
  RunFile replay;
  std::size_t next = 0;         // first kept key not returned yet
  double pause_key_due_us = 0;  // when a pause's next kept key is due; 0 outside a pause
  // The run.
  int64_t seed = -1;            // --seed, -1 without it
  int32_t block = 0;            // the sound device's block in samples; 0: none
  long presents = 0;
  long presents_at_last_poll = -1;
};

RunKeep keep;

// One line in one write; after a failed or short write nothing more is written, so that the file
// ends with the cut line, which the reader leaves out.
void keep_line(const std::string& line) {
  if (keep.fd < 0 || keep.write_error != 0 || line.empty()) return;
  ssize_t written;
  do {
    written = write(keep.fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) {
    keep.write_error = errno;
  } else if (std::size_t(written) != line.size()) {
    keep.write_error = ENOSPC;
  }
}

// The kept key for this poll, or 0. Outside a pause a key comes with the poll of its present (or
// the first poll after it); in a pause, where the recorder's time stands still, the next one
// comes whatever its index, a while after the one before.
char replay_key(bool pausing) {
  if (keep.next >= keep.replay.keys.size()) return 0;
  const RunKey& kept = keep.replay.keys[keep.next];
  if (!pausing) {
    keep.pause_key_due_us = 0;
    if (kept.index > keep.presents - 1) return 0;
    ++keep.next;
    return kept.key;
  }
  const double now = platform_clock_us();
  if (keep.pause_key_due_us <= 0) keep.pause_key_due_us = now + kPauseKeyUs;
  if (now < keep.pause_key_due_us) return 0;
  keep.pause_key_due_us = now + kPauseKeyUs;
  ++keep.next;
  return kept.key;
}

}  // namespace

int runkeep_start(const char* keep_path, const char* replay_path, int64_t seed) {
  keep.seed = seed;
  if (replay_path) {
    std::string error, warning;
    if (!runfile_load(replay_path, &keep.replay, &error, &warning)) {
      std::fprintf(stderr, "krom7316: %s\n", error.c_str());
      return 2;
    }
    if (!warning.empty()) std::fprintf(stderr, "krom7316: %s\n", warning.c_str());
    keep.replaying = true;
  }
  if (keep_path) {
    keep.keep_path = keep_path;
    keep.fd = open(keep_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (keep.fd < 0) {
      std::fprintf(stderr, "krom7316: cannot keep the run in \"%s\": %s\n", keep_path, std::strerror(errno));
      return 1;
    }
  }
  return 0;
}

long runkeep_seed(long now) {
  long seed = now;
  if (keep.replaying) {
    seed = long(keep.replay.seed);
  } else if (keep.seed >= 0) {
    seed = long(keep.seed);
  }
  keep_line(runfile_header(seed, keep.block));
  return seed;
}

bool runkeep_sound_wanted() { return !keep.replaying || keep.replay.block > 0; }

void runkeep_sound(const SndDev* device, SndDevAnswer* answer) {
  if (!device || !answer) {
    keep.block = 0;
    return;
  }
  // The samples of a frame follow from the block, so a replay sends the kept run's.
  if (keep.replaying && keep.replay.block > 0) answer->block_bytes = keep.replay.block * 2;
  keep.block = answer->block_bytes / 2 > 0 ? answer->block_bytes / 2 : 0;
}

void runkeep_present() { ++keep.presents; }

void runkeep_poll(XKbd* kbd) {
  if (!kbd || !kbd->text) return;
  const bool pausing = keep.presents == keep.presents_at_last_poll;
  keep.presents_at_last_poll = keep.presents;
  char key = kbd->text[0];
  if (keep.replaying && keep.next < keep.replay.keys.size()) {
    // The viewer's ESC ends a replay; the viewer's other keys wait until the kept ones are used up.
    const char kept = replay_key(pausing);
    if (key != 27) key = kept;
    kbd->text[0] = key;
    kbd->text[1] = 0;
  }
  if (key != 0) keep_line(runfile_key_line(keep.presents > 0 ? keep.presents - 1 : 0, key));
}

int runkeep_finish(int status) {
  if (keep.fd >= 0) {
    if (close(keep.fd) != 0 && keep.write_error == 0) keep.write_error = errno;
    keep.fd = -1;
  }
  if (keep.write_error == 0) return status;
  if (keep.reported) return 1;
  keep.reported = true;
  std::fprintf(stderr, "krom7316: the run kept in \"%s\" is incomplete: %s\n", keep.keep_path.c_str(),
               std::strerror(keep.write_error));
  return 1;
}
