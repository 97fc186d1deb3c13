// The Wayland window's presents. A frame is drawn into a shared-memory buffer of the output's own
// pixels (XRGB8888, the frame's own words): at the largest whole multiple of the frame that fits,
// centred, each frame row enlarged once and its copies made by copying that row, the black around
// the picture drawn once per buffer for each layout. A buffer remembers the frame it holds, so
// only the frame rows that differ from it are drawn again, and the damage is the band of rows
// that differ from the frame last committed (the whole buffer when the layout changed). Up to three buffers are drawn in turn; one the compositor still reads is never
// written, and a frame that finds none free is left out, not waited for. A frame is drawn only
// when the compositor has asked for one (the last commit's frame callback has come), so a window
// that cannot be seen draws nothing while the show and its music go on.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "platform/wayland/wl.h"

namespace {

// The unused top byte of XRGB8888, set: compositors ignore it, but screenshot and capture tools
// that read the output as ARGB would take a picture of 0 there for a transparent one.
constexpr uint32_t kOpaque = 0xff000000u;

void callback_done(void*, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  if (wl.frame_callback == callback) wl.frame_callback = nullptr;
}
const wl_callback_listener kFrameListener = {callback_done};

void destroy_buffer(WlBuffer& b) {
  if (b.buffer) wl_buffer_destroy(b.buffer);
  if (b.pixels) munmap(b.pixels, b.bytes);
  std::free(b.shown);
  b = WlBuffer{};
}

void buffer_release(void* data, wl_buffer*) {
  WlBuffer& b = *static_cast<WlBuffer*>(data);
  b.busy = false;
  if (b.stale) destroy_buffer(b);
}
const wl_buffer_listener kBufferListener = {buffer_release};

// A buffer of width x height in its own shared-memory file; false (nothing made) when the memory
// cannot be had.
bool make_buffer(WlBuffer& b, int32_t width, int32_t height) {
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
  const int fd = memfd_create("krom7316-frame", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (ftruncate(fd, off_t(bytes)) != 0) {
    close(fd);
    return false;
  }
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(wl.shm, fd, int32_t(bytes));
  b.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  b.pixels = static_cast<uint32_t*>(mapped);
  b.bytes = bytes;
  b.width = width;
  b.height = height;
  b.busy = false;
  b.stale = false;
  b.framed_valid = false;
  wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
  return true;
}

// A buffer of this size that the compositor is not reading: one kept, or a new one in a free
// slot; null when all are in use.
WlBuffer* free_buffer(int32_t width, int32_t height) {
  for (WlBuffer& b : wl.buffers) {
    if (b.buffer && !b.busy && !b.stale && b.width == width && b.height == height) return &b;
  }
  for (WlBuffer& b : wl.buffers) {
    if (!b.buffer) return make_buffer(b, width, height) ? &b : nullptr;
  }
  return nullptr;
}

// The frame into the buffer at `fit`, only the parts of rows that differ from what the buffer
// holds (all of it when it holds no known frame); the picture may be larger than the buffer (a window
// smaller than the frame), and is then cut to it.
void draw_picture(const Image& frame, const WinFit& fit, WlBuffer& b) {
  const int32_t stride = b.width * 4;
  const std::size_t row_words = std::size_t(frame.width);
  uint8_t* base = reinterpret_cast<uint8_t*>(b.pixels);
  if (fit.x >= 0 && fit.y >= 0 && fit.x + fit.width <= b.width && fit.y + fit.height <= b.height) {
    for (int32_t y = 0; y < frame.height; ++y) {
      const uint32_t* src = frame.pixels + std::size_t(y) * row_words;
      // The span of the row that differs from what the buffer holds: an enlarged picture is
      // mostly memory written, and a frame seldom changes everywhere.
      int32_t left = 0, right = frame.width - 1;
      if (b.shown) {
        const uint32_t* held = b.shown + std::size_t(y) * row_words;
        while (left <= right && src[left] == held[left]) ++left;
        if (left > right) continue;
        while (src[right] == held[right]) --right;
      }
      uint8_t* dst = base + std::size_t(fit.y + y * fit.scale) * std::size_t(stride) +
                     std::size_t(fit.x + left * fit.scale) * 4;
      winfit_enlarge(reinterpret_cast<const uint8_t*>(src + left), frame.width * 4, right - left + 1, 1, 4,
                     fit.scale, dst, stride);
    }
  } else {
    // Only a buffer smaller than the frame gets here, at scale 1: the rows and columns that fit.
    const int32_t x0 = fit.x < 0 ? -fit.x : 0, y0 = fit.y < 0 ? -fit.y : 0;
    const int32_t dx = fit.x < 0 ? 0 : fit.x, dy = fit.y < 0 ? 0 : fit.y;
    const int32_t w = std::min(fit.width - x0, b.width - dx);
    const int32_t h = std::min(fit.height - y0, b.height - dy);
    for (int32_t y = 0; y < h; ++y) {
      const uint32_t* src = frame.pixels + std::size_t(y0 + y) * row_words + x0;
      std::memcpy(b.pixels + std::size_t(dy + y) * std::size_t(b.width) + dx, src, std::size_t(w > 0 ? w : 0) * 4);
    }
  }
  // What the buffer now holds; without the memory for it every row is drawn the next time.
  if (!b.shown) b.shown = static_cast<uint32_t*>(std::malloc(row_words * std::size_t(frame.height) * 4));
  if (b.shown) std::memcpy(b.shown, frame.pixels, row_words * std::size_t(frame.height) * 4);
}

// The frame rows [first, last] that differ from the frame last committed; false when none does.
bool changed_rows(const Image& frame, const uint32_t* committed, int32_t* first, int32_t* last) {
  const std::size_t row_words = std::size_t(frame.width);
  *first = 0;
  *last = frame.height - 1;
  if (!committed) return true;
  while (*first <= *last &&
         std::memcmp(frame.pixels + std::size_t(*first) * row_words, committed + std::size_t(*first) * row_words,
                     row_words * 4) == 0)
    ++*first;
  if (*first > *last) return false;
  while (std::memcmp(frame.pixels + std::size_t(*last) * row_words, committed + std::size_t(*last) * row_words,
                     row_words * 4) == 0)
    --*last;
  return true;
}

// The black around the picture: the parts of the buffer outside it.
void draw_margins(const WinFit& fit, WlBuffer& b) {
  WinFitRect bars[4];
  const int32_t n = winfit_margins(fit, b.width, b.height, bars);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t y = bars[i].y; y < bars[i].y + bars[i].height; ++y)
      std::fill_n(b.pixels + std::size_t(y) * std::size_t(b.width) + bars[i].x, bars[i].width, kOpaque);
  }
}

