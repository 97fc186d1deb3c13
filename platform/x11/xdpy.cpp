// XDPY on Xlib: the one window, kept at the frame size, and the per-frame XPutImage. The
// display connection, window, graphics context, attributes and the cached X image live for the
// whole process, one of each, in the platform's record (x11.h). Frames are words 0x00RRGGBB; a
// window whose visual stores pixels another way (16, 15 or 30 bits, other channel orders, 24-bit
// pixels) gets each frame converted in one pass, and the usual layout is copied unchanged.
#include "platform/xdpy.h"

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

[[gnu::used]] constexpr Identity kIdentity = {"XDPY    ", "20150812", "Kelvardo", "XWINDOWS", "CODE    "};
constexpr bool kReport = false;

void xdpy_error() {
  if (kReport) std::puts("XDPY error");
}

// Losing the server (killed, connection broken) ends the show with one line, not Xlib's own.
int on_io_error(Display*) {
  std::fputs("krom7316: lost the X display\n", stderr);
  std::exit(1);
}

// XGetImage of a window that does not lie wholly on the screen (a screen smaller than the
// frame, a window pushed partly off it) fails with BadMatch, which Xlib's default handler turns
// into a message and the end of the process. The failure is caught instead and the X image is
// then made on the client side: its pixels are overwritten at once in any case.
int on_get_image_error(Display*, XErrorEvent*) {
  x11.get_image_failed = true;
  return 0;
}

XImage* make_image(Display* d, int32_t width, int32_t height) {
  x11.get_image_failed = false;
  XErrorHandler previous = XSetErrorHandler(on_get_image_error);
  XImage* image = XGetImage(d, x11.window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  XSetErrorHandler(previous);
  if (image && !x11.get_image_failed) return image;
  if (image) XDestroyImage(image);
  image = XCreateImage(d, x11.visual, unsigned(x11.visual_depth), ZPixmap, 0, nullptr,
                       unsigned(width), unsigned(height), 32, 0);
  if (!image) return nullptr;
  image->data = static_cast<char*>(std::calloc(std::size_t(image->bytes_per_line), std::size_t(height)));
  if (!image->data) {
    XDestroyImage(image);
    return nullptr;
  }
  return image;
}

// The set-up steps of xdpy_new, in their order.

// The connection, once per process; without a display the show ends with one line.
void open_display() {
  if (x11.display) return;
  x11.display = XOpenDisplay(nullptr);
  if (!x11.display) {
    std::fprintf(stderr, "krom7316: cannot open X display \"%s\"\n", XDisplayName(nullptr));
    std::exit(1);
  }
  XSetIOErrorHandler(on_io_error);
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

// The visual and its colour tables; a display that offers no usable one ends the show with one
// line.
void use_visual(Display* d, int screen) {
  if (!choose_visual(d, screen)) {
    std::fprintf(stderr, "krom7316: the X display has no TrueColor visual (%d-bit colour map only); "
                         "use a display of 15, 16, 24 or 30 bits\n", DefaultDepth(d, screen));
    std::exit(1);
  }
  const Visual* v = x11.visual;
  x11.colours = xpix_new(uint32_t(v->red_mask), uint32_t(v->green_mask), uint32_t(v->blue_mask));
  if (!x11.colours) {
    std::fprintf(stderr, "krom7316: cannot use the X display's pixel layout (masks %#lx %#lx %#lx)\n",
                 v->red_mask, v->green_mask, v->blue_mask);
    std::exit(1);
  }
}

// The 256 x 256 window with its white border and blue background, and its graphics context;
// false when the server refuses it.
bool create_window(Display* d, int screen) {
  const unsigned long border = xpix_pixel(x11.colours, 0xffffff);
  const unsigned long background = xpix_pixel(x11.colours, 0x0080ff);
  if (x11.visual == DefaultVisual(d, screen)) {
    x11.gc = DefaultGC(d, screen);
    x11.window = XCreateSimpleWindow(d, x11.root, 0, 0, 256, 256, 2, border, background);
  } else {
    // Another visual than the root's needs its own colour map, and a graphics context of its depth.
    XSetWindowAttributes set = {};
    set.background_pixel = background;
    set.border_pixel = border;
    set.colormap = XCreateColormap(d, x11.root, x11.visual, AllocNone);
    x11.window = XCreateWindow(d, x11.root, 0, 0, 256, 256, 2, x11.visual_depth, InputOutput, x11.visual,
                               CWBackPixel | CWBorderPixel | CWColormap, &set);
    if (x11.window != 0) x11.gc = XCreateGC(d, x11.window, 0, nullptr);
  }
  return x11.window != 0;
}

// Shows the window and selects its events. A window manager's close button ends the show like
// ESC (XKBD) instead of killing the connection.
void show_window(Display* d) {
  x11.wm_protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  x11.wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, x11.window, &x11.wm_delete, 1);
  XFlush(d);
  XMapWindow(d, x11.window);
  XRaiseWindow(d, x11.window);
  XFlush(d);
  XSelectInput(d, x11.window, kWindowEvents);
}

void put_frame(Display* d) {
  XImage* image = x11.cached;
  XPutImage(d, x11.window, x11.gc, image, 0, 0, 0, 0, unsigned(image->width), unsigned(image->height));
  XFlush(d);
}

}  // namespace

