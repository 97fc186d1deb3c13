// The picture's place in a window of any size, the bars around it, --scale auto, and both ways
// of enlarging: the client's row copies against the per-pixel reference, and the render
// transform's step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/desktop/winfit.h"

namespace {

struct LayoutCase {
  int32_t window_w, window_h;
  WinFit want;
};

TEST(WinFitLayout, LargestWholeMultipleCentred) {
  const LayoutCase cases[] = {
      {256, 256, {1, 0, 0, 256, 256}},            // the unscaled window: exactly as before
      {768, 768, {3, 0, 0, 768, 768}},            // --scale 3
      {1000, 700, {2, 244, 94, 512, 512}},        // a scaled window resized
      {1272, 756, {2, 380, 122, 512, 512}},       // tiled by a window manager
      {3840, 2160, {8, 896, 56, 2048, 2048}},     // fullscreen on 4K
      {1920, 1080, {4, 448, 28, 1024, 1024}},
      {511, 4000, {1, 127, 1872, 256, 256}},      // the narrow side decides
      {200, 200, {1, -28, -28, 256, 256}},        // smaller than the frame: cut evenly
      {257, 255, {1, 0, -1, 256, 256}},
  };
  for (const LayoutCase& c : cases) {
    const WinFit f = winfit_layout(c.window_w, c.window_h, 256, 256);
    EXPECT_EQ(f.scale, c.want.scale) << c.window_w << "x" << c.window_h;
    EXPECT_EQ(f.x, c.want.x) << c.window_w << "x" << c.window_h;
    EXPECT_EQ(f.y, c.want.y) << c.window_w << "x" << c.window_h;
    EXPECT_EQ(f.width, c.want.width) << c.window_w << "x" << c.window_h;
    EXPECT_EQ(f.height, c.want.height) << c.window_w << "x" << c.window_h;
  }
}

// The bars and the picture together cover every pixel of the window exactly once.
TEST(WinFitLayout, BarsAndPictureTileTheWindow) {
  const int32_t sizes[][2] = {{256, 256}, {1000, 700}, {700, 1000}, {513, 300}, {200, 200}, {300, 200}, {768, 768}};
  for (const auto& s : sizes) {
    const int32_t w = s[0], h = s[1];
    const WinFit f = winfit_layout(w, h, 256, 256);
    std::vector<int> covered(std::size_t(w * h), 0);
    auto paint = [&](int32_t x0, int32_t y0, int32_t rw, int32_t rh) {
      for (int32_t y = std::max(y0, 0); y < std::min(y0 + rh, h); ++y)
        for (int32_t x = std::max(x0, 0); x < std::min(x0 + rw, w); ++x) ++covered[std::size_t(y * w + x)];
    };
    WinFitRect bars[4];
    const int32_t n = winfit_margins(f, w, h, bars);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_GT(bars[i].width, 0);
      EXPECT_GT(bars[i].height, 0);
      paint(bars[i].x, bars[i].y, bars[i].width, bars[i].height);
    }
    paint(f.x, f.y, f.width, f.height);
    for (std::size_t i = 0; i < covered.size(); ++i) {
      ASSERT_EQ(covered[i], 1) << w << "x" << h << ": pixel (" << i % std::size_t(w) << ", " << i / std::size_t(w) << ")";
    }
  }
}

TEST(WinFitLayout, AutoScaleFitsHalfTheScreenHeight) {
  const int32_t cases[][3] = {
      {1920, 1080, 2}, {2560, 1440, 2}, {3840, 2160, 4}, {1366, 768, 1}, {640, 480, 1},
      {7680, 4320, 8}, {15360, 8640, 8}, {100, 100, 1}, {512, 4000, 2},   // never wider than the screen
  };
  for (const auto& c : cases) EXPECT_EQ(winfit_auto_scale(c[0], c[1], 256, 8), c[2]) << c[0] << "x" << c[1];
}

