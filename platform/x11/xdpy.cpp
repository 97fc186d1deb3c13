// XDPY on Xlib: the one window and its presents. Everything the window's state needs comes from
// the server's events (x11_take_events), so that a present sends its frame and never waits for a
// reply: over a slow connection or on a busy server the show keeps its rate. Without options the
// window is kept at the frame size, asked back at most once for each change the window manager
// makes; any other size (--scale, fullscreen, a tiling window manager that ignores the size
// hints) shows the picture at the largest whole multiple that fits, centred on black, and so does
// a window of another program that the show is given as a screen saver's graphics (--root,
// --window-id), which is only drawn into. The transfers themselves are in xput.cpp, what the
// window tells the window manager in xwm.cpp.
#include "platform/xdpy.h"
#include "platform/xkbd.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "image/ident.h"
#include "image/img.h"
#include "platform/x11/x11.h"
#include "platform/x11/xpix.h"

X11State x11;

namespace {

// The window platform's calls (x11_window), defined below the set-up steps.
XDpy* open_window();
void resize_window(XDpy* dpy, int32_t width, int32_t height);
void present(XDpy* dpy, const Image* image, PresentKind kind);
void wait_input(int32_t ms);


[[gnu::used]] constexpr Identity kIdentity = {"XDPY    ", "20150812", "Kelvardo", "XWINDOWS", "CODE    "};
constexpr bool kReport = false;
constexpr int32_t kFrameSize = 256;
// How long the set-up waits for a window manager to map the window, so that the loading screen
// is not dropped (without one the window is mapped at once).
constexpr int kMapWaitMs = 1000;

void xdpy_error() {
  if (kReport) std::puts("XDPY error");
}

// Losing the server (killed, connection broken) ends the show with one line, not Xlib's own.
int on_io_error(Display*) {
  std::fputs("krom7316: lost the X display\n", stderr);
  std::exit(1);
}

// The set-up steps of xdpy_new, in their order.

// The connection, once per process; false, with the line to end with, without a display.
bool open_display(bool, char* message, std::size_t size) {
  if (x11.display) return true;
  x11.display = XOpenDisplay(nullptr);
  if (!x11.display) {
    std::snprintf(message, size, "cannot open X display \"%s\"", XDisplayName(nullptr));
    return false;
  }
  XSetIOErrorHandler(on_io_error);
  return true;
}

void configure(const WinOptions& options, int argc, char** argv) {
  x11.options = options;
  x11.argc = argc;
  x11.argv = argv;
}

// The default visual when it is TrueColor; otherwise the deepest TrueColor visual of the screen
// (an 8-bit display may offer one beside its PseudoColor default). False when there is none: the
// frames' colours cannot be shown through a colour map of 256 entries.
bool choose_visual(Display* d, int screen) {
  if (DefaultVisual(d, screen)->c_class == TrueColor) {
    x11.visual = DefaultVisual(d, screen);
    x11.visual_depth = DefaultDepth(d, screen);
    return true;
  }
  XVisualInfo info;
  for (int depth : {24, 30, 32, 16, 15, 12, 8}) {
    if (XMatchVisualInfo(d, screen, depth, TrueColor, &info)) {
      x11.visual = info.visual;
      x11.visual_depth = info.depth;
      return true;
    }
  }
  return false;
}

// The colour tables of the chosen visual; a pixel layout they cannot serve ends the show with
// one line.
void use_colours() {
  const Visual* v = x11.visual;
  x11.colours = xpix_new(uint32_t(v->red_mask), uint32_t(v->green_mask), uint32_t(v->blue_mask));
  if (!x11.colours) {
    std::fprintf(stderr, "krom7316: cannot use the X display's pixel layout (masks %#lx %#lx %#lx)\n",
                 v->red_mask, v->green_mask, v->blue_mask);
    std::exit(1);
  }
  x11.black = xpix_pixel(x11.colours, 0);
}

// The visual and its colour tables; a display that offers no usable one ends the show with one
// line.
void use_visual(Display* d, int screen) {
  if (!choose_visual(d, screen)) {
    std::fprintf(stderr, "krom7316: the X display has no TrueColor visual (%d-bit colour map only); "
                         "use a display of 15, 16, 24 or 30 bits\n", DefaultDepth(d, screen));
    std::exit(1);
  }
  use_colours();
}

// The window's first side: the frame, or --scale's multiple of it.
int32_t first_side(Display* d, int screen) {
  int32_t scale = x11.options.scale;
  if (scale == kScaleAuto)
    scale = winfit_auto_scale(DisplayWidth(d, screen), DisplayHeight(d, screen), kFrameSize, kScaleMax);
  return kFrameSize * (scale >= 1 ? scale : 1);
}

// The window with its white border and blue background, and a graphics context for it whose
// foreground is black (the bars beside the picture); false when the server refuses it.
bool create_window(Display* d, int screen) {
  const int32_t side = first_side(d, screen);
  const unsigned long border = xpix_pixel(x11.colours, 0xffffff);
  const unsigned long background = xpix_pixel(x11.colours, 0x0080ff);
  if (x11.visual == DefaultVisual(d, screen)) {
    x11.window = XCreateSimpleWindow(d, x11.root, 0, 0, unsigned(side), unsigned(side), 2, border, background);
  } else {
    // Another visual than the root's needs its own colour map.
    XSetWindowAttributes set = {};
    set.background_pixel = background;
    set.border_pixel = border;
    set.colormap = XCreateColormap(d, x11.root, x11.visual, AllocNone);
    x11.window = XCreateWindow(d, x11.root, 0, 0, unsigned(side), unsigned(side), 2, x11.visual_depth, InputOutput,
                               x11.visual, CWBackPixel | CWBorderPixel | CWColormap, &set);
  }
  if (x11.window == 0) return false;
  x11.own_window = true;
  x11.window_w = side;
  x11.window_h = side;
  XGCValues values = {};
  values.foreground = x11.black;
  values.graphics_exposures = False;
  x11.gc = XCreateGC(d, x11.window, GCForeground | GCGraphicsExposures, &values);
  return true;
}

// Errors while a window of another program is looked at (it may not exist).
bool trapped_error = false;
int on_trapped_error(Display*, XErrorEvent*) {
  trapped_error = true;
  return 0;
}

// A window of another program may be destroyed while the show draws into it (the screen saver
// takes it down, and the server frees the window's pictures with it): the errors of the requests
// already on their way to it end the show as a close request does. Any other error is Xlib's as
// before.
XErrorHandler xlib_errors = nullptr;
int on_borrowed_error(Display* d, XErrorEvent* e) {
  const bool window = e->resourceid == x11.window && (e->error_code == BadWindow || e->error_code == BadDrawable);
  const bool picture = x11.target && e->resourceid == x11.target && e->error_code == x11.render_errors + BadPicture;
  if (window || picture) {
    x11.window_gone = true;
    x11.close_requested = true;
    return 0;
  }
  return xlib_errors ? xlib_errors(d, e) : 0;
}

// A window of another program (--root, --window-id, the screen saver's): drawn into at the size
// and with the visual it has, read once here and then followed through its events. It gets no
// size hints, no resizes and no name; a window that is not there or cannot show the frames' colours
// ends the show with one line.
void adopt_window(Display* d, Window target) {
  XWindowAttributes a = {};
  trapped_error = false;
  XErrorHandler previous = XSetErrorHandler(on_trapped_error);
  const Status found = XGetWindowAttributes(d, target, &a);
  XSetErrorHandler(previous);
  if (!found || trapped_error) {
    std::fprintf(stderr, "krom7316: no window %#lx on X display \"%s\"\n", target, DisplayString(d));
    std::exit(1);
  }
  if (!a.visual || a.visual->c_class != TrueColor) {
    std::fprintf(stderr, "krom7316: the window %#lx has no TrueColor visual (%d-bit colour map); "
                         "the show needs 15, 16, 24 or 30 bits\n", target, a.depth);
    std::exit(1);
  }
  x11.visual = a.visual;
  x11.visual_depth = a.depth;
  use_colours();
  x11.window = target;
  x11.own_window = false;
  x11.window_x = a.x;
  x11.window_y = a.y;
  x11.window_w = a.width;
  x11.window_h = a.height;
  x11.mapped = a.map_state != IsUnmapped;
  x11.redraw = true;
  xlib_errors = XSetErrorHandler(on_borrowed_error);
  XSelectInput(d, target, kBorrowedEvents);
  XGCValues values = {};
  values.foreground = x11.black;
  values.graphics_exposures = False;
  x11.gc = XCreateGC(d, target, GCForeground | GCGraphicsExposures, &values);
  XFlush(d);
}

// With --verbose, a line each on how the window was set up, for a bug report (the extensions the
// presents use are said by xput_check, the screen saver's suspend by xawake_follow).
void say_setup(Display* d, int screen) {
  const WinOptions& o = x11.options;
  if (!o.verbose) return;
  winopt_say(o, "display: \"%s\", %s release %d, X%d.%d, screen %dx%d, default depth %d", DisplayString(d),
             ServerVendor(d), VendorRelease(d), ProtocolVersion(d), ProtocolRevision(d), DisplayWidth(d, screen),
             DisplayHeight(d, screen), DefaultDepth(d, screen));
  if (x11.own_window) {
    winopt_say(o, "window: its own, %dx%d", x11.window_w, x11.window_h);
  } else if (x11.window == x11.root) {
    winopt_say(o, "window: the root window %#lx (--root), %dx%d, drawn into only", x11.window, x11.window_w,
               x11.window_h);
  } else {
    winopt_say(o, "window: %#lx of another program (%s), %dx%d, drawn into only", x11.window,
               o.root ? "--root and XSCREENSAVER_WINDOW" : "--window-id", x11.window_w, x11.window_h);
  }
  // The pixel size of the visual's depth is in the connection's set-up data: no round trip.
  int formats = 0, bits = 0;
  XPixmapFormatValues* list = XListPixmapFormats(d, &formats);
  for (int i = 0; list && i < formats; ++i) {
    if (list[i].depth == x11.visual_depth) bits = list[i].bits_per_pixel;
  }
  if (list) XFree(list);
  const XPixFormat format = {bits, ImageByteOrder(d) == MSBFirst, kFrameSize * bits / 8};
  const Visual* v = x11.visual;
  winopt_say(o, "visual: %#lx (%s), TrueColor, depth %d, %d bits a pixel, masks %#lx %#lx %#lx: %s",
             XVisualIDFromVisual(x11.visual),
             !x11.own_window                  ? "the window's"
             : v == DefaultVisual(d, screen) ? "the screen's default"
                                             : "the deepest TrueColor one; the default is not TrueColor",
             x11.visual_depth, bits, v->red_mask, v->green_mask, v->blue_mask,
             xpix_plain(x11.colours, format, kFrameSize) ? "the frame's words are its pixels"
                                                         : "each frame converted to its pixels");
  if (!x11.own_window) {
    winopt_say(o, "scale: the largest multiple that fits the window, %d now, following its size",
               winfit_layout(x11.window_w, x11.window_h, kFrameSize, kFrameSize).scale);
    winopt_say(o, "MIT-SCREEN-SAVER: not used: a screen saver's graphics never hold the screen saver off");
  } else if (o.scale == kScaleAuto) {
    winopt_say(o, "scale: --scale auto: %d for the screen's %dx%d, resizable", x11.window_w / kFrameSize,
               DisplayWidth(d, screen), DisplayHeight(d, screen));
  } else if (o.scale != kScaleNone) {
    winopt_say(o, "scale: --scale %d, resizable", o.scale);
  } else {
    winopt_say(o, "scale: none: the window is kept at the frame size; at any other size (fullscreen, tiled) the "
                  "largest multiple that fits");
  }
}

// Selects the window's events before it is mapped (so that its MapNotify comes), tells the
// window manager about it, and shows it. A window manager's close button ends the show like ESC
// (XKBD) instead of killing the connection.
void show_window(Display* d) {
  XSetWMProtocols(d, x11.window, &x11.atoms[kWmDeleteWindow], 1);
  XSelectInput(d, x11.window, kWindowEvents);
  xwm_describe_window(d);
  XFlush(d);
  XMapWindow(d, x11.window);
  XRaiseWindow(d, x11.window);
  XFlush(d);
}

// Waits, at most kMapWaitMs, until the window is mapped. Without a window manager the map is done
// when the server has read the request; a window manager maps it in its own time.
void wait_mapped(Display* d) {
  XSync(d, False);
  x11_take_events();
  for (int waited = 0; !x11.mapped && waited < kMapWaitMs; waited += 10) {
    pollfd p = {ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, 10);
    XEventsQueued(d, QueuedAfterReading);
    x11_take_events();
  }
}

// Every queued event but the key presses of the window.
Bool not_a_key_press(Display*, XEvent* ev, XPointer) {
  return !(ev->type == KeyPress && ev->xany.window == x11.window);
}

// The last frame, kept for the redraws while paused.
bool keep_frame(const Image* image) {
  Image& kept = x11.frame;
  if (image->width != kept.width || image->height != kept.height) {
    std::free(kept.pixels);
    kept.pixels = static_cast<uint32_t*>(std::malloc(std::size_t(image->width) * std::size_t(image->height) * 4));
    kept.width = kept.pixels ? image->width : 0;
    kept.height = kept.pixels ? image->height : 0;
    if (!kept.pixels) return false;
  }
  std::memcpy(kept.pixels, image->pixels, std::size_t(image->width) * std::size_t(image->height) * 4);
  return true;
}

// A window kept at the frame size that has another size asks to be resized back, once for each
// change of its size: a window manager that refuses (a tiling one) is not asked again and again,
// and the picture is drawn centred in what it gave.
void keep_frame_size() {
  if (!x11.reshaped) return;
  x11.reshaped = false;
  XDpy* dpy = x11.record;
  if (!dpy || !xwm_fixed_size()) return;
  if (x11.window_w != dpy->width || x11.window_h != dpy->height) resize_window(dpy, dpy->width, dpy->height);
}

// While paused: the last frame again after the window was exposed, reshaped or shown again.
void redraw_frozen_frame() {
  if (!x11.display || !x11.window) return;
  x11_take_events();
  keep_frame_size();
  if (x11.redraw && img_valid(&x11.frame)) xput_show();
}

bool own_fullscreen() { return x11.own_window && x11.fullscreen; }

}  // namespace

