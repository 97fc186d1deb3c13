// What the window tells the window manager, as ICCCM and EWMH describe it, and fullscreen. The
// class matches the desktop entry's StartupWMClass, so docks and task bars find the entry and its
// icon; the size hints fix an unscaled window at the frame size, so tiling window managers float
// it, and leave a scaled or fullscreen one free to be resized from the frame size up. Fullscreen
// goes through the window manager's _NET_WM_STATE where it offers it; on a display without a
// window manager the window itself is made the screen's size, without its border.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/x11/x11.h"
#include "platform/x11/xicon.h"

namespace {

constexpr int32_t kFrameSize = 256;
constexpr unsigned kBorder = 2;

// _NET_WM_STATE's actions.
constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;
// The source of a request: a normal application.
constexpr long kSourceApplication = 1;

bool trapped_error = false;
int on_trapped_error(Display*, XErrorEvent*) {
  trapped_error = true;
  return 0;
}

// One 32-bit property of `window` as up to `most` values of `type`; returns how many it has,
// 0 when it has none or the window is gone (a window manager's check window left behind by one
// that has ended). The values are Xlib's longs.
int read_longs(Display* d, Window window, Atom property, Atom type, unsigned long* values, int most) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  trapped_error = false;
  XErrorHandler previous = XSetErrorHandler(on_trapped_error);
  const int status = XGetWindowProperty(d, window, property, 0, most, False, type, &actual, &format, &count, &after, &data);
  XSync(d, False);
  XSetErrorHandler(previous);
  int n = 0;
  if (status == Success && !trapped_error && data && actual == type && format == 32) {
    const unsigned long* longs = reinterpret_cast<const unsigned long*>(data);
    for (; n < int(count) && n < most; ++n) values[n] = longs[n];
  }
  if (data) XFree(data);
  return n;
}

// A running window manager that offers _NET_WM_STATE_FULLSCREEN (asked when it is needed, not per
// frame: window managers come and go).
bool wm_offers_fullscreen(Display* d) {
  unsigned long check = 0, again = 0;
  if (read_longs(d, x11.root, x11.atoms[kNetSupportingWmCheck], XA_WINDOW, &check, 1) != 1 || check == 0) return false;
  if (read_longs(d, Window(check), x11.atoms[kNetSupportingWmCheck], XA_WINDOW, &again, 1) != 1 || again != check)
    return false;
  unsigned long supported[1024];
  const int n = read_longs(d, x11.root, x11.atoms[kNetSupported], XA_ATOM, supported, 1024);
  for (int i = 0; i < n; ++i) {
    if (Atom(supported[i]) == x11.atoms[kNetWmStateFullscreen]) return true;
  }
  return false;
}

// The window's icon in the sizes the package installs, smallest first, as many as fit in one
// request of this server (all of them where it has BIG-REQUESTS).
void set_icon(Display* d) {
  long max_words = XExtendedMaxRequestSize(d);
  if (max_words == 0) max_words = XMaxRequestSize(d);
  max_words -= 64;   // the request's own header
  std::size_t words = 0;
  while (words < xicon_words) {
    const std::size_t next = 2 + std::size_t(xicon_data[words]) * std::size_t(xicon_data[words + 1]);
    if (words + next > xicon_words || long(words + next) > max_words) break;
    words += next;
  }
  if (words == 0) return;
  long* longs = static_cast<long*>(std::malloc(words * sizeof(long)));
  if (!longs) return;
  for (std::size_t i = 0; i < words; ++i) longs[i] = long(xicon_data[i]);
  XChangeProperty(d, x11.window, x11.atoms[kNetWmIcon], XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(longs), int(words));
  std::free(longs);
}

