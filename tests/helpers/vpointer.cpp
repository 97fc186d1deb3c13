// Moves the pointer of a wlroots compositor (sway) to an absolute position through a virtual
// pointer (zwlr_virtual_pointer_manager_v1), for the cursor test: a headless sway has no input
// devices, and its seat gains a pointer only while such a virtual one exists.
// usage: krom-test-vpointer X Y WIDTH HEIGHT [SECONDS]
//   X, Y: the position in the output's logical pixels, within WIDTH x HEIGHT (the output's
//   logical size); SECONDS: how long to keep the device (and so the seat's pointer) alive after
//   the motion, 0 by default.
#include <wayland-client.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace {

// The globals bound from the registry.
struct Bound {
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  Bound* bound = static_cast<Bound*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !bound->seat) {
    bound->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 && !bound->manager) {
    bound->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
}
void global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {global, global_remove};

// A whole number from `text` in [0, max], or -1.
long parse(const char* text, long max) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno || end == text || *end || value < 0 || value > max) return -1;
  return value;
}

// Sleeps `ms` milliseconds while the compositor's events are read and answered, so that it sees
// a live client (and the seat its pointer) the whole time.
bool pump(wl_display* display, long ms) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (wl_display_roundtrip(display) < 0) return false;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long gone = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (gone >= ms) return true;
    const long step = ms - gone < 100 ? ms - gone : 100;
    const timespec nap{0, step * 1000000};
    nanosleep(&nap, nullptr);
  }
}

uint32_t now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fputs("usage: krom-test-vpointer X Y WIDTH HEIGHT [SECONDS]\n", stderr);
    return 2;
  }
  const long width = parse(argv[3], 1L << 20), height = parse(argv[4], 1L << 20);
  const long x = parse(argv[1], width), y = parse(argv[2], height);
  const long seconds = argc == 6 ? parse(argv[5], 3600) : 0;
  if (width < 1 || height < 1 || x < 0 || y < 0 || seconds < 0) {
    std::fputs("krom-test-vpointer: X and Y must lie within WIDTH x HEIGHT (whole numbers), SECONDS 0 to 3600\n",
               stderr);
    return 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fputs("krom-test-vpointer: cannot connect to the Wayland display\n", stderr);
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  Bound bound;
  wl_registry_add_listener(registry, &kRegistryListener, &bound);
  if (wl_display_roundtrip(display) < 0 || !bound.manager) {
    std::fputs("krom-test-vpointer: the compositor offers no zwlr_virtual_pointer_manager_v1\n", stderr);
    wl_display_disconnect(display);
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(bound.manager, bound.seat);
  // The seat gains its pointer capability as the device appears; the clients under the pointer
  // bind their wl_pointer only once they hear of it, and a motion before that enters nobody.
  bool ok = pump(display, 300);
  if (ok) {
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), uint32_t(x), uint32_t(y), uint32_t(width),
                                            uint32_t(height));
    zwlr_virtual_pointer_v1_frame(pointer);
    ok = pump(display, seconds * 1000);
  }
  if (!ok) std::fputs("krom-test-vpointer: lost the Wayland display\n", stderr);
  zwlr_virtual_pointer_v1_destroy(pointer);
  zwlr_virtual_pointer_manager_v1_destroy(bound.manager);
  if (bound.seat) wl_seat_destroy(bound.seat);
  wl_registry_destroy(registry);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return ok ? 0 : 1;
}
