// The Wayland window's buffers at whole and fractional scales, and the picture each one holds:
// the sizes a compositor's scale gives, cases the machine's own compositors cannot show (none of
// them offers fractional scales).
#include <gtest/gtest.h>

#include "platform/desktop/winfit.h"
#include "platform/wayland/wlfit.h"

namespace {

// Each row gives the inputs of wlfit_buffer (the logical size, the whole scale and the fractional
// scale in 120ths, 0 when none is told) and what must come out. picture_scale is the multiple
// winfit_layout gives a 256 x 256 frame in the resulting buffer; 0 skips that check.
struct BufferCase {
  const char* what;
  int32_t logical_w, logical_h, whole, scale120;
  int32_t width, height, buffer_scale;
  bool viewport;
  int32_t picture_scale;   // the frame's multiple in that buffer
};

TEST(WlFit, BufferAndPictureAtEachScale) {
  // The picture's multiple comes from the buffer's own pixels, not the logical size times the
  // scale. For 2560 x 1440, 1440 / 256 is 5.6, so the frame is drawn at 5 x rather than 2 x 2. A
  // fractional scale multiplies by scale120 / 120 and rounds half away from zero: 1707 * 180 / 120
  // is 2560.5, giving 2561.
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
  // In the side-bound rows, the whole-scale case caps 30000 at 16383, the largest multiple of 3
  // that fits. The fractional case caps 40000 at 16384 while its height stays 200, so its picture
  // check is skipped.
  for (const BufferCase& c : cases) {
    const WlFitBuffer b = wlfit_buffer(c.logical_w, c.logical_h, c.whole, c.scale120);
    EXPECT_EQ(b.width, c.width) << c.what;
    EXPECT_EQ(b.height, c.height) << c.what;
    EXPECT_EQ(b.buffer_scale, c.buffer_scale) << c.what;
    EXPECT_EQ(b.viewport, c.viewport) << c.what;
    // Skipped only where the row's picture_scale is 0.
    if (c.picture_scale > 0) {
      EXPECT_EQ(winfit_layout(b.width, b.height, 256, 256).scale, c.picture_scale) << c.what;
    }
    // set_buffer_scale requires a buffer of whole multiples of the scale.
    EXPECT_EQ(b.width % b.buffer_scale, 0) << c.what;
    // Every viewport row expects buffer_scale 1, so for those rows these two checks always pass.
    EXPECT_EQ(b.height % b.buffer_scale, 0) << c.what;
  }
}

// Each row gives the logical size, the output's mode and its transform for wlfit_output_buffer.
// taken says whether the mode's pixels are used; width and height are expected only when it is.
struct OutputCase {
  const char* what;
  int32_t logical_w, logical_h, mode_w, mode_h, transform;
  bool taken;
  int32_t width, height;   // the buffer when taken
  int32_t picture_scale;   // the frame's multiple in it
};

// A fullscreen surface in the output's own pixels, where the compositor tells no fractional scale.
TEST(WlFit, FullscreenBufferOfTheOutputsMode) {
  // Transforms 1 and 7 swap the mode's sides, and 2 does not. A logical shape that does not match
  // the mode is refused: a portrait size with transform 0, or 16:9 against 16:10. A logical width
  // of 1706 gives a buffer 2559 wide, not the mode's 2560.
  const OutputCase cases[] = {
      {"150 % on 3840 x 2160: 8 x, where scale 2 gives 11 x shrunk", 2560, 1440, 3840, 2160, 0, true, 3840, 2160, 8},
      {"150 % on 2560 x 1440: the logical width rounded (1707)", 1707, 960, 2560, 1440, 0, true, 2560, 1440, 5},
      {"150 % on 2560 x 1440: rounded down (1706), drawn 2559 wide", 1706, 960, 2560, 1440, 0, true, 2559, 1440, 5},
      {"125 % on 1920 x 1080", 1536, 864, 1920, 1080, 0, true, 1920, 1080, 4},
      {"turned a quarter: the mode's sides swap", 1440, 2560, 3840, 2160, 1, true, 2160, 3840, 8},
      {"turned a quarter and flipped", 1440, 2560, 3840, 2160, 7, true, 2160, 3840, 8},
      {"turned half way: no swap", 2560, 1440, 3840, 2160, 2, true, 3840, 2160, 8},
      {"a turn nobody told: another shape", 1440, 2560, 3840, 2160, 0, false, 0, 0, 0},
      {"another output's mode (16:10 against 16:9)", 1920, 1080, 1920, 1200, 0, false, 0, 0, 0},
      {"no mode known", 2560, 1440, 0, 0, 0, false, 0, 0, 0},
      {"no size configured", 0, 0, 3840, 2160, 0, false, 0, 0, 0},
      {"a mode beyond the side bound", 10000, 5000, 20000, 10000, 0, false, 0, 0, 0},
  };
  for (const OutputCase& c : cases) {
    // The -1 fill shows that a refused call leaves the record unwritten; only the width is
    // checked.
    WlFitBuffer b = {-1, -1, -1, false};
    EXPECT_EQ(wlfit_output_buffer(c.logical_w, c.logical_h, c.mode_w, c.mode_h, c.transform, &b), c.taken) << c.what;
    if (!c.taken) {
      EXPECT_EQ(b.width, -1) << c.what;
      continue;
    }
    EXPECT_EQ(b.width, c.width) << c.what;
    EXPECT_EQ(b.height, c.height) << c.what;
    // Every taken case draws one buffer pixel per output pixel and maps it back through the
    // viewport.
    EXPECT_EQ(b.buffer_scale, 1) << c.what;
    EXPECT_TRUE(b.viewport) << c.what;
    EXPECT_EQ(winfit_layout(b.width, b.height, 256, 256).scale, c.picture_scale) << c.what;
  }
  // A null out-pointer is refused even for a mode that would otherwise be taken.
  EXPECT_FALSE(wlfit_output_buffer(2560, 1440, 3840, 2160, 0, nullptr));
}

// Each row gives the cursor size in logical pixels and the surface scale in 120ths. theme_size is
// the size asked of the theme. image and hotspot are what the theme gave, and the last two fields
// are those mapped back to logical pixels.
struct CursorCase {
  const char* what;
  int32_t size, scale120;
  bool viewporter;
  int32_t image, hotspot;      // the theme's image side and hotspot, in its pixels
  int32_t theme_size, buffer_scale;
  bool viewport;
  int32_t logical_side, logical_hotspot;
};

// The arrow as sharp as the picture: loaded at the surface's real scale, mapped back onto its
// logical size.
TEST(WlFit, CursorAtTheSurfacesScale) {
  // Worked row at 150 % with only 32 in the theme: 24 * 180 / 120 asks for 36, and the 32 image
  // maps back to 32 * 120 / 180 = 21.3, giving 21. The hotspot 5 maps to 3. At scale 3, 32 is no
  // multiple of 3, so buffer scale 1 is used with a viewport. Without a viewporter the image stays
  // 32 logical pixels.
  const CursorCase cases[] = {
      {"scale 1", 24, 120, true, 24, 4, 24, 1, false, 24, 4},
      {"scale 2", 24, 240, true, 48, 8, 48, 2, false, 24, 4},
      {"scale 2 without a viewporter", 24, 240, false, 48, 8, 48, 2, false, 24, 4},
      {"scale 2, a hotspot between two logical pixels rounds up", 24, 240, true, 48, 7, 48, 2, false, 24, 4},
      {"150 %: 36 pixels on 24 logical", 24, 180, true, 36, 6, 36, 1, true, 24, 4},
      {"125 %: 30 pixels", 24, 150, true, 30, 5, 30, 1, true, 24, 4},
      {"150 %, the theme has only 32: its logical side follows", 24, 180, true, 32, 5, 36, 1, true, 21, 3},
      {"150 % without a viewporter: the next whole scale", 24, 180, false, 48, 8, 48, 2, false, 24, 4},
      {"scale 3, the theme has only 32: no buffer scale it breaks", 24, 360, true, 32, 6, 72, 1, true, 11, 2},
      {"scale 3, only 32 and no viewporter: buffer scale 1", 24, 360, false, 32, 6, 72, 1, false, 32, 6},
      {"no scale told is 1", 24, 0, true, 24, 4, 24, 1, false, 24, 4},
      {"XCURSOR_SIZE 48 at 175 %", 48, 210, true, 84, 7, 84, 1, true, 48, 4},
  };
  for (const CursorCase& c : cases) {
    // The size is asked of the theme first. Only then does the image it returned, square with
    // c.image on each side, decide the buffer scale and viewport.
    const WlFitCursor wanted = wlfit_cursor(c.size, c.scale120, c.viewporter);
    EXPECT_EQ(wanted.theme_size, c.theme_size) << c.what;
    const WlFitCursor fit = wlfit_cursor_image(wanted, c.image, c.image, c.viewporter);
    EXPECT_EQ(fit.buffer_scale, c.buffer_scale) << c.what;
    EXPECT_EQ(fit.viewport, c.viewport) << c.what;
    EXPECT_EQ(wlfit_cursor_logical(fit, c.image, c.scale120), c.logical_side) << c.what;
    EXPECT_EQ(wlfit_cursor_logical(fit, c.hotspot, c.scale120), c.logical_hotspot) << c.what;
    // set_buffer_scale needs the image side to be a whole multiple of the scale. This holds in
    // every row, including the scale-3 fallback to 1.
    EXPECT_EQ(c.image % fit.buffer_scale, 0) << c.what;
  }
}

// The result is the largest scale among the outputs flagged as holding the surface. With no flags,
// or a null flag array, it is the largest of all. With no scales, or only values below 1, it is 1.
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
