// WLPAINT: the changes against the last commit, what each buffer lacks, and the drawing of it.
#include "platform/wayland/wlpaint.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Words of one enlarged row piece built in a small buffer that stays in the first-level cache,
// then stored into each of the block's rows; the slack takes the 16-byte stores of the last pixel.
constexpr int32_t kPieceWords = 1024;
constexpr int32_t kPieceSlack = 4;
// Shorter runs are stored plainly: a streamed store of a few bytes costs more than it saves.
constexpr int32_t kStreamWords = 16;

bool same_fit(const WinFit& a, const WinFit& b) {
  return a.scale == b.scale && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// `n` frame pixels, each `scale` times and with its top byte set, into `out`; out may be written
// up to kPieceSlack words past n * scale.
void widen(const uint32_t* __restrict src, int32_t n, int32_t scale, uint32_t* __restrict out) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i opaque = _mm_set1_epi32(int32_t(kWlPaintOpaque));
  if (scale == 1) {
    for (; i + 4 <= n; i += 4) {
      const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), opaque);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    }
  } else if (scale == 2) {
    for (; i + 4 <= n; i += 4) {
      const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), opaque);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi32(v, v));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 4), _mm_unpackhi_epi32(v, v));
    }
  } else {
    // Four copies a store; the last store of a pixel runs into the next one's block, which
    // overwrites it.
    for (; i < n; ++i) {
      const __m128i v = _mm_set1_epi32(int32_t(src[i] | kWlPaintOpaque));
      uint32_t* to = out + std::size_t(i) * std::size_t(scale);
      for (int32_t k = 0; k < scale; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), v);
    }
  }
#endif
  for (; i < n; ++i) std::fill_n(out + std::size_t(i) * std::size_t(scale), scale, src[i] | kWlPaintOpaque);
}

// `n` words into the buffer. Long runs are stored past the caches: the buffer is read next by
// another process (the compositor), and a streamed store does not first read the line it
// overwrites.
void store(uint32_t* dst, const uint32_t* src, int32_t n) {
#if defined(__SSE2__)
  if (n >= kStreamWords) {
    const int32_t head = int32_t(((16 - (reinterpret_cast<std::uintptr_t>(dst) & 15)) & 15) / 4);
    std::memcpy(dst, src, std::size_t(head) * 4);
    int32_t i = head;
    for (; i + 4 <= n; i += 4)
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    std::memcpy(dst + i, src + i, std::size_t(n - i) * 4);
    return;
  }
#endif
  std::memcpy(dst, src, std::size_t(n) * 4);
}

// Frame pixels src[0, n) as `scale` x `scale` blocks from `dst` (the top-left of the first block)
// on, `stride` words a row: each piece of a row is widened once and stored into the block's rows.
void put_span(const uint32_t* src, int32_t n, int32_t scale, uint32_t* dst, std::size_t stride) {
  alignas(16) uint32_t piece[kPieceWords + kPieceSlack];
  if (scale > kPieceWords) {
    // A block wider than the piece (a tiny frame in a large buffer): one pixel at a time.
    for (int32_t i = 0; i < n; ++i) {
      std::fill_n(piece, kPieceWords, src[i] | kWlPaintOpaque);
      for (int32_t k = 0; k < scale; ++k)
        for (int32_t o = 0; o < scale; o += kPieceWords)
          store(dst + std::size_t(k) * stride + std::size_t(i) * std::size_t(scale) + std::size_t(o), piece,
                std::min(kPieceWords, scale - o));
    }
    return;
  }
  const int32_t per = kPieceWords / scale;
  for (int32_t i = 0; i < n; i += per) {
    const int32_t m = std::min(per, n - i);
    widen(src + i, m, scale, piece);
    uint32_t* to = dst + std::size_t(i) * std::size_t(scale);
    for (int32_t k = 0; k < scale; ++k, to += stride) store(to, piece, m * scale);
  }
}

// The black around the picture: the parts of the buffer outside it.
void draw_margins(const WinFit& fit, WlPaintBuffer* b) {
  WinFitRect bars[4];
  const int32_t n = winfit_margins(fit, b->width, b->height, bars);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t y = bars[i].y; y < bars[i].y + bars[i].height; ++y)
      std::fill_n(b->pixels + std::size_t(y) * std::size_t(b->width) + bars[i].x, bars[i].width, kWlPaintOpaque);
  }
}

void drop_lacks(WlPaintBuffer* b) {
  std::free(b->lacks);
  b->lacks = nullptr;
  b->lacks_w = b->lacks_h = 0;
}

bool same_row(const uint32_t* a, const uint32_t* b, std::size_t words) { return std::memcmp(a, b, words * 4) == 0; }

}  // namespace

