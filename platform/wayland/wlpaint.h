// WLPAINT: the pixels of the Wayland window's presents, without the compositor. A frame is drawn
// into a buffer of the output's pixels (XRGB8888, the frame's words with the top byte set) at the
// largest whole multiple that fits, centred on black. Each frame is compared once with the frame
// last committed: the spans of its rows that changed are the damage's band, and every buffer
// notes them, so that a buffer drawn later draws only the spans it lacks (all of them after it
// was made or its layout changed). The wl_* calls stay with the presents (wlput.cpp).
#pragma once
#include <cstdint>

#include "image/img.h"
#include "platform/desktop/winfit.h"

// The top byte of every pixel written: compositors ignore it in XRGB8888, but screenshot and
// capture tools that read the output as ARGB would take a picture of 0 there for a transparent one.
constexpr uint32_t kWlPaintOpaque = 0xff000000u;

// Columns [left, right] of one frame row; empty when left > right.
struct WlPaintSpan {
  int32_t left, right;
};

// What changed from the last commit to the frame to draw.
struct WlPaintChanges {
  WlPaintSpan* rows;           // one per frame row (owned); null when the memory could not be had
  int32_t width, height;       // the frame's size they are for
  int32_t first, last;         // the rows that changed; first > last when none did
};

// One buffer's pixels and what they lack.
struct WlPaintBuffer {
  uint32_t* pixels;            // width x height words, the stride is width
  int32_t width, height;
  WinFit framed;               // the picture's place for which the black around it is drawn
  bool framed_valid;
  WlPaintSpan* lacks;          // per frame row, the columns that may differ from the frame to draw
                               // (owned); null when the whole picture is to be drawn
  int32_t lacks_w, lacks_h;    // the frame size they are for
};

struct WlPaintRect {
  int32_t x, y, width, height;
};

// Compares `frame` with `committed` (the frame of the last commit, of the frame's size; null for
// none: then every row has changed, whole). False when no row changed.
bool wlpaint_changes(WlPaintChanges* c, const Image* frame, const uint32_t* committed);
// The buffer lacks what changed as well (every buffer notes every comparison, drawn or not).
void wlpaint_note(WlPaintBuffer* b, const WlPaintChanges& c);
// Draws `frame` into the buffer: the black around the picture when its place changed (a new
// buffer size or frame size), then the spans the buffer lacks, the whole picture when it lacks
// all; a picture larger than the buffer (at scale 1) is cut evenly. The buffer then lacks
// nothing. True when the whole buffer was drawn anew (its damage is all of it); false also when
// there is nothing to draw into or from.
bool wlpaint_draw(WlPaintBuffer* b, const Image* frame);
// The whole picture is drawn next time, with the black around it.
void wlpaint_forget(WlPaintBuffer* b);
// Frees the spans of the comparison.
void wlpaint_free_changes(WlPaintChanges* c);
// The buffer's pixels that show frame rows [first, last] at its picture's place, cut to the buffer.
WlPaintRect wlpaint_band(const WlPaintBuffer& b, int32_t first, int32_t last);
