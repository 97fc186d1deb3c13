// YUVSCALE: the enlargement of the video's planes. Each output row is made once per show row and
// copied for the rows of the same block; the reference computes every sample on its own.
#include "recorder/yuvscale.h"

#include <cstring>
#include <vector>

namespace {

uint8_t* row(const YuvPlanes& p, int plane, int32_t y) { return p.data[plane] + std::ptrdiff_t(y) * p.stride[plane]; }

// One show row's samples, each repeated kTimes times. A count known when compiling makes the
// repetition plain stores instead of a call to memset per sample.
template <int32_t kTimes>
void repeat_row(const uint8_t* src, int32_t count, uint8_t* dst) {
  for (int32_t x = 0; x < count; ++x) {
    const uint8_t v = src[x];
    for (int32_t k = 0; k < kTimes; ++k) *dst++ = v;
  }
}

void repeat_samples(const uint8_t* src, int32_t count, int32_t times, uint8_t* dst) {
  switch (times) {
    case 1: return repeat_row<1>(src, count, dst);
    case 2: return repeat_row<2>(src, count, dst);
    case 3: return repeat_row<3>(src, count, dst);
    case 4: return repeat_row<4>(src, count, dst);
    case 5: return repeat_row<5>(src, count, dst);
    case 6: return repeat_row<6>(src, count, dst);
    case 7: return repeat_row<7>(src, count, dst);
    case 8: return repeat_row<8>(src, count, dst);
    default:
      for (int32_t x = 0; x < count; ++x) {
        for (int32_t k = 0; k < times; ++k) *dst++ = src[x];
      }
  }
}

}  // namespace

void yuvscale_enlarge(const YuvPlanes& in, int32_t width, int32_t height, int32_t scale, const YuvPlanes& out) {
  if (width <= 0 || height <= 0 || scale < 1) return;
  const int32_t n = scale;
  const int32_t out_w = width * n;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* first = row(out, 0, y * n);
    repeat_samples(row(in, 0, y), width, n, first);
    for (int32_t k = 1; k < n; ++k) std::memcpy(row(out, 0, y * n + k), first, std::size_t(out_w));
  }
  const int32_t chroma_w = out_w / 2, chroma_h = height * n / 2;
  if (n % 2 == 0) {
    // Each 2 x 2 block of output pixels lies within one show pixel: its chroma is that pixel's.
    const int32_t half = n / 2;
    for (int plane = 1; plane <= 2; ++plane) {
      for (int32_t y = 0; y < height; ++y) {
        uint8_t* first = row(out, plane, y * half);
        repeat_samples(row(in, plane, y), width, half, first);
        for (int32_t k = 1; k < half; ++k) std::memcpy(row(out, plane, y * half + k), first, std::size_t(chroma_w));
      }
    }
    return;
  }
  // An odd scale: a 2 x 2 block may straddle two show pixels in each direction. The show columns
  // of each chroma column are worked out once.
  std::vector<int32_t> left(static_cast<std::size_t>(chroma_w)), right(static_cast<std::size_t>(chroma_w));
  for (int32_t cx = 0; cx < chroma_w; ++cx) {
    left[std::size_t(cx)] = 2 * cx / n;
    right[std::size_t(cx)] = (2 * cx + 1) / n;
  }
  for (int plane = 1; plane <= 2; ++plane) {
    for (int32_t cy = 0; cy < chroma_h; ++cy) {
      const uint8_t* r0 = row(in, plane, 2 * cy / n);
      const uint8_t* r1 = row(in, plane, (2 * cy + 1) / n);
      uint8_t* dst = row(out, plane, cy);
      for (int32_t cx = 0; cx < chroma_w; ++cx) {
        const int32_t c0 = left[std::size_t(cx)], c1 = right[std::size_t(cx)];
        dst[cx] = uint8_t((r0[c0] + r0[c1] + r1[c0] + r1[c1] + 2) >> 2);
      }
    }
  }
}

void yuvscale_enlarge_reference(const YuvPlanes& in, int32_t width, int32_t height, int32_t scale,
                                const YuvPlanes& out) {
  if (width <= 0 || height <= 0 || scale < 1) return;
  const int32_t n = scale;
  const int32_t out_w = width * n, out_h = height * n;
  for (int32_t y = 0; y < out_h; ++y) {
    for (int32_t x = 0; x < out_w; ++x) row(out, 0, y)[x] = row(in, 0, y / n)[x / n];
  }
  for (int plane = 1; plane <= 2; ++plane) {
    for (int32_t cy = 0; cy < out_h / 2; ++cy) {
      const uint8_t* r0 = row(in, plane, 2 * cy / n);
      const uint8_t* r1 = row(in, plane, (2 * cy + 1) / n);
      for (int32_t cx = 0; cx < out_w / 2; ++cx) {
        const int32_t c0 = 2 * cx / n, c1 = (2 * cx + 1) / n;
        row(out, plane, cy)[cx] = uint8_t((r0[c0] + r0[c1] + r1[c0] + r1[c1] + 2) >> 2);
      }
    }
  }
}
