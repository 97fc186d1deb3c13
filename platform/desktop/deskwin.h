// DESKWIN: a window platform of the desktop program, one table of calls each: the X11 window
// (platform/x11) and the Wayland window (platform/wayland). The desktop seam
// (platform/desktop/desktop.cpp) chooses one at start-up and forwards the show's window and key
// calls to it; what both share (the options, kept runs, the sound, the clock, the count of
// presents, a fade's hint to the sound) is done there once, so a window platform only draws
// and reads keys.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/desktop/winopt.h"
#include "platform/xdpy.h"

struct Image;
struct XKbd;

struct DeskWindow {
  const char* name;   // "x11", "wayland"
  // Connects to the display before anything else opens; `forced`: the viewer asked for this
  // platform. False when it cannot be had, with one line (no line feed) in `message`.
  bool (*connect)(bool forced, char* message, std::size_t size);
  // Hands the parsed options and the command line over, once, after connect.
  void (*configure)(const WinOptions& options, int argc, char** argv);
  XDpy* (*open)();                                    // xdpy_new
  void (*resize)(XDpy* dpy, int32_t width, int32_t height);
  void (*present)(XDpy* dpy, const Image* image, PresentKind kind);
  void (*wait_input)(int32_t ms);                     // xdpy_wait_input
  XKbd* (*keyboard)();                                // xkbd_new
  void (*take_key)(XKbd* kbd);                        // the viewer's key, if any, into kbd->text
  // True while the show's own window is fullscreen (never for a window of another program): the
  // desktop is then asked to keep the screen awake.
  bool (*fullscreen)();
};

extern const DeskWindow x11_window;
extern const DeskWindow wl_window;
