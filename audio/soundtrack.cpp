// The soundtrack: joins the instrument bank, the sequencer, the mixer and the sound stream.
#include "audio/soundtrack.h"

#include <cstdint>
#include <cstdlib>

#include "audio/list.h"
#include "audio/music.h"
#include "audio/sample.h"
#include "audio/sound.h"
#include "audio/soundmix.h"
#include "audio/xsnd.h"
#include "image/fixed.h"

Soundtrack soundtrack;

// Filled by soundtrack_init; the caller sets the stream beforehand, as demo_start does with
// demo.sound.
void soundtrack_init() {
  soundtrack.music = music_new();
  soundtrack.mixer = soundmix_new();
  Music* music = soundtrack.music;
  SoundMix* mixer = soundtrack.mixer;
  // The mixer's output takes the loop's length, so each mix produces one whole loop.
  if (mixer && music && music->loop) sample_set_length(mixer->output, music->loop->length);

  soundtrack.scratch = sample_new();
  Sample* scratch = soundtrack.scratch;
  if (!scratch) return;
  Sample* bank[SOUND_INSTRUMENTS];
  // The bank draws rand() in instrument order, so the random seed must be set before this call.
  sound_bank(scratch, bank);
  for (Sample* instrument : bank) {
    if (!instrument) continue;
    if (music && music->instruments) {
      music_add_instrument(music, instrument);
    } else {
      // Instruments are freed here when the music has no instrument list to take them.
      sample_free(&instrument);
    }
  }
}

void soundtrack_pump() {
  Music* music = soundtrack.music;
  SoundMix* mixer = soundtrack.mixer;
  music_tick(music);
  soundmix_mix(mixer);
  if (!music || !music->instruments || music->instruments->count <= 0) return;
  if (!mixer || !mixer->voices || mixer->voices->count <= 0) return;

  if (music->countdown == 0) {
    List* voices = mixer->voices;
    // The voice to replace is drawn from the same rand() sequence as the bank.
    const int32_t k = rand() % voices->count;
    // The voice is replaced only by a real copy: a failed clone keeps the old layer playing.
    Sample* fresh = sample_clone(music->pattern);
    if (fresh) {
      Sample* old = static_cast<Sample*>(list_get(voices, k));
      if (old) sample_free(&old);
      list_set(voices, k, fresh);
      sample_set(mixer->volumes, k, FIX_ONE);
      soundmix_voices_changed(mixer);   // the clone may reuse the freed voice's storage
    }
  }

  XSnd* stream = soundtrack.stream;
  if (!stream) return;
  // The queue holds mixer->output itself and is capped at SOUNDTRACK_QUEUE entries.
  if (stream->pending && stream->pending->count < SOUNDTRACK_QUEUE) list_push(stream->pending, mixer->output);
  xsnd_play(stream);
}

void soundtrack_release() {
  // The stream is left open here; the driver closes it separately.
  if (soundtrack.music) music_free(&soundtrack.music);
  if (soundtrack.mixer) soundmix_free(&soundtrack.mixer);
  if (soundtrack.scratch) sample_free(&soundtrack.scratch);
}
