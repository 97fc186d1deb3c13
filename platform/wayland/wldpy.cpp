// XDPY on Wayland: the connection, the one window and its state. The window is an xdg-shell
// toplevel titled "KROM7316" whose app_id is the desktop entry's name, so that docks find the
// entry and its icon; the compositor draws its frame where it offers xdg-decoration, libdecor
// draws one where it does not. Without options it is the fixed 256 x 256 frame in logical pixels
// (its minimum and maximum size say so, and tiling compositors float it); --scale and fullscreen
// make it resizable. Its buffers are in the output's own pixels (wlput.cpp), so the picture is
// sharp at every scale. Everything the window's state needs comes from the compositor's events;
// once the window is shown nothing waits for the compositor.
#include "platform/xdpy.h"

#include <libdecor.h>
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/ident.h"
#include "platform/desktop/deskwin.h"
#include "platform/wayland/wl.h"
#include "platform/xkbd.h"

WlState wl;

namespace {

[[gnu::used]] constexpr Identity kIdentity = {"XDPY    ", "20150812", "Kelvardo", "WAYLAND ", "CODE    "};
constexpr bool kReport = false;
constexpr int32_t kFrameSize = 256;
// The desktop entry's name: docks and task bars match the window to the entry by it.
constexpr const char* kAppId = "io.github.krom7316";
// How long the set-up waits for the window's first configure, so that the loading screen is
// not dropped.
constexpr int kConfigureWaitMs = 2000;

void xdpy_error() {
  if (kReport) std::puts("XDPY error");
}

// Losing the compositor (it ended, or it closed the connection after a protocol error) ends the
// show with one line, as a lost X display does.
[[noreturn]] void lost() {
  const int error = wl.display ? wl_display_get_error(wl.display) : 0;
  if (error == EPROTO) {
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    const uint32_t code = wl_display_get_protocol_error(wl.display, &interface, &id);
    std::fprintf(stderr, "krom7316: the Wayland display \"%s\" ended the connection (protocol error %u on %s)\n",
                 wl.name, code, interface ? interface->name : "?");
  } else {
    std::fprintf(stderr, "krom7316: lost the Wayland display \"%s\"\n", wl.name);
  }
  std::exit(1);
}

// The registry: the globals the window uses, each at the version its code speaks.

void output_geometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                     int32_t transform) {
  WlOutput* out = static_cast<WlOutput*>(data);
  if (out->transform == transform) return;
  out->transform = transform;
  wl.reshaped = true;
}
void output_mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  WlOutput* out = static_cast<WlOutput*>(data);
  if (!(flags & WL_OUTPUT_MODE_CURRENT) || (out->mode_w == width && out->mode_h == height)) return;
  out->mode_w = width;
  out->mode_h = height;
  wl.reshaped = true;
}
void output_done(void*, wl_output*) {}
void output_scale(void* data, wl_output*, int32_t factor) {
  WlOutput* out = static_cast<WlOutput*>(data);
  if (out->scale == factor) return;
  out->scale = factor;
  wl.reshaped = true;
}
// Bound at version 2: the name and description of version 4 never come.
const wl_output_listener kOutputListener = {output_geometry, output_mode, output_done, output_scale, nullptr, nullptr};

void wm_base_ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {wm_base_ping};

void seat_capabilities(void*, wl_seat*, uint32_t capabilities) {
  wlkbd_seat_capabilities(capabilities);
  wlptr_seat_capabilities(capabilities);
}
void seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {seat_capabilities, seat_name};

uint32_t at_most(uint32_t offered, uint32_t spoken) { return offered < spoken ? offered : spoken; }

