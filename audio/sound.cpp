// SOUND: sine, square, noise and fade generators, and the recipes of the 288-instrument bank.
#include "audio/sound.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "audio/sample.h"
#include "image/fixed.h"
#include "image/ident.h"

namespace {

[[gnu::used]] constexpr Identity kIdentity = {"SOUND   ", "19970503", "Kelvardo", "C       ",
                                                 "CODE    "};

constexpr bool kReport = false;

void sound_error() {
  if (kReport) puts("SOUND Error.");
}

constexpr int32_t kFull = 32767;        // envelope start and square top
constexpr int32_t kTonalLength = 44100; // one second
constexpr int32_t kShortLength = 22050; // half a second

// The one sine period, built by the first sound_sine and kept for the rest of the run.
Sample* sine_wave = nullptr;

// Quarter-wave symmetry: the quadrant 0 .. 11025 is evaluated and mirrored into the other
// three. The stores at 44100 - 0 falls past the end and is dropped by sample_set.
Sample* build_sine_wave() {
  Sample* t = sample_new();
  if (!t) return nullptr;
  sample_set_length(t, SOUND_RATE);
  if (t->length != SOUND_RATE) {
    sample_free(&t);
    return nullptr;
  }
  constexpr double kQuarterTurn = 1.5707963705062866;  // pi / 2 rounded to single precision
  for (int32_t i = 0; i <= 11025; ++i) {
    const int32_t v = int32_t(std::sin(double(i) * kQuarterTurn / 11025.0) * 32767.0);
    sample_set(t, i, v);
    sample_set(t, 22050 - i, v);
    sample_set(t, 22050 + i, -v);
    sample_set(t, 44100 - i, -v);
  }
  return t;
}

bool valid_frequency(int32_t f) { return f > 0 && f < SOUND_RATE; }

// Fills d[lo .. hi] (inclusive, clipped to 0 .. n-1) with v.
void fill_run(int32_t* d, int64_t n, int64_t lo, int64_t hi, int32_t v) {
  if (lo < 0) lo = 0;
  if (hi > n - 1) hi = n - 1;
  for (int64_t i = lo; i <= hi; ++i) d[i] = v;
}

// The fade line of one length: what every sound_fade_out of that length multiplies by.
Sample* new_envelope(int32_t n) {
  Sample* e = sample_new();
  if (!e) return nullptr;
  sample_set_length(e, n);
  if (n <= 0 || e->length != n) {
    sample_free(&e);
    return nullptr;
  }
  sample_ramp(e, 0, kFull, n - 1, 0);
  return e;
}

// s *= envelope, >> 15: sample_mul_sample and sample_shr(15) in one pass.
void apply_envelope(Sample* s, const Sample* envelope) {
  int32_t* d = s->data;
  const int32_t* e = envelope->data;
  const int32_t n = s->length < envelope->length ? s->length : envelope->length;
  for (int32_t i = 0; i < n; ++i) d[i] = wrap_mul(d[i], e[i]) >> 15;
}

int32_t instrument_length(int32_t k) { return k < 96 ? kTonalLength : kShortLength; }

// A new zeroed sample of n elements, or null.
Sample* new_sample(int32_t n) {
  Sample* x = sample_new();
  if (x) sample_set_length(x, n);
  if (x && x->length != n) sample_free(&x);
  return x;
}

// ---- The fast builder: each recipe step that follows another is fused into one pass over row
// pointers doing the same integer operations in the same order per element, and every fade of
// one length multiplies by one envelope built once. The fade counts are template arguments, so
// each chain of fades unrolls and the passes vectorise.

// The fade passes multiply 32-bit lanes, which the x86-64 baseline (SSE2) has no instruction for
// (it takes several); where the processor has AVX2 a copy compiled for it is chosen once at load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__) && !defined(KROM_NO_TARGET_CLONES)
#define SOUND_VECTOR_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define SOUND_VECTOR_CLONES
#endif

// What `Fades` sound_fade_out calls do to one element whose envelope value is e.
template <int Fades>
[[gnu::always_inline]] inline int32_t faded(int32_t v, int32_t e) {
  for (int i = 0; i < Fades; ++i) v = wrap_mul(v, e) >> 15;
  return v;
}

// The whole tonal recipe in one pass; h ends as the recipe leaves it (the fourth harmonic).
// f: a note of the table, so 4f < 44100 and one subtraction wraps each table index.
void tonal_pass(int32_t* __restrict x, int32_t* __restrict h, const int32_t* __restrict envelope,
                const int32_t* __restrict wave, int32_t n, int32_t f) {
  const int32_t shift1 = f >> 9, shift2 = f >> 10, shift4 = f >> 11;
  int32_t i1 = 0, i2 = 0, i4 = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t fundamental = wave[i1];
    const int32_t fourth = wave[i4] >> shift4;
    int32_t v = wrap_add(fundamental, fundamental) >> shift1;
    v = wrap_add(v, wave[i2] >> shift2);
    v = wrap_add(v, fourth);
    x[i] = wrap_mul(v >> 2, envelope[i]) >> 15;
    h[i] = fourth;
    i1 += f;
    if (i1 >= SOUND_RATE) i1 -= SOUND_RATE;
    i2 += 2 * f;
    if (i2 >= SOUND_RATE) i2 -= SOUND_RATE;
    i4 += 4 * f;
    if (i4 >= SOUND_RATE) i4 -= SOUND_RATE;
  }
}

