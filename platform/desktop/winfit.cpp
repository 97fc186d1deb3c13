// WINFIT: the picture's place in the window and the two ways of enlarging it.
#include "platform/desktop/winfit.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int64_t kOne = 65536;   // 1.0 in the render transform's 16.16 fixed point

// One block of `scale` copies of each pixel of a row, the first row of each block; the block's
// other rows are copies of it.
template <int Bytes>
void enlarge_row(const uint8_t* src, int32_t width, int32_t scale, uint8_t* dst) {
  for (int32_t x = 0; x < width; ++x, src += Bytes) {
    if constexpr (Bytes == 4) {
      uint32_t v;
      std::memcpy(&v, src, 4);
      for (int32_t k = 0; k < scale; ++k, dst += 4) std::memcpy(dst, &v, 4);
    } else if constexpr (Bytes == 2) {
      uint16_t v;
      std::memcpy(&v, src, 2);
      for (int32_t k = 0; k < scale; ++k, dst += 2) std::memcpy(dst, &v, 2);
    } else {
      for (int32_t k = 0; k < scale; ++k, dst += Bytes) std::memcpy(dst, src, Bytes);
    }
  }
}

// Rows of a large picture are copied past the caches: the picture is far larger than they are, is
// read next by another process (the display server), and a store that bypasses them does not
// first read the line it overwrites.
constexpr std::size_t kStreamRowBytes = 4096;

void copy_row(uint8_t* dst, const uint8_t* src, std::size_t n) {
#if defined(__SSE2__)
  if (n >= kStreamRowBytes) {
    // Plain stores up to the first 16-byte boundary of the destination, then whole streamed
    // blocks, then the tail.
    const std::size_t head = std::min(n, std::size_t((16 - (reinterpret_cast<std::uintptr_t>(dst) & 15)) & 15));
    std::memcpy(dst, src, head);
    std::size_t i = head;
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), v);
    }
    std::memcpy(dst + i, src + i, n - i);
    return;
  }
#endif
  std::memcpy(dst, src, n);
}

template <int Bytes>
void enlarge_rows(const uint8_t* src, int32_t src_stride, int32_t width, int32_t height, int32_t scale,
                  uint8_t* dst, int32_t dst_stride) {
  const std::size_t row_bytes = std::size_t(width) * std::size_t(scale) * Bytes;
  for (int32_t y = 0; y < height; ++y, src += src_stride) {
    uint8_t* first = dst;
    enlarge_row<Bytes>(src, width, scale, first);
    dst += dst_stride;
    for (int32_t k = 1; k < scale; ++k, dst += dst_stride) copy_row(dst, first, row_bytes);
  }
#if defined(__SSE2__)
  // The streamed stores are seen by everyone before the picture is handed over.
  if (row_bytes >= kStreamRowBytes) _mm_sfence();
#endif
}

bool enlarge_args(const uint8_t* src, int32_t src_stride, int32_t width, int32_t height, int32_t bytes,
                  int32_t scale, const uint8_t* dst, int32_t dst_stride) {
  return src && dst && width >= 0 && height >= 0 && bytes >= 1 && bytes <= 4 && scale >= 1 && scale <= 64 &&
         int64_t(src_stride) >= int64_t(width) * bytes && int64_t(dst_stride) >= int64_t(width) * scale * bytes;
}

}  // namespace

WinFit winfit_layout(int32_t window_w, int32_t window_h, int32_t frame_w, int32_t frame_h) {
  window_w = std::max(window_w, 1);
  window_h = std::max(window_h, 1);
  frame_w = std::max(frame_w, 1);
  frame_h = std::max(frame_h, 1);
  const int32_t scale = std::max(1, std::min(window_w / frame_w, window_h / frame_h));
  WinFit fit;
  fit.scale = scale;
  fit.width = frame_w * scale;
  fit.height = frame_h * scale;
  // Halves rounded down, also below 0: a window narrower than the frame loses as much on the
  // left as on the right.
  fit.x = (window_w - fit.width) >> 1;
  fit.y = (window_h - fit.height) >> 1;
  return fit;
}

