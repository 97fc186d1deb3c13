// RUNKEEP: the window program's kept runs. With --keep FILE it writes the run file
// (platform/runfile.h) while the show plays: the first lines when the start-up takes its seed,
// then one line per key the key poll returns, each with one write as it is obeyed, so a killed run
// leaves a file that plays back up to its last key. With --replay FILE the start-up takes the
// file's seed, the sound output the file's block (no output for "block none"), and the key poll
// returns the kept keys at their polls: the viewer's ESC ends the show as always, the viewer's
// other keys are ignored while kept keys remain, and a kept pause is held a second a key, so that
// it is seen. Presents are counted as the recorder counts them. The X11 platform calls it from
// its options, seed, sound, present and poll.
#pragma once
#include <cstdint>

struct SndDev;
struct SndDevAnswer;
struct XKbd;

// Reads the run to replay (null: none) and creates the file to keep (null: none), before the
// window opens; seed: --seed's value, -1 without it. Returns 0, or the status to end with at once
// after one line on standard error: 2 for a run file that cannot be played, 1 for a file that
// cannot be kept.
int runkeep_start(const char* keep_path, const char* replay_path, int64_t seed);
// The seed for the start-up: the replay's, --seed's, or `now`. Writes the kept run's first lines.
long runkeep_seed(long now);
// False for a replay of a run kept without a sound device: it plays without one, as it did.
bool runkeep_sound_wanted();
// The sound output XSND gets (null: none) and its answer; a replay asks for the kept block.
void runkeep_sound(const SndDev* device, SndDevAnswer* answer);
// Counts one present of the show.
void runkeep_present();
// At the end of each key poll, with the viewer's key in kbd->text[0] (0: none): puts the key
// the show is to obey there and keeps it.
void runkeep_poll(XKbd* kbd);
// The status to end with: `status`, or 1 after one line when the kept file is incomplete.
int runkeep_finish(int status);