// The noisy recipe up to the second burst, x holding the tone and h the first burst:
// x = (fade^ToneFades(x + x) >> shift) + fade^NoiseFades(h). h is left as drawn: the second
// burst overwrites what the recipe leaves there.
template <int ToneFades, int NoiseFades>
[[gnu::always_inline]] inline void tone_and_first_burst(int32_t* __restrict x,
                                                        const int32_t* __restrict h,
                                                        const int32_t* __restrict envelope,
                                                        int32_t n, int32_t shift) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t e = envelope[i];
    const int32_t tone = faded<ToneFades>(wrap_add(x[i], x[i]), e) >> shift;
    x[i] = wrap_add(tone, faded<NoiseFades>(h[i], e));
  }
}

// The rest of the noisy recipe, h holding the second burst: h = fade^NoiseFades(h);
// x = fade^FinalFades((x + h) >> 2).
template <int NoiseFades, int FinalFades>
[[gnu::always_inline]] inline void second_burst_and_end(int32_t* __restrict x,
                                                        int32_t* __restrict h,
                                                        const int32_t* __restrict envelope,
                                                        int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t e = envelope[i];
    const int32_t burst = faded<NoiseFades>(h[i], e);
    h[i] = burst;
    x[i] = faded<FinalFades>(wrap_add(x[i], burst) >> 2, e);
  }
}

// The two passes of each noisy family with its fade counts built in. Plain functions, as the
// processor-specific copies cannot be templates.
using FirstPass = void (*)(int32_t*, const int32_t*, const int32_t*, int32_t, int32_t);
using SecondPass = void (*)(int32_t*, int32_t*, const int32_t*, int32_t);

SOUND_VECTOR_CLONES void low_first_pass(int32_t* x, const int32_t* h, const int32_t* e, int32_t n,
                                        int32_t shift) {
  tone_and_first_burst<1, 3>(x, h, e, n, shift);
}
SOUND_VECTOR_CLONES void low_second_pass(int32_t* x, int32_t* h, const int32_t* e, int32_t n) {
  second_burst_and_end<3, 1>(x, h, e, n);
}
SOUND_VECTOR_CLONES void high_first_pass(int32_t* x, const int32_t* h, const int32_t* e, int32_t n,
                                         int32_t shift) {
  tone_and_first_burst<5, 5>(x, h, e, n, shift);
}
SOUND_VECTOR_CLONES void high_second_pass(int32_t* x, int32_t* h, const int32_t* e, int32_t n) {
  second_burst_and_end<5, 5>(x, h, e, n);
}

// The low and high families share one recipe: a tone doubled, faded and shifted down by its
// frequency's 512ths, two bursts of noise at multiples of that frequency added in, the sum
// quartered and faded again. They differ in the tone, the frequency and the steepness of fades.
struct NoisyRecipe {
  void (*tone)(Sample*, int32_t);
  int32_t frequency;
  int32_t tone_fades;
  int32_t first_noise, second_noise;   // multiples of the frequency
  int32_t noise_fades;
  int32_t final_fades;
  FirstPass first_pass;                // the fast builder's passes with the fades above
  SecondPass second_pass;
};