void registry_global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !wl.compositor) {
    // Version 4 has damage in buffer pixels.
    wl.compositor_version = at_most(version, 4);
    wl.compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, wl.compositor_version));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !wl.shm) {
    wl.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !wl.wm_base) {
    // Version 4 tells the usable area of the output the window goes to (configure_bounds).
    wl.wm_base = static_cast<xdg_wm_base*>(
        wl_registry_bind(registry, name, &xdg_wm_base_interface, at_most(version, 4)));
    xdg_wm_base_add_listener(wl.wm_base, &kWmBaseListener, nullptr);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !wl.seat) {
    // Version 4 tells the key repeat's rate and delay.
    wl.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, at_most(version, 5)));
    wl_seat_add_listener(wl.seat, &kSeatListener, nullptr);
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && wl.output_count < kWlMaxOutputs) {
    if (version < 2) return;   // no scale before version 2
    WlOutput& out = wl.outputs[wl.output_count++];
    out = WlOutput{};
    out.name = name;
    out.scale = 1;
    out.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    wl_output_add_listener(out.output, &kOutputListener, &out);
  } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0 && !wl.decorations) {
    wl.decorations = static_cast<zxdg_decoration_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
  } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0 && !wl.viewporter) {
    wl.viewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
  } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0 && !wl.fractional) {
    wl.fractional = static_cast<wp_fractional_scale_manager_v1*>(
        wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
  } else if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0 && !wl.idle) {
    wl.idle = static_cast<zwp_idle_inhibit_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
  }
}

// An output unplugged: forgotten, and the scale worked out again.
void registry_global_remove(void*, wl_registry*, uint32_t name) {
  for (int32_t i = 0; i < wl.output_count; ++i) {
    if (wl.outputs[i].name != name) continue;
    wl_output_destroy(wl.outputs[i].output);
    // The listeners hold the outputs' addresses: the last one moves into the gap with its data.
    wl.outputs[i] = wl.outputs[--wl.output_count];
    if (i < wl.output_count) wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(wl.outputs[i].output), &wl.outputs[i]);
    wl.reshaped = true;
    return;
  }
}
const wl_registry_listener kRegistryListener = {registry_global, registry_global_remove};

// The surface: which outputs it is on (their scales make its whole scale), and the fractional
// scale where the compositor tells one.

void surface_enter(void*, wl_surface*, wl_output* output) {
  for (int32_t i = 0; i < wl.output_count; ++i) {
    if (wl.outputs[i].output == output && !wl.outputs[i].entered) {
      wl.outputs[i].entered = true;
      wl.reshaped = true;
    }
  }
}
void surface_leave(void*, wl_surface*, wl_output* output) {
  for (int32_t i = 0; i < wl.output_count; ++i) {
    if (wl.outputs[i].output == output && wl.outputs[i].entered) {
      wl.outputs[i].entered = false;
      wl.reshaped = true;
    }
  }
}
const wl_surface_listener kSurfaceListener = {surface_enter, surface_leave};

void preferred_scale(void*, wp_fractional_scale_v1*, uint32_t scale) {
  if (int32_t(scale) == wl.scale120) return;
  wl.scale120 = int32_t(scale);
  wl.reshaped = true;
}
const wp_fractional_scale_v1_listener kFractionalListener = {preferred_scale};

// The window's size rules, on whichever shell it has.

// The area --scale auto fits into, in logical pixels: the bounds the compositor gives the window
// (the usable part of the output it goes to: its own size, turned, less panels), else the first
// output's size; 0 x 0 when unknown.
void output_logical_size(int32_t* w, int32_t* h) {
  *w = *h = 0;
  if (wl.bounds_w > 0 && wl.bounds_h > 0) {
    *w = wl.bounds_w;
    *h = wl.bounds_h;
    return;
  }
  if (wl.output_count < 1) return;
  const WlOutput& out = wl.outputs[0];
  const int32_t s = out.scale < 1 ? 1 : out.scale;
  const bool turned = (out.transform & 1) != 0;   // a quarter turn: the mode's sides swap
  *w = (turned ? out.mode_h : out.mode_w) / s;
  *h = (turned ? out.mode_w : out.mode_h) / s;
}

