// RECORDER: one run of krom7316-record, the second program: the show's own entry
// (driver/main.cpp) on the headless seam of headless.cpp, which hands every call here. The run
// reads the options, gives each present its span on the time line and writes it (PNG files, raw
// frames, a video), plays the key script, writes the sound (WAV, the video's track), and keeps the
// figures and the progress line. Nothing here ends the process: a limit, a failed output or a
// signal makes recorder_stopping true, which the show's loops ask for, and recorder_finish
// closes the outputs and chooses the status.
#pragma once
#include <cstdint>

#include "platform/platform.h"
#include "platform/xdpy.h"

// Width and height of the frames the window is made for, and the video with it.
constexpr int32_t kRecorderFrameSize = 256;

// Reads the command line and keeps the show's plan; opens the outputs. With --help, --list-scenes
// or bad usage it prints what it should and asks to stop at once.
void recorder_start(int argc, char** argv, const PlatformShow* show);
bool recorder_stopping();
// Closes the outputs; the status to end with: `status` unless the run chose another.
int recorder_finish(int status);
// The seed: --seed, or the current time.
long recorder_seed_time();
// A monotonic clock in microseconds, for the pacer and the run's own figures.
double recorder_clock_us();
void recorder_frame_done(double work_ms);
void recorder_scene_begin(const char* name);
// A present of width x height pixels 0x00RRGGBB, row after row.
void recorder_present(const uint32_t* pixels, int32_t width, int32_t height, PresentKind kind);
// The key for this poll of the show (0: none).
char recorder_poll_key();
// The sound device's block in samples; 0 when the run has no device (--block 0, or the faults
// "missing" and "busy").
int32_t recorder_sound_block();
// A block the show wrote: the samples taken (count), or -1 while the device refuses them.
long recorder_sound(const int16_t* samples, int32_t count);
