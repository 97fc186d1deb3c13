// The Wayland window's buffers at whole and fractional scales, and the picture each one holds:
// the sizes a compositor's scale gives, cases the machine's own compositors cannot show (none of
// them offers fractional scales).
#include <gtest/gtest.h>

#include "platform/desktop/winfit.h"
#include "platform/wayland/wlfit.h"

namespace {

struct BufferCase {
  const char* what;
  int32_t logical_w, logical_h, whole, scale120;
  int32_t width, height, buffer_scale;
  bool viewport;
  int32_t picture_scale;   // the frame's multiple in that buffer
};

TEST(WlFit, BufferAndPictureAtEachScale) {
  const BufferCase cases[] = {
      {"fixed window, scale 1", 256, 256, 1, 0, 256, 256, 1, false, 1},
      {"fixed window, scale 2", 256, 256, 2, 0, 512, 512, 2, false, 2},
      {"fixed window, scale 3", 256, 256, 3, 0, 768, 768, 3, false, 3},
      {"fullscreen 2560 x 1440 at scale 2: 5 x, not 2 x 2", 1280, 720, 2, 0, 2560, 1440, 2, false, 5},
      {"fullscreen 3840 x 2160 at scale 2", 1920, 1080, 2, 0, 3840, 2160, 2, false, 8},
      {"fullscreen 3840 x 2160 at scale 1", 3840, 2160, 1, 0, 3840, 2160, 1, false, 8},
      {"125 %: the frame at 1 x in 320 pixels", 256, 256, 2, 150, 320, 320, 1, true, 1},
      {"150 %: a 512 window is 768 pixels, 3 x", 512, 512, 2, 180, 768, 768, 1, true, 3},
      {"150 %: the fixed window", 256, 256, 2, 180, 384, 384, 1, true, 1},
      {"175 %: 512 logical is 896 pixels, 3 x", 512, 512, 2, 210, 896, 896, 1, true, 3},
      {"175 %: fullscreen 2560 x 1440 (1463 x 823 logical)", 1463, 823, 2, 210, 2560, 1440, 1, true, 5},
      {"150 %: fullscreen 2560 x 1440 (1707 x 960), rounded half away from zero", 1707, 960, 2, 180, 2561, 1440, 1,
       true, 5},
      {"120ths of 1: the viewport with the logical size", 256, 256, 1, 120, 256, 256, 1, true, 1},
      {"200 % through the fractional scale", 640, 480, 2, 240, 1280, 960, 1, true, 3},
      {"a third: 1 / 120 rounds up to a pixel", 1, 1, 1, 40, 1, 1, 1, true, 1},
      {"no size yet is one logical pixel", 0, -5, 2, 0, 2, 2, 2, false, 1},
      {"a whole scale out of range is 1", 256, 256, 0, 0, 256, 256, 1, false, 1},
      {"a huge whole scale is 16", 256, 256, 40, 0, 4096, 4096, 16, false, 16},
      {"the side bound keeps a whole multiple of the scale", 10000, 300, 3, 0, 16383, 900, 3, false, 3},
      {"the side bound at a fractional scale", 20000, 100, 1, 240, 16384, 200, 1, true, 0},
  };
  for (const BufferCase& c : cases) {
    const WlFitBuffer b = wlfit_buffer(c.logical_w, c.logical_h, c.whole, c.scale120);
    EXPECT_EQ(b.width, c.width) << c.what;
    EXPECT_EQ(b.height, c.height) << c.what;
    EXPECT_EQ(b.buffer_scale, c.buffer_scale) << c.what;
    EXPECT_EQ(b.viewport, c.viewport) << c.what;
    if (c.picture_scale > 0) {
      EXPECT_EQ(winfit_layout(b.width, b.height, 256, 256).scale, c.picture_scale) << c.what;
    }
    // set_buffer_scale requires a buffer of whole multiples of the scale.
    EXPECT_EQ(b.width % b.buffer_scale, 0) << c.what;
    EXPECT_EQ(b.height % b.buffer_scale, 0) << c.what;
  }
}

TEST(WlFit, WholeScaleFollowsTheOutputsTheSurfaceIsOn) {
  const int32_t scales[] = {1, 2, 3};
  const bool none[] = {false, false, false};
  const bool first[] = {true, false, false};
  const bool second[] = {false, true, false};
  const bool first_and_second[] = {true, true, false};
  EXPECT_EQ(wlfit_whole_scale(scales, none, 3), 3);   // before it is on one: the largest
  EXPECT_EQ(wlfit_whole_scale(scales, first, 3), 1);
  EXPECT_EQ(wlfit_whole_scale(scales, second, 3), 2);
  EXPECT_EQ(wlfit_whole_scale(scales, first_and_second, 3), 2);
  EXPECT_EQ(wlfit_whole_scale(scales, nullptr, 3), 3);
  EXPECT_EQ(wlfit_whole_scale(nullptr, nullptr, 0), 1);
  const int32_t bad[] = {0, -2};
  EXPECT_EQ(wlfit_whole_scale(bad, nullptr, 2), 1);
}

}  // namespace