bool wlpaint_changes(WlPaintChanges* c, const Image* frame, const uint32_t* committed) {
  if (!c) return false;
  c->first = 0;
  c->last = -1;
  if (!img_valid(frame) || frame->width < 1 || frame->height < 1) return false;
  const int32_t w = frame->width, h = frame->height;
  if (c->rows && (c->width != w || c->height != h)) wlpaint_free_changes(c);
  if (!c->rows) {
    c->rows = static_cast<WlPaintSpan*>(std::malloc(std::size_t(h) * sizeof(WlPaintSpan)));
    c->width = c->rows ? w : 0;
    c->height = c->rows ? h : 0;
  }
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* now = frame->pixels + std::size_t(y) * std::size_t(w);
    WlPaintSpan span = {0, w - 1};
    if (committed) {
      // The span of the row that differs: an enlarged picture is mostly memory written, and a
      // frame seldom changes everywhere.
      const uint32_t* before = committed + std::size_t(y) * std::size_t(w);
      if (same_row(now, before, std::size_t(w))) {
        span = {w, -1};
      } else {
        while (now[span.left] == before[span.left]) ++span.left;
        while (now[span.right] == before[span.right]) --span.right;
      }
    }
    if (c->rows) c->rows[y] = span;
    if (span.left > span.right) continue;
    if (c->first > c->last) c->first = y;
    c->last = y;
  }
  return c->first <= c->last;
}

void wlpaint_note(WlPaintBuffer* b, const WlPaintChanges& c) {
  if (!b || !b->lacks) return;
  // Without the changes' spans, or for another frame size, the buffer lacks everything.
  if (!c.rows || c.width != b->lacks_w || c.height != b->lacks_h) {
    drop_lacks(b);
    return;
  }
  for (int32_t y = c.first; y <= c.last; ++y) {
    const WlPaintSpan& add = c.rows[y];
    if (add.left > add.right) continue;
    WlPaintSpan& has = b->lacks[y];
    has.left = std::min(has.left, add.left);
    has.right = std::max(has.right, add.right);
  }
}

void wlpaint_forget(WlPaintBuffer* b) {
  if (!b) return;
  drop_lacks(b);
  b->framed_valid = false;
}

void wlpaint_free_changes(WlPaintChanges* c) {
  if (!c) return;
  std::free(c->rows);
  c->rows = nullptr;
  c->width = c->height = 0;
}

bool wlpaint_draw(WlPaintBuffer* b, const Image* frame) {
  if (!b || !b->pixels || b->width < 1 || b->height < 1 || !img_valid(frame) || frame->width < 1 ||
      frame->height < 1)
    return false;
  const WinFit fit = winfit_layout(b->width, b->height, frame->width, frame->height);
  const bool anew = !b->framed_valid || !same_fit(b->framed, fit);
  if (anew) {
    draw_margins(fit, b);
    b->framed = fit;
    b->framed_valid = true;
    drop_lacks(b);
  }
  if (b->lacks && (b->lacks_w != frame->width || b->lacks_h != frame->height)) drop_lacks(b);

  // The frame pixels that land in the buffer. Only a picture at scale 1 is larger than the
  // buffer (the layout's largest multiple that fits is at least 1): it loses as much on each side.
  const int32_t s = fit.scale;
  const int32_t fx = fit.x < 0 ? -fit.x : 0, fy = fit.y < 0 ? -fit.y : 0;
  const int32_t dx = std::max(fit.x, 0), dy = std::max(fit.y, 0);
  const int32_t cols = std::min(frame->width - fx, (b->width - dx) / s);
  const int32_t rows = std::min(frame->height - fy, (b->height - dy) / s);
  const std::size_t stride = std::size_t(b->width);
  for (int32_t r = 0; r < rows; ++r) {
    int32_t left = 0, right = cols - 1;
    if (b->lacks) {
      const WlPaintSpan& lack = b->lacks[fy + r];
      left = std::max(lack.left - fx, 0);
      right = std::min(lack.right - fx, cols - 1);
      if (left > right) continue;
    }
    const uint32_t* src = frame->pixels + std::size_t(fy + r) * std::size_t(frame->width) + std::size_t(fx);
    put_span(src + left, right - left + 1, s,
             b->pixels + std::size_t(dy + r * s) * stride + std::size_t(dx + left * s), stride);
  }
#if defined(__SSE2__)
  // The streamed stores are seen by everyone before the buffer is handed over.
  _mm_sfence();
#endif

  // The buffer holds the frame now; without the memory for its spans it draws it all next time.
  if (!b->lacks) {
    b->lacks = static_cast<WlPaintSpan*>(std::malloc(std::size_t(frame->height) * sizeof(WlPaintSpan)));
    b->lacks_w = b->lacks ? frame->width : 0;
    b->lacks_h = b->lacks ? frame->height : 0;
  }
  if (b->lacks) std::fill_n(b->lacks, frame->height, WlPaintSpan{frame->width, -1});
  return anew;
}

WlPaintRect wlpaint_band(const WlPaintBuffer& b, int32_t first, int32_t last) {
  const WinFit& fit = b.framed;
  const int32_t x = std::max(fit.x, 0);
  const int32_t top = std::max(fit.y + first * fit.scale, 0);
  const int32_t bottom = std::min(fit.y + (last + 1) * fit.scale, b.height);
  return {x, top, std::min(fit.x + fit.width, b.width) - x, std::max(bottom - top, 0)};
}
