// XDPY: the one 256 x 256 window titled "KROM7316" and the per-frame image transfer. A seam:
// the X11 window (platform/x11/xdpy.cpp), the page's canvas (platform/web/xdpy.cpp) and the
// recorder's frame sink (recorder/headless.cpp) implement it.
#pragma once
#include <cstdint>

struct Image;

struct XDpy {
  int32_t width;    // window width last requested
  int32_t height;   // window height last requested
  int32_t depth;    // root depth of screen 0
};

// What a present is. The window shows each one as it comes; a platform that gives every present
// its own span of time (the recorder's video) is told which it is instead of guessing it.
enum class PresentKind {
  loading,   // the loading screen, shown while the instruments are made
  fade,      // one of the presents of a fade-to-black
  frame,     // a frame of a scene's frame loop, shown for one period of the pacer
};

XDpy* xdpy_new();   // opens the display and shows the window; exits with status 1 without a display
void xdpy_resize(XDpy* dpy, int32_t width, int32_t height);
void xdpy_present(XDpy* dpy, const Image* image, PresentKind kind);
// Waits up to `ms` milliseconds for any input (used while paused, so the pause does not spin);
// first redraws the last frame if the window was exposed, resized or shown again meanwhile.
void xdpy_wait_input(int32_t ms);