bool same_fit(const WinFit& a, const WinFit& b) {
  return a.scale == b.scale && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The buffer for the window's size at the scale of the outputs it is on.
WlFitBuffer buffer_size() {
  int32_t scales[kWlMaxOutputs];
  bool entered[kWlMaxOutputs];
  for (int32_t i = 0; i < wl.output_count; ++i) {
    scales[i] = wl.outputs[i].scale;
    entered[i] = wl.outputs[i].entered;
  }
  const int32_t whole = wlfit_whole_scale(scales, entered, wl.output_count);
  return wlfit_buffer(wl.logical_w, wl.logical_h, whole, wl.viewport ? wl.scale120 : 0);
}

}  // namespace

bool wlput_keep(const Image* image) {
  Image& kept = wl.frame;
  if (image->width != kept.width || image->height != kept.height) {
    // What the buffers and the last commit remember is of the old size.
    std::free(wl.committed);
    wl.committed = nullptr;
    for (WlBuffer& b : wl.buffers) {
      std::free(b.shown);
      b.shown = nullptr;
    }
    std::free(kept.pixels);
    kept.pixels = static_cast<uint32_t*>(std::malloc(std::size_t(image->width) * std::size_t(image->height) * 4));
    kept.width = kept.pixels ? image->width : 0;
    kept.height = kept.pixels ? image->height : 0;
    if (!kept.pixels) return false;
  }
  const std::size_t count = std::size_t(image->width) * std::size_t(image->height);
  for (std::size_t i = 0; i < count; ++i) kept.pixels[i] = image->pixels[i] | kOpaque;
  wl.frame_new = true;
  return true;
}

