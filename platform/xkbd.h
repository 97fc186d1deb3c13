// XKBD: key presses of the window as characters. Each poll takes at most one key press; the
// consumer reads text[0] and clears it and keycode. A seam: the X11 window's keys
// (platform/x11/xkbd.cpp), the page's (platform/web/xkbd.cpp) and the recorder's key script
// (recorder/headless.cpp) implement it.
#pragma once
#include <cstdint>

struct XKbd {
  char* text;        // 9-byte buffer, text of the last key press
  int32_t keycode;   // key code of the last key press
};

XKbd* xkbd_new();            // one record per process; every call returns it
void xkbd_poll(XKbd* kbd);   // never blocks

// For the platforms' xkbd_new: a zeroed record with its text buffer, which lives as long as the
// process; null when memory runs out.
XKbd* xkbd_alloc();
