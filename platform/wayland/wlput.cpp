// The Wayland window's presents. A frame is drawn into a shared-memory buffer of the output's own
// pixels by WLPAINT (wlpaint.h: at the largest whole multiple that fits, centred on black). Each
// frame is compared once with the frame last committed: the rows that changed are the damage's
// band (the whole buffer when the layout changed), every buffer notes their spans and draws only
// what it lacks when its turn comes, and a frame equal to the last commit is not sent. Up to three buffers are drawn in turn; one the
// compositor still reads is never written, and a frame that finds none free is left out, not
// waited for. A frame is drawn only when the compositor has asked for one (the last commit's
// frame callback has come), so a window that cannot be seen draws nothing while the show and its
// music go on.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/wayland/wl.h"

namespace {

void callback_done(void*, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  if (wl.frame_callback == callback) wl.frame_callback = nullptr;
}
const wl_callback_listener kFrameListener = {callback_done};

void destroy_buffer(WlBuffer& b) {
  if (b.buffer) wl_buffer_destroy(b.buffer);
  if (b.paint.pixels) munmap(b.paint.pixels, b.bytes);
  wlpaint_forget(&b.paint);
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
  b.paint = WlPaintBuffer{};
  b.paint.pixels = static_cast<uint32_t*>(mapped);
  b.paint.width = width;
  b.paint.height = height;
  b.bytes = bytes;
  b.busy = false;
  b.stale = false;
  wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
  return true;
}

// A buffer of this size that the compositor is not reading: one kept, or a new one in a free
// slot; null when all are in use.
WlBuffer* free_buffer(int32_t width, int32_t height) {
  for (WlBuffer& b : wl.buffers) {
    if (b.buffer && !b.busy && !b.stale && b.paint.width == width && b.paint.height == height)
      return &b;
  }
  for (WlBuffer& b : wl.buffers) {
    if (!b.buffer) return make_buffer(b, width, height) ? &b : nullptr;
  }
  return nullptr;
}

// The buffer for the window's size at the scale of the outputs it is on. A fullscreen window on
// one output, where the compositor tells no fractional scale but maps buffers through a viewport,
// gets a buffer of that output's mode when the whole scale's buffer would not match it (at 150 %
// such a compositor tells scale 2 and shrinks the buffer by a quarter, blurring the blocks).
WlFitBuffer buffer_size() {
  int32_t scales[kWlMaxOutputs];
  bool entered[kWlMaxOutputs];
  int32_t on = 0;
  const WlOutput* sole = nullptr;
  for (int32_t i = 0; i < wl.output_count; ++i) {
    scales[i] = wl.outputs[i].scale;
    entered[i] = wl.outputs[i].entered;
    if (entered[i]) {
      ++on;
      sole = &wl.outputs[i];
    }
  }
  // Before it is on any, a lone output is where it goes.
  if (on == 0 && wl.output_count == 1) {
    on = 1;
    sole = &wl.outputs[0];
  }
  const int32_t whole = wlfit_whole_scale(scales, entered, wl.output_count);
  const WlFitBuffer plain = wlfit_buffer(wl.logical_w, wl.logical_h, whole, wl.viewport ? wl.scale120 : 0);
  WlFitBuffer mode = {};
  if (wl.fullscreen && wl.viewport && !wl.fractional && on == 1 &&
      wlfit_output_buffer(wl.logical_w, wl.logical_h, sole->mode_w, sole->mode_h, sole->transform, &mode) &&
      (mode.width != plain.width || mode.height != plain.height))
    return mode;
  return plain;
}

}  // namespace

bool wlput_keep(const Image* image) {
  Image& kept = wl.frame;
  if (image->width != kept.width || image->height != kept.height) {
    // The last commit is of the old size; the buffers' row caches notice it themselves.
    std::free(wl.committed);
    wl.committed = nullptr;
    std::free(kept.pixels);
    kept.pixels = nullptr;
    kept.width = image->width;
    kept.height = image->height;
  }
  const std::size_t bytes = std::size_t(image->width) * std::size_t(image->height) * 4;
  if (!kept.pixels) kept.pixels = static_cast<uint32_t*>(std::malloc(bytes));
  if (!kept.pixels) {
    std::free(wl.committed);
    wl.committed = nullptr;
    kept.width = kept.height = 0;
    wl.frame_new = false;
    return false;
  }
  // The frame's own words: WLPAINT sets the top byte as it draws.
  std::memcpy(kept.pixels, image->pixels, bytes);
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
  if (!wl.configured || !wl.surface) return;
  // Nothing new to show, or the compositor has not asked for a frame since the last one (a
  // window that cannot be seen is never asked); a new size or scale is drawn at once.
  if (!wl.reshaped && (!wl.frame_new || wl.frame_callback)) return;
  // The frame to draw: the one presented, or when that was committed already (a new size or scale
  // draws it again), the last commit's.
  const bool fresh = wl.frame_new;
  Image frame = wl.frame;
  if (!fresh) frame.pixels = wl.committed;
  if (!img_valid(&frame)) return;
  const WlFitBuffer size = buffer_size();
  const bool resized = size.width != wl.drawn.width || size.height != wl.drawn.height;
  const bool rescaled = size.buffer_scale != wl.drawn.buffer_scale || size.viewport != wl.drawn.viewport || wl.reshaped;
  if (resized) wlput_forget_sizes();
  const bool changed = wlpaint_changes(&wl.changes, &frame, wl.committed);
  if (!resized && !rescaled && !changed) {
    // The same picture as the last commit: nothing to send.
    wl.frame_new = false;
    return;
  }
  // Every buffer lacks what changed, also those the compositor still reads: they draw it in
  // their turn.
  for (WlBuffer& b : wl.buffers) {
    if (b.buffer) wlpaint_note(&b.paint, wl.changes);
  }
  WlBuffer* b = free_buffer(size.width, size.height);
  if (!b) return;
  const bool anew = wlpaint_draw(&b->paint, &frame);

  if (rescaled) {
    wl_say_buffer(size);
    wl_surface_set_buffer_scale(wl.surface, size.buffer_scale);
    if (wl.viewport) {
      if (size.viewport) wp_viewport_set_destination(wl.viewport, wl.logical_w, wl.logical_h);
      else wp_viewport_set_destination(wl.viewport, -1, -1);
    }
  }
  wl_surface_attach(wl.surface, b->buffer, 0, 0);
  // The whole buffer when the black around the picture was drawn anew; else the band of picture
  // rows that changed since the last commit.
  const bool whole = anew || rescaled || resized || !wl.committed;
  if (wl.compositor_version >= 4) {
    if (whole) {
      wl_surface_damage_buffer(wl.surface, 0, 0, b->paint.width, b->paint.height);
    } else {
      const WlPaintRect band = wlpaint_band(b->paint, wl.changes.first, wl.changes.last);
      wl_surface_damage_buffer(wl.surface, band.x, band.y, band.width, band.height);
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
  // The frame committed becomes the last commit's without a copy; the memory of the one before
  // takes the next frame presented.
  if (fresh) std::swap(wl.committed, wl.frame.pixels);
  // A full socket is sent later; the show never waits for it.
  wl_display_flush(wl.display);
}