int32_t winfit_margins(const WinFit& fit, int32_t window_w, int32_t window_h, WinFitRect out[4]) {
  int32_t n = 0;
  const int32_t top = std::max(fit.y, 0);
  const int32_t bottom = std::min(fit.y + fit.height, window_h);
  if (top > 0) out[n++] = {0, 0, window_w, top};
  if (bottom < window_h) out[n++] = {0, bottom, window_w, window_h - bottom};
  if (bottom > top) {
    const int32_t left = std::max(fit.x, 0);
    const int32_t right = std::min(fit.x + fit.width, window_w);
    if (left > 0) out[n++] = {0, top, left, bottom - top};
    if (right < window_w) out[n++] = {right, top, window_w - right, bottom - top};
  }
  return n;
}

int32_t winfit_auto_scale(int32_t screen_w, int32_t screen_h, int32_t frame, int32_t most) {
  if (frame < 1) return 1;
  const int32_t scale = std::min(screen_h / 2 / frame, screen_w / frame);
  return std::clamp(scale, 1, std::max(most, 1));
}

bool winfit_enlarge(const uint8_t* src, int32_t src_stride, int32_t width, int32_t height, int32_t bytes,
                  int32_t scale, uint8_t* dst, int32_t dst_stride) {
  if (!enlarge_args(src, src_stride, width, height, bytes, scale, dst, dst_stride)) return false;
  // The pixel size is chosen once per picture, not per pixel.
  switch (bytes) {
    case 1: enlarge_rows<1>(src, src_stride, width, height, scale, dst, dst_stride); break;
    case 2: enlarge_rows<2>(src, src_stride, width, height, scale, dst, dst_stride); break;
    case 3: enlarge_rows<3>(src, src_stride, width, height, scale, dst, dst_stride); break;
    default: enlarge_rows<4>(src, src_stride, width, height, scale, dst, dst_stride); break;
  }
  return true;
}

bool winfit_enlarge_reference(const uint8_t* src, int32_t src_stride, int32_t width, int32_t height, int32_t bytes,
                            int32_t scale, uint8_t* dst, int32_t dst_stride) {
  if (!enlarge_args(src, src_stride, width, height, bytes, scale, dst, dst_stride)) return false;
  for (int32_t y = 0; y < height * scale; ++y) {
    for (int32_t x = 0; x < width * scale; ++x) {
      const uint8_t* from = src + std::size_t(y / scale) * std::size_t(src_stride) + std::size_t(x / scale) * std::size_t(bytes);
      uint8_t* to = dst + std::size_t(y) * std::size_t(dst_stride) + std::size_t(x) * std::size_t(bytes);
      for (int32_t b = 0; b < bytes; ++b) to[b] = from[b];
    }
  }
  return true;
}

// The server's pixel code maps a picture pixel's centre (x + 1/2, in 16.16) through the
// transform with a rounded product, then takes the nearest frame pixel as the integer part of
// the result less one 65536th (so that a centre on an edge goes to the pixel before it).
int32_t winfit_render_sample(int32_t step, int32_t x) {
  const int64_t centre = int64_t(x) * kOne + kOne / 2;
  const int64_t at = (int64_t(step) * centre + kOne / 2) >> 16;
  return int32_t((at - 1) >> 16);
}

int32_t winfit_render_step(int32_t scale, int32_t size) {
  if (scale < 1 || size < 0) return 0;
  const int32_t nearest = int32_t((kOne + scale / 2) / scale);
  // The nearest step first, then its neighbours: 1/scale is seldom a whole number of 65536ths.
  for (int32_t step : {nearest, nearest + 1, nearest - 1}) {
    bool exact = true;
    for (int32_t x = 0; x < size && exact; ++x) exact = winfit_render_sample(step, x) == x / scale;
    if (exact) return step;
  }
  return 0;
}
