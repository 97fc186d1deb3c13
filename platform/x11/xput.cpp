// The transfers of a present, fastest first. On a local display with MIT-SHM the frame is written
// into one of two shared segments in turn and put from there: the server reads it without a
// copy through the socket, and a present waits only when the put before last, from the same
// segment, has not completed yet (never, at the show's rate). On a remote display, or without
// the extension, the frame goes in an XPutImage request. An enlarged picture is made by the server
// where it has RENDER: the frame is put into a pixmap of its own size and composited into the
// window through a scaling transform with the nearest filter, so a 4K screen costs the client and
// the connection no more than the 256 x 256 frame. Elsewhere the client enlarges it on row
// pointers into a buffer of the picture's size. Every path converts the frame to the visual's
// pixels first (xpix) when they are not the frame's own words. Without shared memory each put is
// followed by a fence, a one-pixel copy whose NoExpose event says that the server has drawn it,
// so that XDPY can leave out the steps of a fade that a slow connection would queue. Whether the
// display has MIT-SHM and RENDER is asked once at set-up, where a round trip costs nothing.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

#include "image/img.h"
#include "platform/x11/x11.h"
#include "platform/desktop/winfit.h"
#include "platform/x11/xpix.h"

namespace {

// A display reached through a local socket shares the machine's memory; any other name (a host,
// "localhost:10" of a forwarded connection) may be another machine, where a segment of the same
// number would be someone else's.
bool local_display(Display* d) {
  const char* name = DisplayString(d);
  return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

// The extension's events come with its own type number; a shared segment that the server cannot
// attach (another user, no shared memory for its process) shows as an error of the attach.
void check_shm(Display* d) {
  x11.shm_checked = true;
  if (!local_display(d)) {
    winopt_say(x11.options, "MIT-SHM: not used: \"%s\" may be another machine; frames go in the requests",
               DisplayString(d));
    return;
  }
  if (!XShmQueryExtension(d)) {
    winopt_say(x11.options, "MIT-SHM: the server has none; frames go in the requests");
    return;
  }
  x11.shm_usable = true;
  x11.shm_completion = XShmGetEventBase(d) + ShmCompletion;
  winopt_say(x11.options, "MIT-SHM: frames go through two shared segments (a local display)");
}

// RENDER, and a picture format for the window's visual: then the server enlarges the picture.
void check_render(Display* d) {
  int event_base = 0;
  if (!XRenderQueryExtension(d, &event_base, &x11.render_errors)) {
    winopt_say(x11.options, "RENDER: the server has none; an enlarged picture is made by the program");
    return;
  }
  x11.render_format = XRenderFindVisualFormat(d, x11.visual);
  x11.render_usable = x11.render_format != nullptr;
  if (x11.render_usable)
    winopt_say(x11.options, "RENDER: an enlarged picture is made by the server (nearest filter)");
  else
    winopt_say(x11.options, "RENDER: no picture format for the window's visual; an enlarged picture is made by "
                            "the program");
}

bool attach_failed = false;
int on_attach_error(Display*, XErrorEvent*) {
  attach_failed = true;
  return 0;
}

// A buffer of w x h in a shared segment; false when the segment cannot be made or attached (once
// at set-up and at each change of the picture's size, when one round trip is fine). The segment
// is marked for removal at once, so that it goes with the process however that ends.
bool make_shared(Display* d, XBuffer& b, int32_t w, int32_t h) {
  b.image = XShmCreateImage(d, x11.visual, unsigned(x11.visual_depth), ZPixmap, nullptr, &b.shm, unsigned(w),
                            unsigned(h));
  if (!b.image) return false;
  const std::size_t size = std::size_t(b.image->bytes_per_line) * std::size_t(h);
  b.shm.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  void* at = b.shm.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(b.shm.shmid, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    if (b.shm.shmid >= 0) shmctl(b.shm.shmid, IPC_RMID, nullptr);
    XDestroyImage(b.image);
    b = XBuffer{};
    return false;
  }
  b.shm.shmaddr = b.image->data = static_cast<char*>(at);
  b.shm.readOnly = False;
  attach_failed = false;
  XErrorHandler previous = XSetErrorHandler(on_attach_error);
  XShmAttach(d, &b.shm);
  XSync(d, False);
  XSetErrorHandler(previous);
  shmctl(b.shm.shmid, IPC_RMID, nullptr);
  if (attach_failed) {
    XDestroyImage(b.image);   // the image record only: its data is the segment
    shmdt(at);
    b = XBuffer{};
    return false;
  }
  b.shared = true;
  return true;
}

bool make_plain(Display* d, XBuffer& b, int32_t w, int32_t h) {
  b.image = XCreateImage(d, x11.visual, unsigned(x11.visual_depth), ZPixmap, 0, nullptr, unsigned(w), unsigned(h),
                         32, 0);
  if (!b.image) return false;
  b.image->data = static_cast<char*>(std::calloc(std::size_t(b.image->bytes_per_line), std::size_t(h)));
  if (!b.image->data) {
    XDestroyImage(b.image);
    b = XBuffer{};
    return false;
  }
  b.shared = false;
  return true;
}

// A shared segment is detached by the server after the puts before it have read it.
void free_buffer(Display* d, XBuffer& b) {
  if (!b.image) return;
  if (b.shared) {
    XShmDetach(d, &b.shm);
    XDestroyImage(b.image);
    shmdt(b.shm.shmaddr);
  } else {
    XDestroyImage(b.image);
  }
  b = XBuffer{};
}

// Buffers of w x h: two shared ones written in turn, or one plain one (XPutImage has copied it
// into the request by the time it returns).
bool ensure_buffers(Display* d, int32_t w, int32_t h) {
  for (XBuffer& b : x11.buffers) {
    if (b.image && (b.image->width != w || b.image->height != h)) free_buffer(d, b);
  }
  const int count = x11.shm_usable ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    XBuffer& b = x11.buffers[i];
    if (b.image) continue;
    if (x11.shm_usable && make_shared(d, b, w, h)) continue;
    // A segment the server could not attach: every later buffer is a plain one.
    if (x11.shm_usable) {
      winopt_say(x11.options, "MIT-SHM: the server cannot attach the segment; frames go in the requests");
      x11.shm_usable = false;
      free_buffer(d, x11.buffers[1 - i]);
    }
    if (!make_plain(d, x11.buffers[0], w, h)) return false;
    break;
  }
  return x11.buffers[0].image != nullptr;
}

// The buffer to write next; waits (reading and noting the events that come meanwhile) until the
// server has read what was last put from it. A put that fails gets an error instead of its
// completion: into a window of another program that was destroyed meanwhile (which also marks
// the window gone), or any other error, which the server sends while it carries out the put.
// Either way the server has then gone past the put, which the request number of the last answer
// read from it shows, and no completion is to come. A lost connection ends the process in
// Xlib's reading (on_io_error).
XBuffer& take_buffer(Display* d) {
  const int count = x11.buffers[1].image ? 2 : 1;
  XBuffer& b = x11.buffers[x11.next_buffer % count];
  x11.next_buffer = (x11.next_buffer + 1) % count;
  while (b.pending) {
    x11_take_events();
    if (!b.pending || x11.window_gone || LastKnownRequestProcessed(d) >= b.serial) break;
    // Events already read off the connection (while a request was written, say) wake no poll:
    // they are taken first. Key presses stay queued for XKBD.
    const int kept = XEventsQueued(d, QueuedAlready);
    if (XEventsQueued(d, QueuedAfterReading) > kept) continue;
    pollfd p = {ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, -1);
  }
  b.pending = false;
  return b;
}

void put(Display* d, XBuffer& b, Drawable to, GC gc, int32_t x, int32_t y) {
  XImage* image = b.image;
  if (b.shared) {
    b.serial = XNextRequest(d);
    XShmPutImage(d, to, gc, image, 0, 0, x, y, unsigned(image->width), unsigned(image->height), True);
    b.pending = true;
  } else {
    XPutImage(d, to, gc, image, 0, 0, x, y, unsigned(image->width), unsigned(image->height));
  }
}

XPixFormat format_of(const XImage* image) {
  return {image->bits_per_pixel, image->byte_order == MSBFirst, image->bytes_per_line};
}

int32_t bytes_of(int32_t bits_per_pixel) {
  return bits_per_pixel == 8 || bits_per_pixel == 16 || bits_per_pixel == 24 || bits_per_pixel == 32
             ? bits_per_pixel / 8
             : 0;
}

// The frame into an image of its own size, in the visual's pixels.
void write_frame(const Image* frame, XImage* image) {
  const XPixFormat format = format_of(image);
  const int32_t w = frame->width, h = frame->height;
  if (xpix_plain(x11.colours, format, w)) {
    std::memcpy(image->data, frame->pixels, std::size_t(w) * std::size_t(h) * 4);
  } else if (!xpix_convert(x11.colours, frame, format, reinterpret_cast<uint8_t*>(image->data))) {
    // A pixel size the table pass does not write (fewer than 8 bits): Xlib places each pixel.
    for (int32_t row = 0; row < h; ++row) {
      const uint32_t* src = img_row(frame, row);
      for (int32_t col = 0; col < w; ++col) XPutPixel(image, col, row, xpix_pixel(x11.colours, src[col]));
    }
  }
}

// The frame enlarged by `scale` into an image of the picture's size: converted once at the
// frame's size (unless its words are the visual's pixels), then each pixel copied into its block.
void write_enlarged(const Image* frame, XImage* image, int32_t scale) {
  const XPixFormat format = format_of(image);
  const int32_t w = frame->width, h = frame->height;
  const int32_t bytes = bytes_of(format.bits_per_pixel);
  uint8_t* out = reinterpret_cast<uint8_t*>(image->data);
  if (bytes == 0) {
    for (int32_t row = 0; row < h * scale; ++row) {
      const uint32_t* src = img_row(frame, row / scale);
      for (int32_t col = 0; col < w * scale; ++col) XPutPixel(image, col, row, xpix_pixel(x11.colours, src[col / scale]));
    }
    return;
  }
  const XPixFormat packed = {format.bits_per_pixel, format.msb_first, w * bytes};
  if (xpix_plain(x11.colours, packed, w)) {
    winfit_enlarge(reinterpret_cast<const uint8_t*>(frame->pixels), w * 4, w, h, 4, scale, out, format.bytes_per_line);
    return;
  }
  const std::size_t size = std::size_t(w) * std::size_t(h) * std::size_t(bytes);
  if (x11.converted_size < size) {
    std::free(x11.converted);
    x11.converted = static_cast<uint8_t*>(std::malloc(size));
    x11.converted_size = x11.converted ? size : 0;
    if (!x11.converted) return;
  }
  xpix_convert(x11.colours, frame, packed, x11.converted);
  winfit_enlarge(x11.converted, w * bytes, w, h, bytes, scale, out, format.bytes_per_line);
}

// The server's objects for enlarging by `scale`: the frame's pixmap, the pictures of it and of
// the window, the nearest filter and the transform. False when the server has no RENDER, no
// format for the window's visual, or no fixed-point step exact for this scale: the client
// enlarges then.
bool use_render(Display* d, const Image* frame, int32_t scale) {
  if (!x11.render_usable || scale == x11.render_refused_scale) return false;
  if (x11.frame_pixmap && (x11.pixmap_w != frame->width || x11.pixmap_h != frame->height)) {
    XRenderFreePicture(d, x11.source);
    XFreeGC(d, x11.pixmap_gc);
    XFreePixmap(d, x11.frame_pixmap);
    x11.frame_pixmap = 0;
    x11.render_scale = 0;
    x11.render_refused_scale = 0;
  }
  // The step is worked out once per scale, not per frame.
  if (x11.render_scale == scale) return true;
  const int32_t step = winfit_render_step(scale, (frame->width > frame->height ? frame->width : frame->height) * scale);
  if (step == 0) {
    x11.render_refused_scale = scale;
    winopt_say(x11.options, "RENDER: no exact fixed-point step for %d times; enlarged by the program", scale);
    return false;
  }
  if (!x11.frame_pixmap) {
    x11.frame_pixmap = XCreatePixmap(d, x11.window, unsigned(frame->width), unsigned(frame->height),
                                     unsigned(x11.visual_depth));
    x11.pixmap_w = frame->width;
    x11.pixmap_h = frame->height;
    XGCValues values = {};
    values.graphics_exposures = False;
    x11.pixmap_gc = XCreateGC(d, x11.frame_pixmap, GCGraphicsExposures, &values);
    x11.source = XRenderCreatePicture(d, x11.frame_pixmap, x11.render_format, 0, nullptr);
    XRenderSetPictureFilter(d, x11.source, FilterNearest, nullptr, 0);
    if (!x11.target) x11.target = XRenderCreatePicture(d, x11.window, x11.render_format, 0, nullptr);
  }
  XTransform transform = {{{step, 0, 0}, {0, step, 0}, {0, 0, 65536}}};
  XRenderSetPictureTransform(d, x11.source, &transform);
  x11.render_scale = scale;
  return true;
}

// After a put without shared memory: a copy of one pixel within a pixmap of its own, which the
// server answers with a NoExpose event once it has come this far (no reply is waited for).
void send_fence(Display* d) {
  if (x11.shm_usable) return;
  if (!x11.fence) {
    x11.fence = XCreatePixmap(d, x11.window, 1, 1, unsigned(x11.visual_depth));
    XGCValues values = {};
    values.graphics_exposures = True;
    x11.fence_gc = XCreateGC(d, x11.fence, GCGraphicsExposures, &values);
  }
  XCopyArea(d, x11.fence, x11.fence, x11.fence_gc, 0, 0, 1, 1, 0, 0);
  ++x11.fences_sent;
}

// The parts of the window beside the picture, black.
void fill_margins(Display* d, const WinFit& fit) {
  WinFitRect bars[4];
  const int32_t n = winfit_margins(fit, x11.window_w, x11.window_h, bars);
  for (int32_t i = 0; i < n; ++i)
    XFillRectangle(d, x11.window, x11.gc, bars[i].x, bars[i].y, unsigned(bars[i].width), unsigned(bars[i].height));
}

bool same_fit(const WinFit& a, const WinFit& b) {
  return a.scale == b.scale && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

void xput_check(Display* d) {
  if (!d || x11.shm_checked) return;
  check_shm(d);
  check_render(d);
}

void xput_show() {
  Display* d = x11.display;
  const Image* frame = &x11.frame;
  if (!d || !x11.window || !img_valid(frame)) return;
  if (!x11.mapped || x11.obscured || x11.window_gone) return;
  xput_check(d);
  const WinFit fit = winfit_layout(x11.window_w, x11.window_h, frame->width, frame->height);
  if (fit.scale == 1) {
    if (!ensure_buffers(d, frame->width, frame->height)) return;
    XBuffer& b = take_buffer(d);
    write_frame(frame, b.image);
    put(d, b, x11.window, x11.gc, fit.x, fit.y);
  } else if (use_render(d, frame, fit.scale)) {
    if (!ensure_buffers(d, frame->width, frame->height)) return;
    XBuffer& b = take_buffer(d);
    write_frame(frame, b.image);
    put(d, b, x11.frame_pixmap, x11.pixmap_gc, 0, 0);
    XRenderComposite(d, PictOpSrc, x11.source, None, x11.target, 0, 0, 0, 0, fit.x, fit.y, unsigned(fit.width),
                     unsigned(fit.height));
  } else {
    if (!ensure_buffers(d, fit.width, fit.height)) return;
    XBuffer& b = take_buffer(d);
    write_enlarged(frame, b.image, fit.scale);
    put(d, b, x11.window, x11.gc, fit.x, fit.y);
  }
  if (x11.redraw || !x11.fit_drawn || !same_fit(fit, x11.fit)) {
    fill_margins(d, fit);
    x11.fit = fit;
    x11.fit_drawn = true;
  }
  send_fence(d);
  // From the first picture on, what the server clears (a resize, an exposure) is black like the
  // bars, instead of the blue of the loading screen's background.
  if (!x11.background_black && x11.own_window) {
    XSetWindowBackground(d, x11.window, x11.black);
    x11.background_black = true;
  }
  x11.redraw = false;
  XFlush(d);
}

bool xput_behind() {
  return x11.shm_checked && !x11.shm_usable && x11.fences_sent - x11.fences_seen >= 2;
}

void xput_completed(ShmSeg segment) {
  for (XBuffer& b : x11.buffers) {
    if (b.image && b.shared && b.shm.shmseg == segment) b.pending = false;
  }
}