void send_state(Display* d, long action) {
  XEvent ev = {};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = x11.window;
  ev.xclient.message_type = x11.atoms[kNetWmState];
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = action;
  ev.xclient.data.l[1] = long(x11.atoms[kNetWmStateFullscreen]);
  ev.xclient.data.l[2] = 0;
  ev.xclient.data.l[3] = kSourceApplication;
  XSendEvent(d, x11.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

// Without a window manager: the window becomes the screen, or goes back to where it was.
void own_fullscreen(Display* d, bool on) {
  if (on) {
    x11.windowed = {x11.window_x, x11.window_y, x11.window_w, x11.window_h};
    const int screen = DefaultScreen(d);
    XSetWindowBorderWidth(d, x11.window, 0);
    XMoveResizeWindow(d, x11.window, 0, 0, unsigned(DisplayWidth(d, screen)), unsigned(DisplayHeight(d, screen)));
    XRaiseWindow(d, x11.window);
  } else {
    const WinFitRect& w = x11.windowed;
    XSetWindowBorderWidth(d, x11.window, kBorder);
    XMoveResizeWindow(d, x11.window, w.x, w.y, unsigned(w.width > 0 ? w.width : kFrameSize),
                      unsigned(w.height > 0 ? w.height : kFrameSize));
  }
  x11.fullscreen = on;
  x11.fullscreen_by_wm = false;
}

}  // namespace

void xwm_intern_atoms(Display* d) {
  static const char* const names[kAtomCount] = {
      "WM_PROTOCOLS",  "WM_DELETE_WINDOW", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN",   "_NET_WM_NAME",
      "_NET_WM_ICON",  "_NET_WM_PID",      "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "UTF8_STRING"};
  XInternAtoms(d, const_cast<char**>(names), kAtomCount, False, x11.atoms);
}

bool xwm_fixed_size() {
  return x11.own_window && x11.options.scale == kScaleNone && !x11.fullscreen;
}

void xwm_set_size_hints(Display* d) {
  if (!x11.own_window) return;
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  hints->flags = PMinSize;
  hints->min_width = hints->min_height = kFrameSize;
  if (xwm_fixed_size()) {
    hints->flags |= PMaxSize;
    hints->max_width = hints->max_height = kFrameSize;
  }
  XSetWMNormalHints(d, x11.window, hints);
  XFree(hints);
}

void xwm_describe_window(Display* d) {
  // With --fullscreen the window manager is asked before the window is mapped, through the state
  // it reads then; without one the window is the screen's size from the start.
  if (x11.options.fullscreen) {
    if (wm_offers_fullscreen(d)) {
      x11.fullscreen = x11.fullscreen_by_wm = true;
      XChangeProperty(d, x11.window, x11.atoms[kNetWmState], XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&x11.atoms[kNetWmStateFullscreen]), 1);
    } else {
      own_fullscreen(d, true);
    }
  }
  XSizeHints* size = XAllocSizeHints();
  XWMHints* wm = XAllocWMHints();
  XClassHint* cls = XAllocClassHint();
  if (size && wm && cls) {
    wm->flags = InputHint | StateHint;
    wm->input = True;
    wm->initial_state = NormalState;
    cls->res_name = const_cast<char*>("krom7316");
    cls->res_class = const_cast<char*>("KROM7316");
    // Also WM_CLIENT_MACHINE (this host's name) and WM_COMMAND.
    XSetWMProperties(d, x11.window, nullptr, nullptr, x11.argv, x11.argc, nullptr, wm, cls);
  }
  if (size) XFree(size);
  if (wm) XFree(wm);
  if (cls) XFree(cls);
  xwm_set_size_hints(d);
  xawake_follow(d);
  static const char kName[] = "KROM7316";
  XChangeProperty(d, x11.window, x11.atoms[kNetWmName], x11.atoms[kUtf8String], 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(kName), int(std::strlen(kName)));
  long pid = long(getpid());
  XChangeProperty(d, x11.window, x11.atoms[kNetWmPid], XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  set_icon(d);
}

void xwm_toggle_fullscreen(Display* d) {
  if (!d || !x11.own_window) return;
  const bool on = !x11.fullscreen;
  if (wm_offers_fullscreen(d)) {
    // Resizable before asking (some window managers refuse fullscreen to a window of fixed size),
    // fixed again after leaving it.
    x11.fullscreen = on;
    x11.fullscreen_by_wm = on;
    if (on) xwm_set_size_hints(d);
    send_state(d, on ? kStateAdd : kStateRemove);
    if (!on) xwm_set_size_hints(d);
  } else {
    own_fullscreen(d, on);
    xwm_set_size_hints(d);
  }
  xawake_follow(d);
  XFlush(d);
}

void xwm_state_changed(Display* d) {
  if (!x11.own_window) return;
  unsigned long states[32];
  const int n = read_longs(d, x11.window, x11.atoms[kNetWmState], XA_ATOM, states, 32);
  bool on = false;
  for (int i = 0; i < n; ++i) on = on || Atom(states[i]) == x11.atoms[kNetWmStateFullscreen];
  // The window made the screen's size by this program is no state of the window manager's.
  if (!on && !x11.fullscreen_by_wm) return;
  if (on == x11.fullscreen && on == x11.fullscreen_by_wm) return;
  x11.fullscreen = on;
  x11.fullscreen_by_wm = on;
  xwm_set_size_hints(d);
  xawake_follow(d);
}