// Low family: a low sine with two bursts of noise.
NoisyRecipe low_recipe(int32_t k) {
  return {sound_sine, k - 64, 1, 6, 8, 3, 1, low_first_pass, low_second_pass};
}
// High family: a square tone with two bursts of noise, steep fades.
NoisyRecipe high_recipe(int32_t k) {
  return {sound_square, 16 * k, 5, 8, 16, 5, 5, high_first_pass, high_second_pass};
}

// ---- The recipes as written: one generator call per step. The reference the fast builder
// below is held to, element for element.

Sample* tonal_reference(Sample* h, int32_t k) {
  const int32_t f = sound_note_table[k % sound_note_count];
  sample_set_length(h, kTonalLength);
  Sample* x = new_sample(kTonalLength);
  if (!x || h->length != kTonalLength) {
    if (x) sample_free(&x);
    return nullptr;
  }
  sound_sine(x, f);
  sample_add(x, x);
  sample_shr(x, f >> 9);
  sound_sine(h, 2 * f);
  sample_shr(h, f >> 10);
  sample_add(x, h);
  sound_sine(h, 4 * f);
  sample_shr(h, f >> 11);
  sample_add(x, h);
  sample_shr(x, 2);
  sound_fade_out(x);
  return x;
}

void fade_times(Sample* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) sound_fade_out(s);
}

Sample* noisy_reference(Sample* h, const NoisyRecipe& r) {
  const int32_t a = r.frequency;
  sample_set_length(h, kShortLength);
  Sample* x = new_sample(kShortLength);
  if (!x || h->length != kShortLength) {
    if (x) sample_free(&x);
    return nullptr;
  }
  r.tone(x, a);
  sample_add(x, x);
  fade_times(x, r.tone_fades);
  sample_shr(x, a >> 9);
  sound_noise(h, r.first_noise * a);
  fade_times(h, r.noise_fades);
  sample_add(x, h);
  sound_noise(h, r.second_noise * a);
  fade_times(h, r.noise_fades);
  sample_add(x, h);
  sample_shr(x, 2);
  fade_times(x, r.final_fades);
  return x;
}

// envelope: the fade line of 44100 elements.
Sample* tonal_instrument(Sample* h, const Sample* envelope, int32_t k) {
  const int32_t f = sound_note_table[k % sound_note_count];
  const Sample* table = sound_sine_table();
  sample_set_length(h, kTonalLength);
  Sample* x = new_sample(kTonalLength);
  if (!x || !table || h->length != kTonalLength || envelope->length != kTonalLength) {
    if (x) sample_free(&x);
    return nullptr;
  }
  tonal_pass(x->data, h->data, envelope->data, table->data, kTonalLength, f);
  return x;
}

// envelope: the fade line of 22050 elements. The bursts are drawn in the recipe's order, each
// into h just before the pass that fades it.
Sample* noisy_instrument(Sample* h, const Sample* envelope, const NoisyRecipe& r) {
  const int32_t a = r.frequency;
  sample_set_length(h, kShortLength);
  Sample* x = new_sample(kShortLength);
  if (!x || h->length != kShortLength || envelope->length != kShortLength) {
    if (x) sample_free(&x);
    return nullptr;
  }
  r.tone(x, a);
  sound_noise(h, r.first_noise * a);
  r.first_pass(x->data, h->data, envelope->data, kShortLength, a >> 9);
  sound_noise(h, r.second_noise * a);
  r.second_pass(x->data, h->data, envelope->data, kShortLength);
  return x;
}

// Instrument k with the envelope of its length (instrument_length(k)).
Sample* build_instrument(Sample* h, const Sample* envelope, int32_t k) {
  if (!envelope) return nullptr;
  if (k < 96) return tonal_instrument(h, envelope, k);
  return noisy_instrument(h, envelope, k < 192 ? low_recipe(k) : high_recipe(k));
}

}  // namespace

const int32_t sound_note_table[sound_note_count] = {
    55,  58,  62,  65,  69,  73,  78,  82,  87,  93,  98,  104,  //
    110, 117, 123, 131, 139, 147, 156, 165, 175, 185, 196, 208,  //
    220, 233, 247, 262, 277, 294, 311, 330, 349, 370, 392, 415,  //
    440, 466, 494, 523, 554, 587, 622, 659, 698, 740, 784, 831,
};

const Sample* sound_sine_table() {
  if (!sine_wave) sine_wave = build_sine_wave();
  return sine_wave;
}

