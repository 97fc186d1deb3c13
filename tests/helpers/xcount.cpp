// Preloaded into the demo by the window tests: writes one line to the file named by KROM_XCOUNT
// for each of the calls below that the program makes, so that a test can count what a present
// sends and whether it waits: "shm" (XShmPutImage), "put" (XPutImage), "composite"
// (XRenderComposite), "resize W H" (XResizeWindow, XMoveResizeWindow), "attributes"
// (XGetWindowAttributes) and "reply CALL" for every wait for a reply of the server, naming the
// call that waited: Xlib's _XReply, through which every round trip of Xlib goes (XSync,
// XGetWindowAttributes, XGetWindowProperty, XInternAtom, XQueryExtension ...), and XCB's
// xcb_wait_for_reply, through which the reply functions of XCB's requests wait
// (xcb_get_property_reply ...); taking a reply that has come (xcb_poll_for_reply) is no wait.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <dlfcn.h>
#include <xcb/xcb.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Each line is one write to a descriptor without a buffer of its own, so nothing is lost when
// the demo is killed.
void note(const char* line) {
  static const int fd = [] {
    const char* path = std::getenv("KROM_XCOUNT");
    return path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = write(fd, line, std::strlen(line));
}

void note_size(const char* kind, unsigned w, unsigned h) {
  char line[64];
  std::snprintf(line, sizeof line, "%s %u %u\n", kind, w, h);
  note(line);
}

// "reply CALL": the exported function that called the wait at `caller` ("?" for one that is not
// exported, a function of the program itself).
void note_reply(const void* caller) {
  Dl_info info = {};
  const char* name = dladdr(caller, &info) && info.dli_sname ? info.dli_sname : "?";
  char line[160];
  std::snprintf(line, sizeof line, "reply %s\n", name);
  note(line);
}

template <typename Fn>
Fn next_of(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" Status _XReply(Display* d, void* reply, int extra, Bool discard) {
  using Fn = Status (*)(Display*, void*, int, Bool);
  static Fn next = next_of<Fn>("_XReply");
  note_reply(__builtin_return_address(0));
  return next(d, reply, extra, discard);
}

// Xlib's own waits go through xcb_wait_for_reply64 (counted above as _XReply), XCB's reply
// functions through this one.
extern "C" void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
  using Fn = void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**);
  static Fn next = next_of<Fn>("xcb_wait_for_reply");
  note_reply(__builtin_return_address(0));
  return next(c, request, e);
}

extern "C" int XPutImage(Display* d, Drawable w, GC gc, XImage* image, int sx, int sy, int dx, int dy, unsigned width,
                         unsigned height) {
  using Fn = int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned);
  static Fn next = next_of<Fn>("XPutImage");
  note("put\n");
  return next(d, w, gc, image, sx, sy, dx, dy, width, height);
}

extern "C" Bool XShmPutImage(Display* d, Drawable w, GC gc, XImage* image, int sx, int sy, int dx, int dy,
                             unsigned width, unsigned height, Bool send_event) {
  using Fn = Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool);
  static Fn next = next_of<Fn>("XShmPutImage");
  note("shm\n");
  return next(d, w, gc, image, sx, sy, dx, dy, width, height, send_event);
}

extern "C" void XRenderComposite(Display* d, int op, Picture src, Picture mask, Picture dst, int sx, int sy, int mx,
                                 int my, int dx, int dy, unsigned width, unsigned height) {
  using Fn = void (*)(Display*, int, Picture, Picture, Picture, int, int, int, int, int, int, unsigned, unsigned);
  static Fn next = next_of<Fn>("XRenderComposite");
  note_size("composite", width, height);
  next(d, op, src, mask, dst, sx, sy, mx, my, dx, dy, width, height);
}

extern "C" int XResizeWindow(Display* d, Window w, unsigned width, unsigned height) {
  using Fn = int (*)(Display*, Window, unsigned, unsigned);
  static Fn next = next_of<Fn>("XResizeWindow");
  note_size("resize", width, height);
  return next(d, w, width, height);
}

extern "C" int XMoveResizeWindow(Display* d, Window w, int x, int y, unsigned width, unsigned height) {
  using Fn = int (*)(Display*, Window, int, int, unsigned, unsigned);
  static Fn next = next_of<Fn>("XMoveResizeWindow");
  note_size("resize", width, height);
  return next(d, w, x, y, width, height);
}

extern "C" Status XGetWindowAttributes(Display* d, Window w, XWindowAttributes* attributes) {
  using Fn = Status (*)(Display*, Window, XWindowAttributes*);
  static Fn next = next_of<Fn>("XGetWindowAttributes");
  note("attributes\n");
  return next(d, w, attributes);
}