const DeskWindow x11_window = {"x11",   open_display, configure,    open_window,       resize_window,
                               present, wait_input,   xkbd_x11_new, xkbd_x11_take_key, own_fullscreen};

void x11_take_events() {
  Display* d = x11.display;
  if (!d) return;
  XEvent ev;
  while (XCheckIfEvent(d, &ev, not_a_key_press, nullptr)) x11_note_event(ev);
  xwm_take_answers(d);
}

void x11_note_event(const XEvent& ev) {
  if (ev.type == MappingNotify) {
    XMappingEvent mapping = ev.xmapping;
    XRefreshKeyboardMapping(&mapping);
    return;
  }
  if (x11.shm_completion != 0 && ev.type == x11.shm_completion) {
    xput_completed(reinterpret_cast<const XShmCompletionEvent&>(ev).shmseg);
    return;
  }
  if (ev.type == NoExpose && x11.fence && ev.xnoexpose.drawable == x11.fence) {
    ++x11.fences_seen;
    return;
  }
  if (ev.xany.window != x11.window) return;
  switch (ev.type) {
    case ConfigureNotify:
      x11.window_x = ev.xconfigure.x;
      x11.window_y = ev.xconfigure.y;
      if (ev.xconfigure.width != x11.window_w || ev.xconfigure.height != x11.window_h) {
        x11.window_w = ev.xconfigure.width;
        x11.window_h = ev.xconfigure.height;
        x11.reshaped = true;
        x11.redraw = true;
      }
      break;
    case MapNotify:
      x11.mapped = true;
      x11.redraw = true;
      break;
    case UnmapNotify:
      x11.mapped = false;
      break;
    case DestroyNotify:
      x11.window_gone = true;
      x11.close_requested = true;
      break;
    case VisibilityNotify:
      if (x11.obscured && ev.xvisibility.state != VisibilityFullyObscured) x11.redraw = true;
      x11.obscured = ev.xvisibility.state == VisibilityFullyObscured;
      break;
    case Expose:
      x11.redraw = true;
      break;
    case PropertyNotify:
      if (ev.xproperty.atom == x11.atoms[kNetWmState]) xwm_state_changed(x11.display);
      break;
    case ClientMessage:
      if (ev.xclient.message_type == x11.atoms[kWmProtocols] && Atom(ev.xclient.data.l[0]) == x11.atoms[kWmDeleteWindow])
        x11.close_requested = true;
      break;
    default:
      break;
  }
}

