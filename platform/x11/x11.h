// The X11 platform's whole state, one record for the process: the display connection and the
// window that XDPY opens, the window's visual, colour tables and cached X image, the window and
// keyboard records handed to the show, and what XKBD notes for XDPY. XDPY and XKBD share it.
#pragma once
#include <X11/Xlib.h>

struct XDpy;
struct XKbd;
struct XPix;

// Events selected on the window: key press/release, button press/release and motion (0x204f),
// which the keyboard reads, and exposure and structure changes, after which a paused show
// redraws its last frame.
constexpr long kWindowEvents = 0x204f | ExposureMask | StructureNotifyMask;

struct X11State {
  Display* display;
  Window window;
  Window root;
  GC gc;
  Atom wm_protocols;
  Atom wm_delete;
  Visual* visual;                 // the window's visual (TrueColor) and its depth
  int visual_depth;
  XPix* colours;                  // frame words to the visual's pixels
  XWindowAttributes attributes;   // as last asked of the server
  XImage* cached;                 // the X image every frame of its size goes through
  XDpy* record;                   // the window's record, once made
  XKbd* keyboard;                 // the keyboard's record, once made
  bool redraw;                    // the window was exposed, mapped or reshaped since the last frame was shown
  bool get_image_failed;          // the last XGetImage was refused (the window not wholly on the screen)
};

extern X11State x11;
