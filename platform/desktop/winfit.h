// WINFIT: how the 256 x 256 frame fills a window of any size: at the largest whole multiple that
// fits (at least 1), centred, with black bars around it, every frame pixel an exact square block.
// Also the two ways of enlarging it: on the client, pixel rows copied on row pointers, and on the
// X server, through a render transform whose fixed-point step is checked here. Plain arithmetic,
// tested without a display. Used by both window platforms (platform/x11, platform/wayland).
#pragma once
#include <cstdint>

struct WinFit {
  int32_t scale;           // each frame pixel is scale x scale window pixels, at least 1
  int32_t x, y;            // the picture's top-left corner in the window; negative when it is smaller
  int32_t width, height;   // the picture: the frame's size times scale
};

struct WinFitRect {
  int32_t x, y, width, height;
};

// The picture for a window of window_w x window_h and a frame of frame_w x frame_h (all at
// least 1; other values are taken as 1).
WinFit winfit_layout(int32_t window_w, int32_t window_h, int32_t frame_w, int32_t frame_h);
// The black bars: the parts of the window outside the picture, at most four rectangles (above,
// below, left, right), written to `out`; returns how many.
int32_t winfit_margins(const WinFit& fit, int32_t window_w, int32_t window_h, WinFitRect out[4]);
// --scale auto: the largest multiple of `frame` that fits in half the screen's height (and in its
// width), from 1 to `most`.
int32_t winfit_auto_scale(int32_t screen_w, int32_t screen_h, int32_t frame, int32_t most);

// Enlarges width x height pixels of `bytes` bytes each (1 to 4) by `scale` (1 to 64):
// dst(x, y) = src(x / scale, y / scale). Strides are in bytes; the destination holds
// height * scale rows of at least width * scale pixels, and bytes past them are not touched.
// False (nothing written) when an argument is out of range.
bool winfit_enlarge(const uint8_t* src, int32_t src_stride, int32_t width, int32_t height, int32_t bytes,
                  int32_t scale, uint8_t* dst, int32_t dst_stride);
// The same, pixel by pixel: the reference for the tests.
bool winfit_enlarge_reference(const uint8_t* src, int32_t src_stride, int32_t width, int32_t height, int32_t bytes,
                            int32_t scale, uint8_t* dst, int32_t dst_stride);

// The 16.16 fixed-point step (about 65536 / scale) of a render transform that enlarges by
// `scale` with the nearest filter, chosen so that each of the first `size` picture pixels,
// sampled at its centre and rounded as the server's pixel code rounds, falls in its own frame
// pixel; 0 when no step does (the client enlarges then).
int32_t winfit_render_step(int32_t scale, int32_t size);
// The frame pixel the server samples for picture pixel `x` with that step.
int32_t winfit_render_sample(int32_t step, int32_t x);
