// The video's plane enlargement: the row-copying version gives the reference's every sample, for
// every scale, on random planes of odd sizes with padded rows; an even scale keeps each pixel's
// exact chroma.
#include "recorder/yuvscale.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Planes {
  std::vector<uint8_t> bytes[3];
  YuvPlanes view{};
  Planes(int32_t luma_w, int32_t luma_h, int32_t chroma_w, int32_t chroma_h, uint8_t fill) {
    const int32_t w[3] = {luma_w, chroma_w, chroma_w}, h[3] = {luma_h, chroma_h, chroma_h};
    for (int p = 0; p < 3; ++p) {
      view.stride[p] = w[p] + 5;   // padded rows, as the encoders' frames have
      bytes[p].assign(std::size_t(view.stride[p]) * std::size_t(h[p]), fill);
      view.data[p] = bytes[p].data();
    }
  }
};

}  // namespace

TEST(YuvScaleTest, FastEqualsReference) {
  constexpr int32_t kWidth = 37, kHeight = 23;
  std::mt19937 random(20150812);
  Planes in(kWidth, kHeight, kWidth, kHeight, 0);
  for (auto& plane : in.bytes) {
    for (uint8_t& b : plane) b = uint8_t(random());
  }
  for (int32_t scale = 1; scale <= 8; ++scale) {
    const int32_t w = kWidth * scale, h = kHeight * scale;
    Planes fast(w, h, w / 2, h / 2, 0xaa), reference(w, h, w / 2, h / 2, 0xaa);
    yuvscale_enlarge(in.view, kWidth, kHeight, scale, fast.view);
    yuvscale_enlarge_reference(in.view, kWidth, kHeight, scale, reference.view);
    for (int p = 0; p < 3; ++p) {
      const auto& a = fast.bytes[p];
      const auto& b = reference.bytes[p];
      std::size_t i = 0;
      while (i < a.size() && a[i] == b[i]) ++i;
      ASSERT_EQ(i, a.size()) << "scale " << scale << ", plane " << p << ": first difference at row "
                             << i / std::size_t(fast.view.stride[p]) << ", column " << i % std::size_t(fast.view.stride[p])
                             << ": " << int(a[i]) << " against " << int(b[i]);
    }
    if (scale % 2 == 0) {
      // The chroma of the output pixel at (scale x, scale y) is the show pixel's (x, y).
      EXPECT_EQ(fast.view.data[1][std::ptrdiff_t(scale / 2) * 11 * fast.view.stride[1] + scale / 2 * 7],
                in.view.data[1][11 * in.view.stride[1] + 7]);
    }
  }
}
