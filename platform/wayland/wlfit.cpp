// WLFIT: the buffer's size at whole and fractional scales.
#include "platform/wayland/wlfit.h"

namespace {

int32_t clamp_side(int64_t v) { return int32_t(v < 1 ? 1 : v > kWlFitMaxSide ? kWlFitMaxSide : v); }

// side * scale120 / 120, rounded half away from zero (sides are positive).
int32_t fractional_side(int32_t side, int32_t scale120) { return clamp_side((int64_t(side) * scale120 + 60) / 120); }

}  // namespace

WlFitBuffer wlfit_buffer(int32_t logical_w, int32_t logical_h, int32_t whole, int32_t scale120) {
  const int32_t w = logical_w < 1 ? 1 : logical_w;
  const int32_t h = logical_h < 1 ? 1 : logical_h;
  if (scale120 > 0) return {fractional_side(w, scale120), fractional_side(h, scale120), 1, true};
  const int32_t s = whole < 1 ? 1 : whole > kWlFitMaxScale ? kWlFitMaxScale : whole;
  // A side that would pass the bound keeps the scale and the bound: set_buffer_scale needs the
  // buffer to be a whole multiple of it.
  const int32_t most = kWlFitMaxSide / s;
  return {(w < most ? w : most) * s, (h < most ? h : most) * s, s, false};
}

bool wlfit_output_buffer(int32_t logical_w, int32_t logical_h, int32_t mode_w, int32_t mode_h, int32_t transform,
                         WlFitBuffer* out) {
  if (!out || logical_w < 1 || logical_h < 1 || mode_w < 1 || mode_h < 1) return false;
  if (mode_w > kWlFitMaxSide || mode_h > kWlFitMaxSide) return false;
  int32_t w = mode_w, h = mode_h;
  if (transform & 1) {
    w = mode_h;
    h = mode_w;
  }
  // Same shape: w x logical_h and h x logical_w differ by at most what rounding each logical side
  // to a whole number (1706.67 -> 1707 at 150 %) makes of them, h + w.
  const int64_t skew = int64_t(w) * logical_h - int64_t(h) * logical_w;
  if ((skew < 0 ? -skew : skew) > int64_t(w) + h) return false;
  // The compositor draws the surface at its logical size times the output's scale. Where a logical
  // side was rounded, that is not the whole mode: the buffer takes the side that the smaller of
  // the two ratios fills, and the other side at that ratio, so that it maps one to one.
  if (int64_t(w) * logical_h <= int64_t(h) * logical_w) {
    h = int32_t((int64_t(logical_h) * w * 2 + logical_w) / (int64_t(logical_w) * 2));
  } else {
    w = int32_t((int64_t(logical_w) * h * 2 + logical_h) / (int64_t(logical_h) * 2));
  }
  *out = {w, h, 1, true};
  return true;
}

WlFitCursor wlfit_cursor(int32_t size, int32_t scale120, bool viewporter) {
  const int32_t s = scale120 < 120 ? 120 : scale120 > kWlFitMaxScale * 120 ? kWlFitMaxScale * 120 : scale120;
  const int32_t n = size < 1 ? 1 : size > 256 ? 256 : size;
  if (s % 120 != 0 && viewporter) return {(n * s + 60) / 120, 1, true};
  const int32_t whole = (s + 119) / 120;
  return {n * whole, whole, false};
}

WlFitCursor wlfit_cursor_image(const WlFitCursor& cursor, int32_t width, int32_t height, bool viewporter) {
  const int32_t s = cursor.buffer_scale < 1 ? 1 : cursor.buffer_scale;
  if (cursor.viewport || (width % s == 0 && height % s == 0)) return cursor;
  return {cursor.theme_size, 1, viewporter};
}

int32_t wlfit_cursor_logical(const WlFitCursor& cursor, int32_t pixels, int32_t scale120) {
  if (!cursor.viewport) {
    const int32_t whole = cursor.buffer_scale < 1 ? 1 : cursor.buffer_scale;
    return (pixels + whole / 2) / whole;
  }
  const int32_t s = scale120 < 120 ? 120 : scale120 > kWlFitMaxScale * 120 ? kWlFitMaxScale * 120 : scale120;
  return int32_t((int64_t(pixels) * 120 + s / 2) / s);
}

int32_t wlfit_whole_scale(const int32_t* scales, const bool* entered, int32_t count) {
  if (!scales || count < 1) return 1;
  int32_t on = 0, any = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t s = scales[i] < 1 ? 1 : scales[i];
    if (s > any) any = s;
    if (entered && entered[i] && s > on) on = s;
  }
  return on > 0 ? on : any > 0 ? any : 1;
}