void sound_sine(Sample* s, int32_t f) {
  if (!s || !s->data || !valid_frequency(f)) {
    sound_error();
    return;
  }
  const Sample* table = sound_sine_table();
  if (!table) {
    sound_error();
    return;
  }
  // The phase advances by f * 0x8000 per sample and wraps at one second; in table units that
  // is an index stepping by f and wrapping at 44100.
  const int32_t* wave = table->data;
  int32_t* d = s->data;
  int32_t index = 0;
  for (int32_t i = 0; i < s->length; ++i) {
    d[i] = wave[index];
    index += f;
    if (index >= SOUND_RATE) index -= SOUND_RATE;
  }
}

void sound_square(Sample* s, int32_t f) {
  if (!s || !s->data || !valid_frequency(f)) {
    sound_error();
    return;
  }
  const int64_t period = SOUND_SECOND / f;  // fixed point, 15 fraction places
  const int64_t half = period / 2;
  const int64_t n = s->length;
  const int64_t cycles = (n << SOUND_PHASE_SHIFT) / period;
  int32_t* d = s->data;
  auto put = [d, n](int64_t i, int32_t v) {
    if (i >= 0 && i < n) d[i] = v;
  };
  for (int64_t j = 0; j < cycles; ++j) {
    const int64_t t = j * period;
    const int64_t a = t >> SOUND_PHASE_SHIFT;
    const int64_t m = (t + half) >> SOUND_PHASE_SHIFT;
    const int64_t e = (t + period) >> SOUND_PHASE_SHIFT;
    fill_run(d, n, a, m - 1, kFull);
    put(m, 0);
    fill_run(d, n, m + 1, e - 2, -32768);
    put(m + 1 > e - 1 ? m + 1 : e - 1, 0);
  }
}

void sound_noise(Sample* s, int32_t r) {
  if (!s || !s->data) {
    sound_error();
    return;
  }
  // The counter runs in 64 bits: a rate above 44100 keeps it falling for the whole buffer.
  int32_t held = (rand() & 0xFFFF) - 32768;
  int64_t counter = 22050;
  int32_t* d = s->data;
  for (int32_t i = s->length - 1; i >= 0; --i) {
    counter -= r;
    if (counter < 0) {
      counter += SOUND_RATE;
      held = (rand() & 0xFFFF) - 32768;
    }
    d[i] = held;
  }
}

void sound_fade_out(Sample* s) {
  if (!s || !s->data) {
    sound_error();
    return;
  }
  if (s->length <= 0) return;
  Sample* envelope = new_envelope(s->length);
  if (!envelope) return;
  apply_envelope(s, envelope);
  sample_free(&envelope);
}

Sample* sound_instrument(Sample* scratch, int32_t k) {
  if (!scratch || k < 0 || k >= SOUND_INSTRUMENTS) {
    sound_error();
    return nullptr;
  }
  Sample* envelope = new_envelope(instrument_length(k));
  Sample* x = build_instrument(scratch, envelope, k);
  if (envelope) sample_free(&envelope);
  return x;
}

Sample* sound_instrument_reference(Sample* scratch, int32_t k) {
  if (!scratch || k < 0 || k >= SOUND_INSTRUMENTS) {
    sound_error();
    return nullptr;
  }
  if (k < 96) return tonal_reference(scratch, k);
  if (k < 192) return noisy_reference(scratch, low_recipe(k));
  return noisy_reference(scratch, high_recipe(k));
}

void sound_bank(Sample* scratch, Sample* bank[SOUND_INSTRUMENTS]) {
  if (!bank) {
    sound_error();
    return;
  }
  for (int32_t k = 0; k < SOUND_INSTRUMENTS; ++k) bank[k] = nullptr;
  if (!scratch) {
    sound_error();
    return;
  }
  Sample* tonal_envelope = new_envelope(kTonalLength);
  Sample* short_envelope = new_envelope(kShortLength);
  for (int32_t k = 0; k < SOUND_INSTRUMENTS; ++k) {
    // The tonal family plays the note table twice and draws nothing: the second round is a copy.
    const bool repeat = k >= sound_note_count && k < 96 && bank[k - sound_note_count];
    if (repeat) {
      bank[k] = sample_clone(bank[k - sound_note_count]);
    } else {
      bank[k] = build_instrument(scratch, k < 96 ? tonal_envelope : short_envelope, k);
    }
  }
  if (tonal_envelope) sample_free(&tonal_envelope);
  if (short_envelope) sample_free(&short_envelope);
}
