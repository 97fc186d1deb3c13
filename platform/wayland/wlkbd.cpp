// XKBD on Wayland: the seat's keyboard through xkbcommon, whatever the layout the compositor
// hands over. Each key press is turned into its text when it comes, with the modifiers of that
// moment (as the X server's events carry theirs), and queued; a poll takes at most one. Keys held
// down repeat at the rate and delay the compositor tells, as an X server's autorepeat does. The
// compositor's close request is delivered as the ESC character, so it ends the show like ESC;
// F11, a key without a character, switches fullscreen here and is no key of the show. The
// desktop seam hands what the poll takes to RUNKEEP.
#include "platform/xkbd.h"

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/ident.h"
#include "platform/wayland/wl.h"

namespace {

[[gnu::used]] constexpr Identity kIdentity = {"XKBD    ", "20150812", "Kelvardo", "WAYLAND ", "CODE    "};
constexpr bool kReport = false;
// evdev's key codes are X's less 8.
constexpr uint32_t kEvdevOffset = 8;

void xkbd_error() {
  if (kReport) std::puts("XKBD error");
}

double now_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1000000.0 + double(t.tv_nsec) / 1000.0;
}

void stop_repeat() { wl.held = 0; }

// The key's text and symbol with the current modifiers.
WlKey translate(uint32_t code) {
  WlKey key = {};
  key.keycode = int32_t(code);
  if (!wl.key_state) return key;
  key.sym = xkb_state_key_get_one_sym(wl.key_state, code);
  xkb_state_key_get_utf8(wl.key_state, code, key.text, sizeof key.text);
  return key;
}

void queue_key(const WlKey& key) {
  if (wl.key_count == kWlKeyQueue) return;   // the viewer types faster than 64 frames take
  wl.keys[(wl.key_first + wl.key_count) % kWlKeyQueue] = key;
  ++wl.key_count;
}

// The compositor's keymap, compiled; without the memory for it (a context, the map, its state)
// the keys keep the map they had, or none: their presses then carry no text, and the
// compositor's close still ends the show.
void keymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  if (!wl.xkb) wl.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0 || !wl.xkb) {
    if (!wl.xkb) winopt_say(wl.options, "keys: no xkbcommon context (out of memory), the keys carry no text");
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  xkb_keymap* map = xkb_keymap_new_from_buffer(wl.xkb, static_cast<const char*>(text), size - 1,
                                              XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (!map) {
    winopt_say(wl.options, "keys: the compositor's keymap does not compile");
    return;
  }
  xkb_state* state = xkb_state_new(map);
  if (!state) {
    xkb_keymap_unref(map);
    return;
  }
  xkb_state_unref(wl.key_state);
  xkb_keymap_unref(wl.keymap);
  wl.keymap = map;
  wl.key_state = state;
}

void enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void leave(void*, wl_keyboard*, uint32_t, wl_surface*) { stop_repeat(); }

void key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t evdev, uint32_t state) {
  const uint32_t code = evdev + kEvdevOffset;
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
    if (code == wl.held) stop_repeat();
    return;
  }
  const WlKey pressed = translate(code);
  queue_key(pressed);
  if (wl.repeat_rate > 0 && wl.keymap && xkb_keymap_key_repeats(wl.keymap, code) && pressed.sym != XKB_KEY_F11) {
    wl.held = code;
    wl.held_key = pressed;
    wl.next_repeat_us = now_us() + double(wl.repeat_delay) * 1000.0;
  } else {
    stop_repeat();
  }
}

void modifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
  if (wl.key_state) xkb_state_update_mask(wl.key_state, depressed, latched, locked, 0, 0, group);
}

void repeat_info(void*, wl_keyboard*, int32_t rate, int32_t delay) {
  wl.repeat_rate = rate > 0 ? rate : 0;
  wl.repeat_delay = delay > 0 ? delay : 0;
  if (wl.repeat_rate == 0) stop_repeat();
}

const wl_keyboard_listener kKeyboardListener = {keymap, enter, leave, key, modifiers, repeat_info};

// A held key's next repeat, when it is due: one per poll, never a burst after a long frame.
bool take_repeat(WlKey* out) {
  if (!wl.held || wl.repeat_rate <= 0) return false;
  const double now = now_us();
  if (now < wl.next_repeat_us) return false;
  const double period = 1000000.0 / double(wl.repeat_rate);
  wl.next_repeat_us += period;
  if (wl.next_repeat_us < now) wl.next_repeat_us = now + period;
  *out = wl.held_key;
  return true;
}

}  // namespace

void wlkbd_seat_capabilities(uint32_t capabilities) {
  const bool has = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (has && !wl.keyboard) {
    wl.keyboard = wl_seat_get_keyboard(wl.seat);
    wl_keyboard_add_listener(wl.keyboard, &kKeyboardListener, nullptr);
    // Before version 4 nobody says how keys repeat: the X server's usual 660 ms and 25 a second.
    wl.repeat_rate = 25;
    wl.repeat_delay = 660;
  } else if (!has && wl.keyboard) {
    if (wl_keyboard_get_version(wl.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) wl_keyboard_release(wl.keyboard);
    else wl_keyboard_destroy(wl.keyboard);
    wl.keyboard = nullptr;
    stop_repeat();
  }
}

XKbd* wlkbd_new() {
  if (!wl.key_record) {
    wl.key_record = xkbd_alloc();
    if (!wl.key_record) xkbd_error();
  }
  return wl.key_record;
}

void wlkbd_take_key(XKbd* kbd) {
  if (!kbd) {
    xkbd_error();
    std::exit(0);
  }
  if (!wl.display) return;
  wl_take_events(0);
  // The frame kept by the last present, if the compositor has asked for one since.
  wlput_draw();
  if (wl.close_requested) {
    wl.close_requested = false;
    kbd->text[0] = 27;
    kbd->text[1] = 0;
    return;
  }
  WlKey key;
  if (wl.key_count > 0) {
    key = wl.keys[wl.key_first];
    wl.key_first = (wl.key_first + 1) % kWlKeyQueue;
    --wl.key_count;
  } else if (!take_repeat(&key)) {
    return;
  }
  if (key.sym == XKB_KEY_F11) {
    wl_toggle_fullscreen();
    return;
  }
  std::memcpy(kbd->text, key.text, 8);
  kbd->text[8] = 0;
  kbd->keycode = key.keycode;
}