std::vector<uint8_t> random_bytes(std::size_t n, unsigned seed) {
  std::srand(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = uint8_t(std::rand());
  return v;
}

// Every pixel size and scale on random pixels, with padded rows whose padding stays untouched.
// Narrow pictures, and wide ones whose rows are copied past the caches (rows of 4096 bytes and
// more), into rows that start on any byte.
TEST(WinFitEnlarge, RowCopiesEqualReferenceOnRandomPixels) {
  struct Size {
    int32_t w, h;
  };
  for (const Size size : {Size{19, 7}, Size{300, 3}}) {
    const int32_t w = size.w, h = size.h;
    for (int32_t bytes = 1; bytes <= 4; ++bytes) {
      const int32_t src_stride = w * bytes + 3;
      const std::vector<uint8_t> src = random_bytes(std::size_t(src_stride * h), unsigned(bytes));
      for (int32_t scale = 1; scale <= 8; ++scale) {
        const int32_t dst_stride = w * scale * bytes + 5;
        std::vector<uint8_t> fast(std::size_t(dst_stride * h * scale + 1), 0xaa), slow = fast;
        // One byte in: no row starts on a 16-byte boundary.
        ASSERT_TRUE(winfit_enlarge(src.data(), src_stride, w, h, bytes, scale, fast.data() + 1, dst_stride));
        ASSERT_TRUE(winfit_enlarge_reference(src.data(), src_stride, w, h, bytes, scale, slow.data() + 1, dst_stride));
        for (std::size_t i = 0; i < fast.size(); ++i) {
          ASSERT_EQ(fast[i], slow[i]) << w << " wide, " << bytes << " bytes, scale " << scale
                                      << ": first difference at byte " << i << " (both values above)";
        }
        EXPECT_EQ(fast[0], 0xaa) << "written before the picture";
        for (int32_t y = 0; y < h * scale; ++y)
          ASSERT_EQ(fast[std::size_t(y * dst_stride + dst_stride)], 0xaa) << "padding written, row " << y;
      }
    }
  }
}

TEST(WinFitEnlarge, RefusesWhatItCannotWrite) {
  std::vector<uint8_t> src(64, 1), dst(1024, 0xaa);
  EXPECT_FALSE(winfit_enlarge(src.data(), 8, 4, 2, 5, 2, dst.data(), 64));    // no such pixel size
  EXPECT_FALSE(winfit_enlarge(src.data(), 8, 4, 2, 2, 0, dst.data(), 64));    // scale below 1
  EXPECT_FALSE(winfit_enlarge(src.data(), 7, 4, 2, 2, 2, dst.data(), 64));    // source rows too short
  EXPECT_FALSE(winfit_enlarge(src.data(), 8, 4, 2, 2, 2, dst.data(), 15));    // destination rows too short
  EXPECT_FALSE(winfit_enlarge(nullptr, 8, 4, 2, 2, 2, dst.data(), 64));
  EXPECT_EQ(dst, std::vector<uint8_t>(1024, 0xaa));
}

// The server enlarges every scale the window can have, up to 4K fullscreen and beyond, each
// picture pixel sampling its own frame pixel; past what 16.16 fixed point can hold, the client
// enlarges instead.
TEST(WinFitRender, AStepSamplesEveryBlockExactly) {
  for (int32_t scale = 1; scale <= 16; ++scale) {
    const int32_t step = winfit_render_step(scale, 256 * scale);
    ASSERT_NE(step, 0) << "scale " << scale;
    EXPECT_LE(std::abs(step - 65536 / scale), 1) << "scale " << scale;
  }
  EXPECT_EQ(winfit_render_step(3, 256 * 1000), 0);
  EXPECT_EQ(winfit_render_sample(32768, 1), 0);   // the centre 1.5 of a picture at 2x is in frame pixel 0
  EXPECT_EQ(winfit_render_sample(32768, 2), 1);
}

}  // namespace
