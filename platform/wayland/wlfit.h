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
// The whole scale a surface gets from the outputs it is on: the largest of their scales, or,
// before it is on any, the largest of all outputs' (so that the first frame is already sharp);
// 1 without outputs. `scales` holds `count` values, `entered` says which the surface is on.
int32_t wlfit_whole_scale(const int32_t* scales, const bool* entered, int32_t count);