// The window's first logical side: the frame, or --scale's multiple of it.
int32_t first_side() {
  int32_t scale = wl.options.scale;
  if (scale == kScaleAuto) {
    int32_t w = 0, h = 0;
    output_logical_size(&w, &h);
    scale = w > 0 && h > 0 ? winfit_auto_scale(w, h, kFrameSize, kScaleMax) : 1;
    winopt_say(wl.options, "--scale auto: %d x the frame, from %s of %d x %d logical pixels", int(scale),
               wl.bounds_w > 0 ? "the window's bounds" : "the first output's size", int(w), int(h));
  }
  return kFrameSize * (scale >= 1 ? scale : 1);
}

// True when the window is kept at the frame size: no --scale, not fullscreen.
bool fixed_size() { return wl.options.scale == kScaleNone && !wl.fullscreen; }

// The minimum and maximum size for the current mode: both the frame's when fixed, else the
// frame's as the minimum and no maximum.
void set_size_hints() {
  const bool fixed = fixed_size();
  const int32_t most = fixed ? kFrameSize : 0;
  if (wl.decor_frame) {
    libdecor_frame_set_min_content_size(wl.decor_frame, kFrameSize, kFrameSize);
    libdecor_frame_set_max_content_size(wl.decor_frame, most, most);
  } else if (wl.toplevel) {
    xdg_toplevel_set_min_size(wl.toplevel, kFrameSize, kFrameSize);
    xdg_toplevel_set_max_size(wl.toplevel, most, most);
  }
  wl.fixed_hints = fixed;
}

// An idle inhibitor on the surface while fullscreen, as media players keep the screen awake.
void follow_idle() {
  if (wl.fullscreen && !wl.inhibitor && wl.idle) {
    wl.inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(wl.idle, wl.surface);
    winopt_say(wl.options, "idle inhibitor (zwp_idle_inhibit_manager_v1) held while fullscreen");
  }
  if (!wl.fullscreen && wl.inhibitor) {
    zwp_idle_inhibitor_v1_destroy(wl.inhibitor);
    wl.inhibitor = nullptr;
    winopt_say(wl.options, "idle inhibitor let go");
  }
}

// What a configure says, on either shell: the size (0 x 0: the window's own choice) and
// whether it is fullscreen.
void take_configure(int32_t width, int32_t height, bool fullscreen) {
  const bool was_fullscreen = wl.fullscreen;
  wl.fullscreen = fullscreen;
  int32_t w = width, h = height;
  if (w <= 0 || h <= 0) {
    // The compositor leaves the size to the window: the fixed frame, or the size it had before
    // fullscreen, or its first size.
    if (fixed_size()) {
      w = h = kFrameSize;
    } else if (wl.windowed_w > 0 && wl.windowed_h > 0) {
      w = wl.windowed_w;
      h = wl.windowed_h;
    } else {
      w = h = first_side();
    }
  }
  if (!fullscreen) {
    wl.windowed_w = w;
    wl.windowed_h = h;
  }
  if (w != wl.logical_w || h != wl.logical_h) {
    wl.logical_w = w;
    wl.logical_h = h;
    wl.reshaped = true;
  }
  if (fullscreen != was_fullscreen || wl.fixed_hints != fixed_size()) set_size_hints();
  follow_idle();
  wl.configured = true;
}

// xdg-shell: the toplevel's configure comes first, the surface's configure closes it.
void toplevel_configure(void*, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
  wl.pending_w = width;
  wl.pending_h = height;
  wl.pending_fullscreen = false;
  const uint32_t* state = static_cast<const uint32_t*>(states->data);
  for (std::size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
    if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) wl.pending_fullscreen = true;
}
void toplevel_close(void*, xdg_toplevel*) { wl.close_requested = true; }
// Comes before the configure it belongs to, so the first one already sizes --scale auto.
void toplevel_bounds(void*, xdg_toplevel*, int32_t width, int32_t height) {
  wl.bounds_w = width > 0 && height > 0 ? width : 0;
  wl.bounds_h = width > 0 && height > 0 ? height : 0;
}
// xdg_wm_base is bound at version 4 at most: the capabilities of version 5 never come.
const xdg_toplevel_listener kToplevelListener = {toplevel_configure, toplevel_close, toplevel_bounds, nullptr};

