// The Wayland platform's whole state, one record for the process: the connection and the globals
// the compositor offers, the outputs and their scales, the surface and its shell (xdg-shell with
// the compositor's frame, or libdecor's frame where the compositor draws none), what the
// compositor's configure events told, the shared-memory buffers a present is drawn into, and the
// keyboard. WLDPY (wldpy.cpp: the connection and the window), its presents (wlput.cpp) and WLKBD
// (wlkbd.cpp) share it. Nothing here ever waits for the compositor once the window is shown.
#pragma once
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstddef>
#include <cstdint>

#include "fractional-scale-v1-client.h"
#include "idle-inhibit-unstable-v1-client.h"
#include "image/img.h"
#include "platform/desktop/winfit.h"
#include "platform/desktop/winopt.h"
#include "platform/wayland/wlfit.h"
#include "platform/wayland/wlpaint.h"
#include "viewporter-client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

struct XDpy;
struct XKbd;
struct libdecor;
struct libdecor_frame;
struct wl_cursor_theme;

constexpr int32_t kWlMaxOutputs = 16;
constexpr int32_t kWlBuffers = 3;        // drawn in turn; a frame that finds none free is dropped
constexpr int32_t kWlKeyQueue = 64;      // key presses read from the compositor, not yet polled

struct WlOutput {
  wl_output* output;
  uint32_t name;             // the registry's name, to notice its removal
  int32_t scale;             // wl_output.scale
  int32_t mode_w, mode_h;    // the current mode, in the output's pixels
  int32_t transform;         // wl_output.transform: odd values turn it by a quarter
  bool entered;              // the surface is on it
};

// One shared-memory buffer of the output's pixels (XRGB8888: the frame's own words).
struct WlBuffer {
  wl_buffer* buffer;
  WlPaintBuffer paint;       // the mapped pixels, their size and what they lack (WLPAINT)
  std::size_t bytes;
  bool busy;                 // attached and not released yet: not to be written
  bool stale;                // of an old size: destroyed when the compositor releases it
};

struct WlKey {
  char text[9];
  int32_t keycode;
  xkb_keysym_t sym;
};

struct WlState {
  WinOptions options;
  const char* name;                      // the display's name, for messages

  wl_display* display;
  wl_registry* registry;
  wl_compositor* compositor;
  uint32_t compositor_version;
  wl_shm* shm;
  xdg_wm_base* wm_base;
  wl_seat* seat;
  zxdg_decoration_manager_v1* decorations;
  wp_viewporter* viewporter;
  wp_fractional_scale_manager_v1* fractional;
  zwp_idle_inhibit_manager_v1* idle;
  WlOutput outputs[kWlMaxOutputs];
  int32_t output_count;

  // The window.
  wl_surface* surface;
  xdg_surface* xdg;
  xdg_toplevel* toplevel;
  zxdg_toplevel_decoration_v1* decoration;
  libdecor* decor;                       // the program draws the frame (no xdg-decoration)
  libdecor_frame* decor_frame;
  wp_viewport* viewport;
  wp_fractional_scale_v1* fractional_scale;
  zwp_idle_inhibitor_v1* inhibitor;      // while fullscreen
  wl_callback* frame_callback;           // asked with the last commit; null once it has come

  // What the compositor's configure events told, and the window as drawn.
  int32_t pending_w, pending_h;          // xdg_toplevel's configure, until xdg_surface's closes it
  bool pending_fullscreen;
  bool configured;                       // the first configure has come and been acknowledged
  bool fullscreen;                       // the toplevel's fullscreen state
  bool close_requested;                  // the compositor's close, not yet read by the keys
  int32_t logical_w, logical_h;          // the window's size in logical pixels
  int32_t windowed_w, windowed_h;        // the size to go back to after fullscreen
  int32_t scale120;                      // wp_fractional_scale_v1's scale; 0 when not told
  bool reshaped;                         // size or scale changed since the last draw
  bool fixed_hints;                      // the toplevel's minimum and maximum are the frame's
  int32_t bounds_w, bounds_h;            // xdg_toplevel.configure_bounds: the usable area of the
                                         // output the window goes to, logical; 0 when not told
  bool client_frame_asked;               // xdg-decoration answered client-side: libdecor's frame
                                         // takes over at the next event handling

  // Presenting (wlput.cpp).
  WlBuffer buffers[kWlBuffers];
  Image frame;                           // the last frame presented (its own copy) while
                                         // frame_new; once committed it is `committed`'s, and
                                         // these pixels are the next copy's memory
  bool frame_new;                        // presented and not drawn yet
  uint32_t* committed;                   // the frame of the last commit, for its damage
  WlPaintChanges changes;                // the frame to draw against the last commit
  WlFitBuffer drawn;                     // the buffer size and scale last committed
  WlFitBuffer said;                      // the buffer --verbose told of last

  // The keyboard (wlkbd.cpp).
  wl_keyboard* keyboard;
  xkb_context* xkb;
  xkb_keymap* keymap;
  xkb_state* key_state;
  WlKey keys[kWlKeyQueue];               // a ring of presses
  int32_t key_first, key_count;
  int32_t repeat_rate, repeat_delay;     // keys a second (0: no repeat), milliseconds
  uint32_t held;                         // the key that repeats (evdev code + 8); 0 for none
  WlKey held_key;
  double next_repeat_us;

  // The pointer (wlptr.cpp): the cursor shown over the window.
  wl_pointer* pointer;
  wl_cursor_theme* cursor_theme;
  int32_t cursor_theme_scale120;         // the scale the theme was loaded at, in 120ths
  wl_surface* cursor_surface;
  wp_viewport* cursor_viewport;          // maps a cursor of fractional scale onto its logical size
  uint32_t pointer_serial;               // of the pointer's entry, while it is over the window
  bool pointer_inside;

  XDpy* record;
  XKbd* key_record;
};

extern WlState wl;

// WLDPY (wldpy.cpp).
// Reads and handles whatever the compositor has sent, waiting at most `ms` for it (0: not at
// all). A lost connection ends the show with one line and status 1.
void wl_take_events(int32_t ms);
// F11: fullscreen on or off, through the toplevel.
void wl_toggle_fullscreen();
// With --verbose, the buffer and the scale path a draw takes, when they differ from the last said.
void wl_say_buffer(const WlFitBuffer& size);

// Presents (wlput.cpp).
// Keeps a copy of the frame to draw.
bool wlput_keep(const Image* image);
// Draws the kept frame when the window is configured and the compositor is ready for a frame
// (its last frame callback has come, or the window's size or scale changed): at the largest
// whole multiple that fits the buffer of the output's pixels, centred on black.
void wlput_draw();
// A buffer size or scale changed: buffers of the old size are let go.
void wlput_forget_sizes();

// The seat's pointer (wlptr.cpp), bound when the seat says it has one: the cursor over the window.
void wlptr_seat_capabilities(uint32_t capabilities);
// The window's scale changed: the cursor over it is drawn again at the new scale.
void wlptr_follow_scale();
// The surface's scale in 120ths, as the cursor and the buffers take it: the fractional scale where
// the compositor tells one, else the whole scale of the outputs the surface is on.
int32_t wl_surface_scale120();

// WLKBD (wlkbd.cpp): the seat's keyboard, bound when the seat says it has one.
void wlkbd_seat_capabilities(uint32_t capabilities);
XKbd* wlkbd_new();
void wlkbd_take_key(XKbd* kbd);
