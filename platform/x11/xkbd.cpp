// XKBD on Xlib: takes at most one key press per poll from the window's queue. Every other event
// is taken on the way (x11_take_events): pointer, button and key-release events, which the window
// selects but nobody reads, keyboard-mapping changes, and what XDPY notes about the window, so
// that the client's queue does not grow and a waiting pause is not woken again and again by an
// event left in it. A window manager's close request is delivered as the ESC character, so it
// ends the show like ESC. F11, a key without a character, switches fullscreen here and is no
// key of the show. The desktop seam hands what the poll takes to RUNKEEP.
#include "platform/xkbd.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>

#include "image/ident.h"
#include "platform/x11/x11.h"

namespace {

[[gnu::used]] constexpr Identity kIdentity = {"XKBD    ", "20150812", "Kelvardo", "XWINDOWS", "CODE    "};
constexpr bool kReport = false;

void xkbd_error() {
  if (kReport) std::puts("XKBD error");
}

// The viewer's key, if any, into kbd->text.
void take_key(XKbd* kbd) {
  Display* d = x11.display;
  if (!d || !x11.window) return;
  x11_take_events();
  if (x11.close_requested) {
    x11.close_requested = false;
    kbd->text[0] = 27;
    kbd->text[1] = 0;
    return;
  }
  XEvent ev;
  if (!XCheckWindowEvent(d, x11.window, KeyPressMask, &ev)) return;
  KeySym key = NoSymbol;
  XLookupString(&ev.xkey, kbd->text, 8, &key, nullptr);
  if (key == XK_F11) {
    xwm_toggle_fullscreen(d);
    return;
  }
  kbd->keycode = int32_t(ev.xkey.keycode);
}

}  // namespace

XKbd* xkbd_x11_new() {
  if (!x11.keyboard) {
    x11.keyboard = xkbd_alloc();
    if (!x11.keyboard) {
      xkbd_error();
      return nullptr;
    }
  }
  // A window of another program keeps the events XDPY chose for it: no keys (its screen saver
  // reads them) and no buttons (on the root they belong to the window manager alone).
  if (x11.display && x11.window && x11.own_window) {
    XSelectInput(x11.display, x11.window, kWindowEvents);
    // Xlib reads the keyboard's map at its first look-up, a round trip: here, not at the first key.
    XKeysymToKeycode(x11.display, XK_F11);
  }
  return x11.keyboard;
}

void xkbd_x11_take_key(XKbd* kbd) {
  if (!kbd) {
    xkbd_error();
    std::exit(0);
  }
  take_key(kbd);
}
