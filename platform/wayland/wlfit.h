// WLFIT: the Wayland window's buffer for a surface of a logical size, in the output's own pixels:
// the whole scale of wl_output (the buffer that many times the logical size, told with
// set_buffer_scale), or a fractional scale in 120ths from wp_fractional_scale_v1 (the buffer the
// logical size times scale / 120, rounded half away from zero, and mapped back onto the logical
// size by wp_viewport). The picture's place in that buffer is WINFIT's (platform/desktop/winfit.h):
// the largest whole multiple of the frame that fits. Plain arithmetic, tested without a compositor.
#pragma once
#include <cstdint>

constexpr int32_t kWlFitMaxScale = 16;          // a whole scale above this is taken as 16
constexpr int32_t kWlFitMaxSide = 16384;        // no buffer side is larger

struct WlFitBuffer {
  int32_t width, height;   // the buffer in the output's pixels, each at least 1
  int32_t buffer_scale;    // for wl_surface.set_buffer_scale: the whole scale, or 1 with a viewport
  bool viewport;           // the buffer is mapped onto the logical size by wp_viewport
};

// The buffer for a surface of logical_w x logical_h (values below 1 are taken as 1): with
// scale120 > 0 (a fractional scale known, and wp_viewporter offered) the fractional buffer, else
// `whole` (1 to kWlFitMaxScale; other values are taken as 1 or 16) times the logical size.
WlFitBuffer wlfit_buffer(int32_t logical_w, int32_t logical_h, int32_t whole, int32_t scale120);
// The buffer of a fullscreen surface of logical_w x logical_h that covers one output of
// mode_w x mode_h pixels turned by `transform` (wl_output.transform: odd values turn by a quarter,
// so the mode's sides swap): the output's own pixels, mapped onto the logical size by wp_viewport.
// It lets a compositor without fractional scaling, which tells a whole scale above the real one
// (2 at 150 %) and shrinks what it gets, show the picture pixel for pixel. False, *out untouched,
// when the mode is unknown or does not match the logical size's shape (another output's mode, a
// rotation not told): the proportions may differ by the rounding of a logical side, no more.
bool wlfit_output_buffer(int32_t logical_w, int32_t logical_h, int32_t mode_w, int32_t mode_h, int32_t transform,
                         WlFitBuffer* out);
// The cursor over a surface of scale120 (its scale in 120ths): the theme's size to load for a
// cursor of `size` logical pixels, and how its image maps back. A whole scale, or any scale
// without wp_viewporter (`viewporter` false: the next whole one, which the compositor shrinks),
// goes through set_buffer_scale; a fractional one through a viewport whose destination is the
// image's size in logical pixels.
struct WlFitCursor {
  int32_t theme_size;      // for wl_cursor_theme_load, in the output's pixels
  int32_t buffer_scale;    // for the cursor surface's set_buffer_scale
  bool viewport;           // map the image onto its logical size (wlfit_cursor_logical)
};
WlFitCursor wlfit_cursor(int32_t size, int32_t scale120, bool viewporter);
// `cursor` for an image of width x height as the theme gave it: a buffer scale needs sides that are
// whole multiples of it (a compositor ends a client that breaks the rule), so an image of other
// sides goes through the viewport instead, or, without one, at buffer scale 1.
WlFitCursor wlfit_cursor_image(const WlFitCursor& cursor, int32_t width, int32_t height, bool viewporter);
// A length of the cursor's image (its side or hotspot, in pixels) in logical pixels for `cursor`
// at scale120, rounded half away from zero.
int32_t wlfit_cursor_logical(const WlFitCursor& cursor, int32_t pixels, int32_t scale120);
// The whole scale a surface gets from the outputs it is on: the largest of their scales, or,
// before it is on any, the largest of all outputs' (so that the first frame is already sharp);
// 1 without outputs. `scales` holds `count` values, `entered` says which the surface is on.
int32_t wlfit_whole_scale(const int32_t* scales, const bool* entered, int32_t count);
