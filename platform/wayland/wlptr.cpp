// The pointer over the Wayland window: a client names its own cursor, or the compositor leaves
// whatever was last shown. Over the picture the cursor theme's arrow (XCURSOR_THEME and
// XCURSOR_SIZE, as every toolkit reads them) at the surface's own scale: a whole one through the
// buffer scale, a fractional one through a theme loaded that much larger and a viewport that maps
// it onto the cursor's logical size, so the arrow is as sharp as the picture. It is drawn again
// when the scale changes under it. The show takes no buttons. Over libdecor's frame its own
// plugin sets the cursor.
#include <wayland-cursor.h>

#include <cstdlib>

#include "platform/wayland/wl.h"

namespace {

constexpr int32_t kCursorSize = 24;   // the usual size where XCURSOR_SIZE says none

int32_t cursor_size() {
  const char* size = std::getenv("XCURSOR_SIZE");
  const int value = size ? std::atoi(size) : 0;
  return value > 0 && value <= 256 ? value : kCursorSize;
}

// The arrow at the surface's scale, on the pointer's entry with `serial`; nothing when no theme
// has one.
void show_arrow(uint32_t serial) {
  const int32_t scale120 = wl_surface_scale120();
  const WlFitCursor wanted = wlfit_cursor(cursor_size(), scale120, wl.viewporter != nullptr);
  if (!wl.cursor_theme || wl.cursor_theme_scale120 != scale120) {
    if (wl.cursor_theme) wl_cursor_theme_destroy(wl.cursor_theme);
    wl.cursor_theme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), wanted.theme_size, wl.shm);
    wl.cursor_theme_scale120 = scale120;
  }
  if (!wl.cursor_theme) return;
  wl_cursor* cursor = wl_cursor_theme_get_cursor(wl.cursor_theme, "default");
  if (!cursor) cursor = wl_cursor_theme_get_cursor(wl.cursor_theme, "left_ptr");
  if (!cursor || cursor->image_count < 1) return;
  wl_cursor_image* image = cursor->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (!buffer) return;
  const WlFitCursor fit = wlfit_cursor_image(wanted, int32_t(image->width), int32_t(image->height),
                                             wl.viewporter != nullptr);
  if (!wl.cursor_surface) wl.cursor_surface = wl_compositor_create_surface(wl.compositor);
  if (!wl.cursor_surface) return;
  if (fit.viewport && !wl.cursor_viewport) wl.cursor_viewport = wp_viewporter_get_viewport(wl.viewporter, wl.cursor_surface);
  if (fit.viewport) {
    wp_viewport_set_destination(wl.cursor_viewport, wlfit_cursor_logical(fit, int32_t(image->width), scale120),
                                wlfit_cursor_logical(fit, int32_t(image->height), scale120));
  } else if (wl.cursor_viewport) {
    wp_viewport_set_destination(wl.cursor_viewport, -1, -1);
  }
  wl_surface_set_buffer_scale(wl.cursor_surface, fit.buffer_scale);
  wl_surface_attach(wl.cursor_surface, buffer, 0, 0);
  wl_surface_damage(wl.cursor_surface, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(wl.cursor_surface);
  wl_pointer_set_cursor(wl.pointer, serial, wl.cursor_surface,
                        wlfit_cursor_logical(fit, int32_t(image->hotspot_x), scale120),
                        wlfit_cursor_logical(fit, int32_t(image->hotspot_y), scale120));
}

void enter(void*, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t, wl_fixed_t) {
  if (surface != wl.surface || !wl.surface) return;
  wl.pointer_serial = serial;
  wl.pointer_inside = true;
  show_arrow(serial);
}
void leave(void*, wl_pointer*, uint32_t, wl_surface* surface) {
  if (surface == wl.surface) wl.pointer_inside = false;
}
void motion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void button(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void frame(void*, wl_pointer*) {}
void axis_source(void*, wl_pointer*, uint32_t) {}
void axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
void axis_discrete(void*, wl_pointer*, uint32_t, int32_t) {}
void axis_value120(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener = {enter,       leave,     motion,        button,        axis,
                                              frame,       axis_source, axis_stop, axis_discrete, axis_value120};

}  // namespace

void wlptr_follow_scale() {
  if (wl.pointer && wl.pointer_inside && wl.cursor_theme_scale120 != wl_surface_scale120()) show_arrow(wl.pointer_serial);
}

void wlptr_seat_capabilities(uint32_t capabilities) {
  const bool has = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (has && !wl.pointer) {
    wl.pointer = wl_seat_get_pointer(wl.seat);
    wl_pointer_add_listener(wl.pointer, &kPointerListener, nullptr);
  } else if (!has && wl.pointer) {
    if (wl_pointer_get_version(wl.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) wl_pointer_release(wl.pointer);
    else wl_pointer_destroy(wl.pointer);
    wl.pointer = nullptr;
    wl.pointer_inside = false;
  }
}
