// Prints the state of the X server's screen saver for the screen saver tests: "on" while it has
// blanked the screen, "off" while it waits for its timeout, "disabled" when it has none (no
// timeout), one word on a line of its own.
// usage: krom-test-xssstate
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>

int main(int argc, char**) {
  if (argc != 1) {
    std::fputs("usage: krom-test-xssstate\n", stderr);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fputs("krom-test-xssstate: cannot open the X display\n", stderr);
    return 1;
  }
  int event_base = 0, error_base = 0;
  if (!XScreenSaverQueryExtension(d, &event_base, &error_base)) {
    std::fputs("krom-test-xssstate: the X server has no MIT-SCREEN-SAVER extension\n", stderr);
    XCloseDisplay(d);
    return 1;
  }
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (!info || !XScreenSaverQueryInfo(d, DefaultRootWindow(d), info)) {
    std::fputs("krom-test-xssstate: the screen saver's state could not be read\n", stderr);
    if (info) XFree(info);
    XCloseDisplay(d);
    return 1;
  }
  const char* state = info->state == ScreenSaverOn ? "on" : info->state == ScreenSaverOff ? "off" : "disabled";
  std::printf("%s\n", state);
  XFree(info);
  XCloseDisplay(d);
  return 0;
}