void wlput_forget_sizes() {
  for (WlBuffer& b : wl.buffers) {
    if (!b.buffer) continue;
    if (b.busy) b.stale = true;
    else destroy_buffer(b);
  }
}

void wlput_draw() {
  if (!wl.configured || !wl.surface || !img_valid(&wl.frame)) return;
  // Nothing new to show, or the compositor has not asked for a frame since the last one (a
  // window that cannot be seen is never asked); a new size or scale is drawn at once.
  if (!wl.reshaped && (!wl.frame_new || wl.frame_callback)) return;
  const WlFitBuffer size = buffer_size();
  const bool resized = size.width != wl.drawn.width || size.height != wl.drawn.height;
  const bool rescaled = size.buffer_scale != wl.drawn.buffer_scale || size.viewport != wl.drawn.viewport || wl.reshaped;
  if (resized) wlput_forget_sizes();
  const std::size_t frame_bytes = std::size_t(wl.frame.width) * std::size_t(wl.frame.height) * 4;
  int32_t first = 0, last = 0;
  if (!resized && !rescaled && !changed_rows(wl.frame, wl.committed, &first, &last)) {
    // The same picture as the last commit: nothing to send.
    wl.frame_new = false;
    return;
  }
  WlBuffer* b = free_buffer(size.width, size.height);
  if (!b) return;
  const WinFit fit = winfit_layout(b->width, b->height, wl.frame.width, wl.frame.height);
  const bool framed = b->framed_valid && same_fit(b->framed, fit);
  if (!framed) {
    draw_margins(fit, *b);
    b->framed = fit;
    b->framed_valid = true;
    std::free(b->shown);
    b->shown = nullptr;
  }
  draw_picture(wl.frame, fit, *b);

  if (rescaled) {
    wl_surface_set_buffer_scale(wl.surface, size.buffer_scale);
    if (wl.viewport) {
      if (size.viewport) wp_viewport_set_destination(wl.viewport, wl.logical_w, wl.logical_h);
      else wp_viewport_set_destination(wl.viewport, -1, -1);
    }
  }
  wl_surface_attach(wl.surface, b->buffer, 0, 0);
  // The whole buffer when the black around the picture was drawn anew; else the band of picture
  // rows that changed since the last commit.
  const bool whole = !framed || rescaled || resized || !wl.committed;
  if (wl.compositor_version >= 4) {
    if (whole) {
      wl_surface_damage_buffer(wl.surface, 0, 0, b->width, b->height);
    } else {
      const int32_t x = std::max(fit.x, 0), top = std::max(fit.y + first * fit.scale, 0);
      const int32_t bottom = std::min(fit.y + (last + 1) * fit.scale, b->height);
      wl_surface_damage_buffer(wl.surface, x, top, std::min(fit.width, b->width), bottom - top);
    }
  } else {
    wl_surface_damage(wl.surface, 0, 0, INT32_MAX, INT32_MAX);
  }
  if (wl.frame_callback) wl_callback_destroy(wl.frame_callback);
  wl.frame_callback = wl_surface_frame(wl.surface);
  wl_callback_add_listener(wl.frame_callback, &kFrameListener, nullptr);
  wl_surface_commit(wl.surface);
  b->busy = true;
  wl.drawn = size;
  wl.reshaped = false;
  wl.frame_new = false;
  if (!wl.committed) wl.committed = static_cast<uint32_t*>(std::malloc(frame_bytes));
  if (wl.committed) std::memcpy(wl.committed, wl.frame.pixels, frame_bytes);
  // A full socket is sent later; the show never waits for it.
  wl_display_flush(wl.display);
}
