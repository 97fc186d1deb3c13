// XKBD's record as the platforms that allocate it make it (the X11 window, the page).
#include "platform/xkbd.h"

#include <cstdlib>

XKbd* xkbd_alloc() {
  XKbd* kbd = static_cast<XKbd*>(std::calloc(1, sizeof(XKbd)));
  char* text = static_cast<char*>(std::calloc(9, 1));
  if (!kbd || !text) {
    std::free(kbd);
    std::free(text);
    return nullptr;
  }
  kbd->text = text;
  return kbd;
}
