// Keeping the screen awake while the show is fullscreen, as media players do: the server's screen
// saver (and with it any desktop that watches the server's idle time) is suspended through the
// MIT-SCREEN-SAVER extension while this program's own window is fullscreen, and let go when it
// leaves fullscreen. The server ends a client's suspension when the client disconnects, so a show
// that ends or is killed leaves nothing behind. Windows of another program (--root, --window-id)
// belong to a screen saver, which is what blanks the screen: they never suspend it.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "platform/x11/x11.h"

namespace {

// Suspensions nest per client: one suspend too many would outlive leaving fullscreen, so whether
// this client holds one is kept here and asked before every call.
struct XAwake {
  Display* checked;   // the display the extension was asked about (once)
  bool available;     // it offers MIT-SCREEN-SAVER 1.1 or later, which has the suspend
  bool suspended;     // this client holds a suspension
};

XAwake awake = {};

}  // namespace

void xawake_follow(Display* d) {
  if (!d) return;
  if (awake.checked != d) {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    awake = {};
    awake.checked = d;
    awake.available = XScreenSaverQueryExtension(d, &event_base, &error_base) &&
                      XScreenSaverQueryVersion(d, &major, &minor) && (major > 1 || (major == 1 && minor >= 1));
    if (awake.available)
      winopt_say(x11.options, "MIT-SCREEN-SAVER %d.%d: the screen saver is suspended while the window is fullscreen",
                 major, minor);
    else
      winopt_say(x11.options, "MIT-SCREEN-SAVER: the server has none, or none before 1.1: the screen saver is not "
                              "held off while the window is fullscreen");
  }
  if (!awake.available) return;
  const bool wanted = x11.own_window && x11.fullscreen;
  if (wanted == awake.suspended) return;
  XScreenSaverSuspend(d, wanted ? True : False);
  awake.suspended = wanted;
}
