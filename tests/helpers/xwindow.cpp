// Stands in for a screen saver in the window tests: makes a window of WIDTH x HEIGHT with a red
// background, maps it, and prints its id (0x hex) on a line of its own; then keeps it until it is
// killed. Like a window manager and a screen saver, it takes the button presses of its window and
// of the root, which only one client may select, so a program that asks for them too fails.
// usage: krom-test-xwindow WIDTH HEIGHT
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool refused = false;
int on_error(Display*, XErrorEvent*) {
  refused = true;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc == 3 ? std::atoi(argv[1]) : 0;
  const int height = argc == 3 ? std::atoi(argv[2]) : 0;
  if (width < 1 || height < 1) {
    std::fputs("usage: krom-test-xwindow WIDTH HEIGHT\n", stderr);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fputs("krom-test-xwindow: cannot open the X display\n", stderr);
    return 1;
  }
  const int screen = DefaultScreen(d);
  const Window root = RootWindow(d, screen);
  XColor red = {};
  red.red = 0xffff;
  red.flags = DoRed | DoGreen | DoBlue;
  XAllocColor(d, DefaultColormap(d, screen), &red);
  const Window w = XCreateSimpleWindow(d, root, 0, 0, unsigned(width), unsigned(height), 0, 0, red.pixel);
  XSetErrorHandler(on_error);
  XSelectInput(d, root, ButtonPressMask);
  XSelectInput(d, w, ButtonPressMask);
  XMapWindow(d, w);
  XSync(d, False);
  if (refused) {
    std::fputs("krom-test-xwindow: another client takes the button presses\n", stderr);
    return 1;
  }
  std::printf("%#lx\n", w);
  std::fflush(stdout);
  for (;;) {
    XEvent ev;
    XNextEvent(d, &ev);
  }
}
