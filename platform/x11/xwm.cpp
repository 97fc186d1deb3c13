// What the window tells the window manager, as ICCCM and EWMH describe it, and fullscreen. The
// class matches the desktop entry's StartupWMClass, so docks and task bars find the entry and its
// icon; the size hints fix an unscaled window at the frame size, so tiling window managers float
// it, and leave a scaled or fullscreen one free to be resized from the frame size up. Fullscreen
// goes through the window manager's _NET_WM_STATE where it offers it; on a display without a
// window manager the window itself is made the screen's size, without its border.
//
// The window manager's properties are read through XCB on Xlib's own connection
// (XGetXCBConnection): xcb_get_property sends the request and returns its number, and
// xcb_poll_for_reply takes the reply once it has come, without waiting. Xlib's XGetWindowProperty
// waits for its reply, a round trip in the middle of the event handling, and on a display over the
// network a frame's time or more; Xlib has no public way to take a reply later. So a PropertyNotify
// of _NET_WM_STATE and F11 only send their requests, and what the replies say is acted on when
// they are in (xwm_take_answers, at each look at the events): F11 is carried out after one or two
// round trips' time instead of blocking for six, and nothing is ever waited for after set-up.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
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

// The most values read of a property: _NET_SUPPORTED lists a few hundred atoms at most.
constexpr uint32_t kMostValues = 1024;

// Asks for up to `most` 32-bit values of `window`'s `property` of `type`.
XAsked ask(Display* d, Window window, Atom property, Atom type, uint32_t most) {
  xcb_connection_t* c = XGetXCBConnection(d);
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(c, 0, xcb_window_t(window), xcb_atom_t(property), xcb_atom_t(type), 0, most);
  xcb_flush(c);
  return {cookie.sequence, true};
}

// The reply to `asked`, taken when it has come (or waited for, with `wait`, at set-up only);
// false while it is on its way. Its values go to `values` (up to `most`) and their number to
// `count`: none when the property is missing or of another type, or the window is gone (a window
// manager's check window left behind by one that has ended), whose error comes in the reply's
// place.
bool take(Display* d, XAsked& asked, uint32_t* values, uint32_t most, uint32_t* count, bool wait) {
  *count = 0;
  if (!asked.out) return false;
  xcb_connection_t* c = XGetXCBConnection(d);
  xcb_get_property_reply_t* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  if (wait) {
    reply = xcb_get_property_reply(c, xcb_get_property_cookie_t{asked.sequence}, &error);
  } else {
    void* got = nullptr;
    if (!xcb_poll_for_reply(c, asked.sequence, &got, &error)) return false;
    reply = static_cast<xcb_get_property_reply_t*>(got);
  }
  asked.out = false;
  if (reply && reply->format == 32) {
    const uint32_t* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    const uint32_t n = uint32_t(xcb_get_property_value_length(reply)) / 4;
    for (; *count < n && *count < most; ++*count) values[*count] = data[*count];
  }
  std::free(reply);
  std::free(error);
  return true;
}

// F11's question, whether a running window manager offers _NET_WM_STATE_FULLSCREEN: asked each
// time it is needed, since window managers come and go. The root's _NET_SUPPORTING_WM_CHECK and
// _NET_SUPPORTED go at once; the check window's own property when the first reply names it.
void ask_wm(Display* d) {
  x11.wm_check = ask(d, x11.root, x11.atoms[kNetSupportingWmCheck], XA_WINDOW, 1);
  x11.wm_supported = ask(d, x11.root, x11.atoms[kNetSupported], XA_ATOM, kMostValues);
  x11.wm_check_again = {};
  x11.wm_check_window = 0;
  x11.wm_check_found = false;
  x11.wm_supports_fullscreen = false;
}

// Takes what has come of ask_wm's replies (waits for them with `wait`); true once all are in.
bool take_wm(Display* d, bool wait) {
  uint32_t values[kMostValues];
  uint32_t n = 0;
  if (take(d, x11.wm_check, values, 1, &n, wait) && n == 1 && values[0] != 0) {
    x11.wm_check_window = values[0];
    x11.wm_check_again = ask(d, Window(values[0]), x11.atoms[kNetSupportingWmCheck], XA_WINDOW, 1);
  }
  if (take(d, x11.wm_supported, values, kMostValues, &n, wait)) {
    for (uint32_t i = 0; i < n; ++i)
      x11.wm_supports_fullscreen = x11.wm_supports_fullscreen || values[i] == x11.atoms[kNetWmStateFullscreen];
  }
  if (take(d, x11.wm_check_again, values, 1, &n, wait)) x11.wm_check_found = n == 1 && values[0] == x11.wm_check_window;
  return !x11.wm_check.out && !x11.wm_supported.out && !x11.wm_check_again.out;
}

bool wm_offers_fullscreen() { return x11.wm_check_found && x11.wm_supports_fullscreen; }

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

// Fullscreen on or off: through the window manager where `by_wm`, else by the window's size.
void go_fullscreen(Display* d, bool on, bool by_wm) {
  if (by_wm) {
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

// The window's _NET_WM_STATE as the window manager set it, once its reply is in.
void take_state(Display* d) {
  uint32_t states[32];
  uint32_t n = 0;
  if (!take(d, x11.wm_state, states, 32, &n, false)) return;
  // Changed again meanwhile: only the newest state counts.
  if (x11.wm_state_again) {
    x11.wm_state_again = false;
    x11.wm_state = ask(d, x11.window, x11.atoms[kNetWmState], XA_ATOM, 32);
    return;
  }
  bool on = false;
  for (uint32_t i = 0; i < n; ++i) on = on || states[i] == x11.atoms[kNetWmStateFullscreen];
  // The window made the screen's size by this program is no state of the window manager's.
  if (!on && !x11.fullscreen_by_wm) return;
  if (on == x11.fullscreen && on == x11.fullscreen_by_wm) return;
  x11.fullscreen = on;
  x11.fullscreen_by_wm = on;
  xwm_set_size_hints(d);
  xawake_follow(d);
  XFlush(d);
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
    ask_wm(d);
    take_wm(d, true);
    if (wm_offers_fullscreen()) {
      x11.fullscreen = x11.fullscreen_by_wm = true;
      XChangeProperty(d, x11.window, x11.atoms[kNetWmState], XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&x11.atoms[kNetWmStateFullscreen]), 1);
      winopt_say(x11.options, "fullscreen: --fullscreen, asked of the window manager (_NET_WM_STATE)");
    } else {
      own_fullscreen(d, true);
      winopt_say(x11.options, "fullscreen: --fullscreen; no window manager offers it: the window is made the "
                              "screen's size");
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
  // F11 again before the answers are in undoes the first.
  if (x11.toggle_due) {
    x11.toggle_to = !x11.toggle_to;
    return;
  }
  x11.toggle_due = true;
  x11.toggle_to = !x11.fullscreen;
  ask_wm(d);
}

void xwm_state_changed(Display* d) {
  if (!x11.own_window) return;
  if (x11.wm_state.out) {
    x11.wm_state_again = true;
    return;
  }
  x11.wm_state = ask(d, x11.window, x11.atoms[kNetWmState], XA_ATOM, 32);
}

void xwm_take_answers(Display* d) {
  if (!d || !x11.own_window) return;
  take_state(d);
  if (!x11.toggle_due || !take_wm(d, false)) return;
  x11.toggle_due = false;
  if (x11.toggle_to != x11.fullscreen) go_fullscreen(d, x11.toggle_to, wm_offers_fullscreen());
}
