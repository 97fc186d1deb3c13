// XKBD on Xlib: takes at most one key press per poll from the window's queue. Pointer, button
// and key-release events are selected on the window but nobody reads them, and keyboard-mapping
// changes arrive unasked, so each poll drops every event that is not a key press: the client's
// queue does not grow, and a waiting pause is not woken again and again by an event left in it.
// Exposure, mapping and reshaping are noted on the way, so that a paused show redraws its frame.
// A window manager's close request is delivered as the ESC character, so it ends the show like
// ESC.
#include "platform/xkbd.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// Every queued event except the key presses of the window.
Bool unread_event(Display*, XEvent* ev, XPointer window) {
  return !(ev->type == KeyPress && ev->xany.window == *reinterpret_cast<const Window*>(window));
}

}  // namespace

XKbd* xkbd_new() {
  if (!x11.keyboard) {
    x11.keyboard = xkbd_alloc();
    if (!x11.keyboard) {
      xkbd_error();
      return nullptr;
    }
  }
  if (x11.display && x11.window) XSelectInput(x11.display, x11.window, kWindowEvents);
  return x11.keyboard;
}

void xkbd_poll(XKbd* kbd) {
  if (!kbd) {
    xkbd_error();
    std::exit(0);
  }
  Display* d = x11.display;
  if (!d || !x11.window) return;
  XEvent ev;
  bool close_requested = false;
  while (XCheckIfEvent(d, &ev, unread_event, reinterpret_cast<XPointer>(&x11.window))) {
    if (ev.type == MappingNotify) {
      XRefreshKeyboardMapping(&ev.xmapping);
    } else if (ev.type == Expose || ev.type == MapNotify || ev.type == ConfigureNotify) {
      if (ev.xany.window == x11.window) x11.redraw = true;
    } else if (ev.type == ClientMessage && ev.xclient.window == x11.window &&
               ev.xclient.message_type == x11.wm_protocols && Atom(ev.xclient.data.l[0]) == x11.wm_delete) {
      close_requested = true;
    }
  }
  if (close_requested) {
    kbd->text[0] = 27;
    kbd->text[1] = 0;
    return;
  }
  if (!XCheckWindowEvent(d, x11.window, KeyPressMask, &ev)) return;
  XLookupString(&ev.xkey, kbd->text, 8, nullptr, nullptr);
  kbd->keycode = int32_t(ev.xkey.keycode);
}