namespace {

XDpy* open_window() {
  if (!x11.display) return nullptr;
  if (x11.record) return x11.record;
  XDpy* dpy = static_cast<XDpy*>(std::calloc(1, sizeof(XDpy)));
  if (!dpy) {
    xdpy_error();
    return nullptr;
  }
  Display* d = x11.display;
  const int screen = DefaultScreen(d);
  x11.root = RootWindow(d, screen);
  xwm_intern_atoms(d);
  if (winopt_screensaver(x11.options)) {
    adopt_window(d, x11.options.window_id ? Window(x11.options.window_id) : x11.root);
  } else {
    use_visual(d, screen);
    if (!create_window(d, screen)) {
      xdpy_error();
      std::free(dpy);
      return nullptr;
    }
  }
  dpy->width = kFrameSize;
  dpy->height = kFrameSize;
  dpy->depth = DefaultDepth(d, 0);
  x11.record = dpy;
  say_setup(d, screen);
  xput_check(d);
  if (!x11.own_window) return dpy;
  show_window(d);
  wait_mapped(d);
  resize_window(dpy, kFrameSize, kFrameSize);
  XStoreName(d, x11.window, "KROM7316");
  XFlush(d);
  return dpy;
}

void resize_window(XDpy* dpy, int32_t width, int32_t height) {
  if (!dpy || width < 0 || height < 0 || !x11.display || !x11.window) {
    xdpy_error();
    return;
  }
  dpy->depth = DefaultDepth(x11.display, 0);
  dpy->width = width;
  dpy->height = height;
  // A scaled, fullscreen or borrowed window keeps the size it has; the frame is fitted into it.
  if (!xwm_fixed_size()) return;
  // X sizes are at least 1 and at most 65535.
  const unsigned w = unsigned(width < 1 ? 1 : width > 65535 ? 65535 : width);
  const unsigned h = unsigned(height < 1 ? 1 : height > 65535 ? 65535 : height);
  XResizeWindow(x11.display, x11.window, w, h);
  XFlush(x11.display);
}

void present(XDpy* dpy, const Image* image, PresentKind kind) {
  if (!dpy || !img_valid(image) || !x11.display || !x11.window) {
    xdpy_error();
    return;
  }
  x11_take_events();
  if (image->width != dpy->width || image->height != dpy->height) resize_window(dpy, image->width, image->height);
  keep_frame_size();
  if (image->width < 1 || image->height < 1) return;
  if (!keep_frame(image)) return;
  // A fade is hundreds of presents at once. Where every frame travels in a request (a display
  // over the network), its steps after the first go only while the server keeps up, so that a
  // fade costs the time it takes here, not 64 MB on the connection; what the viewer sees of a
  // fade is a few steps of it either way. The frames of the scenes all go.
  const bool fade_goes_on = kind == PresentKind::fade && x11.fading;
  x11.fading = kind == PresentKind::fade;
  if (fade_goes_on && xput_behind()) return;
  xput_show();
}

void wait_input(int32_t ms) {
  if (!x11.display) return;
  redraw_frozen_frame();
  if (XPending(x11.display) > 0) return;
  // A reply of the window manager's that XPending read off the connection wakes no poll.
  xwm_take_answers(x11.display);
  pollfd p = {ConnectionNumber(x11.display), POLLIN, 0};
  poll(&p, 1, ms);
}

}  // namespace
