// XKBD in a web page: the page queues its key presses (the character the key types, as the X
// window's lookup gives it, and the X key code of the same key); each poll takes at most one, or
// the key of the run being played (webrun.cpp).
#include "platform/xkbd.h"

#include <cstdlib>

#include "platform/web/web.h"

namespace {

XKbd* the_keyboard = nullptr;

}  // namespace

XKbd* xkbd_new() {
  if (!the_keyboard) the_keyboard = xkbd_alloc();
  return the_keyboard;
}

void xkbd_poll(XKbd* kbd) {
  if (!kbd) std::exit(0);
  const int key = web_run_poll();
  if (key == 0) return;
  kbd->text[0] = char(key & 0xff);
  kbd->text[1] = 0;
  kbd->keycode = key >> 8;
}