// The frame the compositor chooses: where it answers client-side, libdecor draws one (switched to
// outside the event handling, where the toplevel can be made again).
void decoration_configure(void*, zxdg_toplevel_decoration_v1*, uint32_t mode) {
  if (mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE) wl.client_frame_asked = true;
  else winopt_say(wl.options, "frame: the compositor's (xdg-decoration, server-side)");
}
const zxdg_toplevel_decoration_v1_listener kDecorationListener = {decoration_configure};

void surface_configure(void*, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  take_configure(wl.pending_w, wl.pending_h, wl.pending_fullscreen);
}
const xdg_surface_listener kXdgSurfaceListener = {surface_configure};

// libdecor: the same, through its frame.
void decor_error(libdecor*, libdecor_error, const char* message) {
  std::fprintf(stderr, "krom7316: the window's frame (libdecor): %s\n", message);
  std::exit(1);
}
libdecor_interface decor_interface = {decor_error, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

void frame_configure(libdecor_frame* frame, libdecor_configuration* configuration, void*) {
  int32_t w = 0, h = 0;
  if (!libdecor_configuration_get_content_size(configuration, frame, &w, &h)) w = h = 0;
  libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
  const bool fullscreen = libdecor_configuration_get_window_state(configuration, &state) &&
                          (state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0;
  take_configure(w, h, fullscreen);
  libdecor_state* committed = libdecor_state_new(wl.logical_w, wl.logical_h);
  libdecor_frame_commit(frame, committed, configuration);
  libdecor_state_free(committed);
}
void frame_close(libdecor_frame*, void*) { wl.close_requested = true; }
// The frame's own surfaces changed: the window's surface is committed with them.
void frame_commit(libdecor_frame*, void*) { wl_surface_commit(wl.surface); }
void frame_dismiss_popup(libdecor_frame*, const char*, void*) {}
libdecor_frame_interface frame_interface = {frame_configure, frame_close, frame_commit, frame_dismiss_popup,
                                            {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

// The set-up steps of the window, in their order.

// The surface, with its fractional scale and viewport where the compositor offers both.
bool make_surface() {
  wl.surface = wl_compositor_create_surface(wl.compositor);
  if (!wl.surface) return false;
  wl_surface_add_listener(wl.surface, &kSurfaceListener, nullptr);
  // The viewport also maps a fullscreen buffer of the output's mode where no fractional scale is
  // told (wlput.cpp).
  if (wl.viewporter) wl.viewport = wp_viewporter_get_viewport(wl.viewporter, wl.surface);
  if (wl.fractional && wl.viewport) {
    wl.fractional_scale = wp_fractional_scale_manager_v1_get_fractional_scale(wl.fractional, wl.surface);
    wp_fractional_scale_v1_add_listener(wl.fractional_scale, &kFractionalListener, nullptr);
  }
  return true;
}

// The toplevel through xdg-shell, its frame drawn by the compositor where it offers xdg-decoration
// and `decorated` asks for it.
void make_xdg_toplevel(bool decorated) {
  wl.xdg = xdg_wm_base_get_xdg_surface(wl.wm_base, wl.surface);
  xdg_surface_add_listener(wl.xdg, &kXdgSurfaceListener, nullptr);
  wl.toplevel = xdg_surface_get_toplevel(wl.xdg);
  xdg_toplevel_add_listener(wl.toplevel, &kToplevelListener, nullptr);
  xdg_toplevel_set_title(wl.toplevel, "KROM7316");
  xdg_toplevel_set_app_id(wl.toplevel, kAppId);
  set_size_hints();
  if (wl.decorations && decorated) {
    wl.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(wl.decorations, wl.toplevel);
    zxdg_toplevel_decoration_v1_add_listener(wl.decoration, &kDecorationListener, nullptr);
    zxdg_toplevel_decoration_v1_set_mode(wl.decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  } else if (decorated) {
    winopt_say(wl.options, "frame: none (no xdg-decoration, and libdecor could not be had)");
  }
  if (wl.fullscreen) xdg_toplevel_set_fullscreen(wl.toplevel, nullptr);
  wl_surface_commit(wl.surface);
}

// The toplevel with libdecor's frame, where the compositor draws none; false when libdecor
// cannot be had (the window then goes without a frame).
bool make_decor_toplevel() {
  wl.decor = libdecor_new(wl.display, &decor_interface);
  if (!wl.decor) return false;
  // libdecor reads the compositor's globals on its own registry; until they have come, a frame
  // has no toplevel yet, and asking it for fullscreen would reach for one.
  if (wl_display_roundtrip(wl.display) < 0) lost();
  wl.decor_frame = libdecor_decorate(wl.decor, wl.surface, &frame_interface, nullptr);
  if (!wl.decor_frame) {
    libdecor_unref(wl.decor);
    wl.decor = nullptr;
    return false;
  }
  libdecor_frame_set_title(wl.decor_frame, "KROM7316");
  libdecor_frame_set_app_id(wl.decor_frame, kAppId);
  set_size_hints();
  if (wl.fullscreen) libdecor_frame_set_fullscreen(wl.decor_frame, nullptr);
  libdecor_frame_map(wl.decor_frame);
  winopt_say(wl.options, "frame: libdecor's (%s)",
             wl.decorations ? "the compositor answered client-side" : "the compositor offers no xdg-decoration");
  return true;
}

// The compositor wants the window to draw its own frame: the xdg-shell toplevel gives way to one
// of libdecor's, on the same surface and in the same state (it is mapped again, and drawn from
// its first configure on). Without libdecor the window stays as it is, frameless.
void take_client_frame() {
  wl.client_frame_asked = false;
  if (wl.decor || !wl.toplevel) return;
  zxdg_toplevel_decoration_v1_destroy(wl.decoration);
  wl.decoration = nullptr;
  xdg_toplevel_destroy(wl.toplevel);
  wl.toplevel = nullptr;
  xdg_surface_destroy(wl.xdg);
  wl.xdg = nullptr;
  // A role object destroyed with a buffer attached leaves the surface mapped: unmapped first.
  wl_surface_attach(wl.surface, nullptr, 0, 0);
  wl_surface_commit(wl.surface);
  wl.configured = false;
  wl.reshaped = true;
  if (!make_decor_toplevel()) {
    winopt_say(wl.options, "frame: none (the compositor answered client-side, and libdecor could not be had)");
    make_xdg_toplevel(false);
  }
}

// Waits, at most kConfigureWaitMs, for the first configure.
void wait_configured() {
  for (int waited = 0; (!wl.configured || wl.client_frame_asked) && waited < kConfigureWaitMs; waited += 10)
    wl_take_events(10);
}

// The window platform's calls.

bool connect(bool, char* message, std::size_t size) {
  const char* named = std::getenv("WAYLAND_DISPLAY");
  wl.name = named && *named ? named : std::getenv("WAYLAND_SOCKET") ? "WAYLAND_SOCKET" : "wayland-0";
  wl.display = wl_display_connect(nullptr);
  if (!wl.display) {
    std::snprintf(message, size, "cannot connect to Wayland display \"%s\"", wl.name);
    return false;
  }
  wl.registry = wl_display_get_registry(wl.display);
  wl_registry_add_listener(wl.registry, &kRegistryListener, nullptr);
  // The globals, then what the outputs and the seat tell of themselves.
  if (wl_display_roundtrip(wl.display) < 0 || wl_display_roundtrip(wl.display) < 0) {
    std::snprintf(message, size, "the Wayland display \"%s\" ended the connection", wl.name);
    wl_display_disconnect(wl.display);
    wl = WlState{};
    return false;
  }
  const char* missing = !wl.compositor ? "wl_compositor" : !wl.shm ? "wl_shm" : !wl.wm_base ? "xdg_wm_base" : nullptr;
  if (missing) {
    std::snprintf(message, size, "the Wayland display \"%s\" offers no %s", wl.name, missing);
    wl_display_disconnect(wl.display);
    wl = WlState{};
    return false;
  }
  return true;
}

// With --verbose, what the compositor offers that the window uses.
void say_globals() {
  const char* yes[] = {"no", "yes"};
  winopt_say(wl.options, "wayland display \"%s\": xdg_wm_base v%u, wl_compositor v%u", wl.name,
             wl_proxy_get_version(reinterpret_cast<wl_proxy*>(wl.wm_base)), wl.compositor_version);
  winopt_say(wl.options, "xdg-decoration %s, wp_viewporter %s, wp_fractional_scale_v1 %s, idle-inhibit %s",
             yes[wl.decorations != nullptr], yes[wl.viewporter != nullptr], yes[wl.fractional != nullptr],
             yes[wl.idle != nullptr]);
  for (int32_t i = 0; i < wl.output_count; ++i) {
    const WlOutput& out = wl.outputs[i];
    winopt_say(wl.options, "output %d: %d x %d pixels, scale %d, transform %d", int(i), int(out.mode_w),
               int(out.mode_h), int(out.scale), int(out.transform));
  }
}

void configure(const WinOptions& options, int, char**) {
  wl.options = options;
  say_globals();
}

XDpy* open_window() {
  if (!wl.display) return nullptr;
  if (wl.record) return wl.record;
  XDpy* dpy = static_cast<XDpy*>(std::calloc(1, sizeof(XDpy)));
  if (!dpy || !make_surface()) {
    xdpy_error();
    std::free(dpy);
    return nullptr;
  }
  dpy->width = kFrameSize;
  dpy->height = kFrameSize;
  dpy->depth = 24;
  wl.record = dpy;
  wl.fullscreen = wl.options.fullscreen;
  if (wl.decorations || !make_decor_toplevel()) make_xdg_toplevel(true);
  wl_display_flush(wl.display);
  wait_configured();
  return dpy;
}

// The frame's size is recorded; the window's size is the compositor's and the options' (a
// window kept at the frame size draws at it from its next configure on).
void resize_window(XDpy* dpy, int32_t width, int32_t height) {
  if (!dpy || width < 0 || height < 0 || !wl.display || !wl.surface) {
    xdpy_error();
    return;
  }
  dpy->width = width;
  dpy->height = height;
}

void present(XDpy* dpy, const Image* image, PresentKind) {
  if (!dpy || !img_valid(image) || !wl.display || !wl.surface) {
    xdpy_error();
    return;
  }
  wl_take_events(0);
  if (image->width != dpy->width || image->height != dpy->height) resize_window(dpy, image->width, image->height);
  if (!wlput_keep(image)) return;
  wlput_draw();
}

// While paused: the last frame again when the window's size or scale changed, and a wait for
// input that ends as soon as the compositor sends anything.
void wait_input(int32_t ms) {
  if (!wl.display) return;
  wl_take_events(ms);
  wlput_draw();
}

bool own_fullscreen() { return wl.surface && wl.fullscreen; }

}  // namespace

const DeskWindow wl_window = {"wayland", connect,    configure, open_window,    resize_window,
                              present,   wait_input, wlkbd_new, wlkbd_take_key, own_fullscreen};

void wl_take_events(int32_t ms) {
  wl_display* d = wl.display;
  if (!d) return;
  if (wl.decor) {
    if (libdecor_dispatch(wl.decor, ms) < 0) lost();
    if (wl_display_get_error(d) != 0) lost();
    wlptr_follow_scale();
    return;
  }
  while (wl_display_prepare_read(d) != 0) {
    if (wl_display_dispatch_pending(d) < 0) lost();
  }
  // A full socket is flushed later: the requests wait in the client, the show does not.
  if (wl_display_flush(d) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(d);
    lost();
  }
  pollfd p = {wl_display_get_fd(d), POLLIN, 0};
  const int ready = poll(&p, 1, ms);
  if (ready > 0) {
    if (wl_display_read_events(d) < 0) lost();
  } else {
    wl_display_cancel_read(d);
  }
  if (wl_display_dispatch_pending(d) < 0) lost();
  if (wl.client_frame_asked) take_client_frame();
  wlptr_follow_scale();
}

void wl_say_buffer(const WlFitBuffer& size) {
  const WlFitBuffer& said = wl.said;
  if (!wl.options.verbose || (size.width == said.width && size.height == said.height &&
                              size.buffer_scale == said.buffer_scale && size.viewport == said.viewport))
    return;
  wl.said = size;
  const WinFit fit = winfit_layout(size.width, size.height, kFrameSize, kFrameSize);
  const char* path = !size.viewport            ? "whole scale from wl_output (set_buffer_scale)"
                     : wl.scale120 > 0         ? "fractional scale from wp_fractional_scale_v1 through wp_viewport"
                     : size.buffer_scale == 1 && (size.width != wl.logical_w || size.height != wl.logical_h)
                         ? "the output's mode through wp_viewport (fullscreen, no fractional scale offered)"
                         : "wp_viewport at the logical size";
  winopt_say(wl.options, "buffer %d x %d for %d x %d logical (%s%s%d), the picture %d x", int(size.width),
             int(size.height), int(wl.logical_w), int(wl.logical_h), path, wl.scale120 > 0 ? ", scale120 " : ", scale ",
             int(wl.scale120 > 0 ? wl.scale120 : size.buffer_scale), int(fit.scale));
}

int32_t wl_surface_scale120() {
  if (wl.viewport && wl.scale120 > 0) return wl.scale120;
  int32_t scales[kWlMaxOutputs];
  bool entered[kWlMaxOutputs];
  for (int32_t i = 0; i < wl.output_count; ++i) {
    scales[i] = wl.outputs[i].scale;
    entered[i] = wl.outputs[i].entered;
  }
  return wlfit_whole_scale(scales, entered, wl.output_count) * 120;
}

void wl_toggle_fullscreen() {
  const bool on = !wl.fullscreen;
  // Resizable before asking, committed before the request (a compositor may refuse fullscreen to
  // a window of fixed size, and the size limits are state that a commit applies); the size hints
  // follow the state again when the configure that confirms it comes.
  if (on && wl.fixed_hints) {
    if (wl.decor_frame) {
      libdecor_frame_set_max_content_size(wl.decor_frame, 0, 0);
      libdecor_state* state = libdecor_state_new(wl.logical_w, wl.logical_h);
      libdecor_frame_commit(wl.decor_frame, state, nullptr);
      libdecor_state_free(state);
    } else if (wl.toplevel) {
      xdg_toplevel_set_max_size(wl.toplevel, 0, 0);
      wl_surface_commit(wl.surface);
    }
    wl.fixed_hints = false;
  }
  if (wl.decor_frame) {
    if (on) libdecor_frame_set_fullscreen(wl.decor_frame, nullptr);
    else libdecor_frame_unset_fullscreen(wl.decor_frame);
  } else if (wl.toplevel) {
    if (on) xdg_toplevel_set_fullscreen(wl.toplevel, nullptr);
    else xdg_toplevel_unset_fullscreen(wl.toplevel);
  }
  wl_display_flush(wl.display);
}
