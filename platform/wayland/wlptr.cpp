// The pointer over the Wayland window: a client names its own cursor, or the compositor leaves
// whatever was last shown. Over the picture the cursor theme's arrow (XCURSOR_THEME and
// XCURSOR_SIZE, as every toolkit reads them) at the scale of the outputs the window is on; the
// show takes no buttons. Over libdecor's frame its own plugin sets the cursor.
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

// The arrow at `scale`, on the pointer's entry with `serial`; nothing when no theme has one.
void show_arrow(uint32_t serial, int32_t scale) {
  if (!wl.cursor_theme || wl.cursor_theme_scale != scale) {
    if (wl.cursor_theme) wl_cursor_theme_destroy(wl.cursor_theme);
    wl.cursor_theme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), cursor_size() * scale, wl.shm);
    wl.cursor_theme_scale = scale;
  }
  if (!wl.cursor_theme) return;
  wl_cursor* cursor = wl_cursor_theme_get_cursor(wl.cursor_theme, "default");
  if (!cursor) cursor = wl_cursor_theme_get_cursor(wl.cursor_theme, "left_ptr");
  if (!cursor || cursor->image_count < 1) return;
  wl_cursor_image* image = cursor->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (!buffer) return;
  if (!wl.cursor_surface) wl.cursor_surface = wl_compositor_create_surface(wl.compositor);
  if (!wl.cursor_surface) return;
  wl_surface_set_buffer_scale(wl.cursor_surface, scale);
  wl_surface_attach(wl.cursor_surface, buffer, 0, 0);
  wl_surface_damage(wl.cursor_surface, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(wl.cursor_surface);
  wl_pointer_set_cursor(wl.pointer, serial, wl.cursor_surface, int32_t(image->hotspot_x) / scale,
                        int32_t(image->hotspot_y) / scale);
}

void enter(void*, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t, wl_fixed_t) {
  if (surface == wl.surface && wl.surface) show_arrow(serial, wl.drawn.buffer_scale > 0 ? wl.drawn.buffer_scale : 1);
}
void leave(void*, wl_pointer*, uint32_t, wl_surface*) {}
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

void wlptr_seat_capabilities(uint32_t capabilities) {
  const bool has = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (has && !wl.pointer) {
    wl.pointer = wl_seat_get_pointer(wl.seat);
    wl_pointer_add_listener(wl.pointer, &kPointerListener, nullptr);
  } else if (!has && wl.pointer) {
    if (wl_pointer_get_version(wl.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) wl_pointer_release(wl.pointer);
    else wl_pointer_destroy(wl.pointer);
    wl.pointer = nullptr;
  }
}
