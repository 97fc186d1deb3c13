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