XDpy* xdpy_new() {
  open_display();
  if (x11.record) return x11.record;
  XDpy* dpy = static_cast<XDpy*>(std::calloc(1, sizeof(XDpy)));
  if (!dpy) {
    xdpy_error();
    return nullptr;
  }
  Display* d = x11.display;
  const int screen = DefaultScreen(d);
  x11.root = RootWindow(d, screen);
  use_visual(d, screen);
  if (!create_window(d, screen)) {
    xdpy_error();
    std::free(dpy);
    return nullptr;
  }
  dpy->width = 256;
  dpy->height = 256;
  dpy->depth = DefaultDepth(d, 0);
  show_window(d);
  x11.record = dpy;
  xdpy_resize(dpy, 256, 256);
  XStoreName(d, x11.window, "KROM7316");
  XFlush(d);
  return dpy;
}

void xdpy_resize(XDpy* dpy, int32_t width, int32_t height) {
  if (!dpy || width < 0 || height < 0 || !x11.display || !x11.window) {
    xdpy_error();
    return;
  }
  // X sizes are at least 1 and at most 65535.
  const unsigned w = unsigned(width < 1 ? 1 : width > 65535 ? 65535 : width);
  const unsigned h = unsigned(height < 1 ? 1 : height > 65535 ? 65535 : height);
  XResizeWindow(x11.display, x11.window, w, h);
  XFlush(x11.display);
  dpy->depth = DefaultDepth(x11.display, 0);
  dpy->width = width;
  dpy->height = height;
  XFlush(x11.display);
}

void xdpy_present(XDpy* dpy, const Image* image, PresentKind) {
  if (!dpy || !img_valid(image) || !x11.display || !x11.window) {
    xdpy_error();
    return;
  }
  Display* d = x11.display;
  XGetWindowAttributes(d, x11.window, &x11.attributes);
  if (image->width != dpy->width || image->height != dpy->height || x11.attributes.width != image->width ||
      x11.attributes.height != image->height) {
    xdpy_resize(dpy, image->width, image->height);
  }
  XGetWindowAttributes(d, x11.window, &x11.attributes);
  if (x11.attributes.map_state != IsViewable) return;
  if (image->width < 1 || image->height < 1) return;
  // The cached X image serves every frame of its size; a frame of another size re-makes it.
  if (x11.cached && (x11.cached->width != image->width || x11.cached->height != image->height)) {
    XDestroyImage(x11.cached);
    x11.cached = nullptr;
  }
  if (!x11.cached) {
    x11.cached = make_image(d, image->width, image->height);
    if (!x11.cached) return;
  }
  XFlush(d);
  const int32_t w = image->width;
  const int32_t h = image->height;
  XImage* cached = x11.cached;
  const XPixFormat format = {cached->bits_per_pixel, cached->byte_order == MSBFirst, cached->bytes_per_line};
  if (xpix_plain(x11.colours, format, w)) {
    std::memcpy(cached->data, image->pixels, std::size_t(w) * std::size_t(h) * 4);
  } else if (!xpix_convert(x11.colours, image, format, reinterpret_cast<uint8_t*>(cached->data))) {
    // A pixel size the table pass does not write (fewer than 8 bits): Xlib places each pixel.
    for (int32_t row = 0; row < h; ++row) {
      const uint32_t* src = img_row(image, row);
      for (int32_t col = 0; col < w; ++col) XPutPixel(cached, col, row, xpix_pixel(x11.colours, src[col]));
    }
  }
  x11.redraw = false;
  put_frame(d);
}

// While paused: the last frame again after the window was exposed, reshaped or shown again.
static void redraw_frozen_frame() {
  if (!x11.redraw) return;
  x11.redraw = false;
  Display* d = x11.display;
  if (!d || !x11.window || !x11.record || !x11.cached) return;
  // As a frame would: back to the frame size, nothing drawn while the window cannot be seen.
  XGetWindowAttributes(d, x11.window, &x11.attributes);
  if (x11.attributes.width != x11.cached->width || x11.attributes.height != x11.cached->height)
    xdpy_resize(x11.record, x11.cached->width, x11.cached->height);
  XGetWindowAttributes(d, x11.window, &x11.attributes);
  if (x11.attributes.map_state != IsViewable) return;
  put_frame(d);
}

void xdpy_wait_input(int32_t ms) {
  if (!x11.display) return;
  redraw_frozen_frame();
  if (XPending(x11.display) > 0) return;
  pollfd p = {ConnectionNumber(x11.display), POLLIN, 0};
  poll(&p, 1, ms);
}
