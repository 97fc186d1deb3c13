// DESKAWAKE: the desktop asked over the session bus to keep the screen awake while fullscreen.
#include "platform/desktop/deskawake.h"

#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr const char* kApp = "krom7316";
constexpr const char* kReason = "Playing the show fullscreen";
constexpr uint32_t kFlagIdle = 8;   // the portal's and GNOME's "idle" inhibit
// A desktop answers at once; one that does not within this time is taken as absent.
constexpr uint64_t kAnswerUs = 5000000;
// At most this many bus events are handled per pump, so that a flood cannot hold up a frame.
constexpr int kPumpEvents = 64;
constexpr long kFlushMs = 500;

enum class Via : uint8_t { screensaver, portal, gnome, power };

struct Service {
  const char* name;
  const char* path;
  const char* interface;
  const char* release;   // the method taking the cookie back; the portal closes its request instead
  bool auto_start;       // only the portal is meant to be started on demand
};

constexpr Service kServices[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "UnInhibit",
     false},
    {"org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Inhibit", nullptr,
     true},
    {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "Uninhibit", false},
    {"org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
     "org.freedesktop.PowerManagement.Inhibit", "UnInhibit", false},
};

constexpr int kChainLength = 3;
constexpr Via kChain[kChainLength] = {Via::screensaver, Via::portal, Via::gnome};
constexpr Via kSandboxChain[kChainLength] = {Via::portal, Via::screensaver, Via::gnome};

enum class HoldState : uint8_t { free, asking, held };

// One inhibit: asked, then held until released. A turn into fullscreen takes two, the chain's
// (a-c) and the power manager's (d).
struct Hold {
  DeskAwake* awake;
  HoldState state;
  bool power;       // the power manager's, beside the chain
  bool abandoned;   // the window left fullscreen before the answer came: released when it comes
  int step;         // the place in the chain
  Via via;
  uint32_t round;   // which turn into fullscreen asked for it
  uint32_t cookie;
  char owner[128];    // the unique bus name that answered: the release goes to it
  char handle[256];   // the portal's request
};

// Enough for a viewer pressing F11 quickly while a desktop is slow to answer; a turn that finds
// no room asks nothing.
constexpr int kHolds = 32;

}  // namespace

struct DeskAwake {
  const WinOptions* options;
  const Via* chain;
  sd_bus* bus;
  bool no_bus;   // the session bus could not be had: not tried again
  bool wanted;
  uint32_t round;
  Hold holds[kHolds];
};

namespace {

double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

int on_answer(sd_bus_message* reply, void* userdata, sd_bus_error*);

// Sends the inhibit of h->via; a negative errno when it could not be sent.
int ask(Hold* h) {
  DeskAwake* a = h->awake;
  const Service& s = kServices[int(h->via)];
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_method_call(a->bus, &m, s.name, s.path, s.interface, "Inhibit");
  if (r >= 0) r = sd_bus_message_set_auto_start(m, s.auto_start);
  if (r >= 0) {
    switch (h->via) {
      case Via::screensaver:
      case Via::power:
        r = sd_bus_message_append(m, "ss", kApp, kReason);
        break;
      case Via::portal:
        // No parent window: naming one takes an exported handle (x11:XID, or xdg-foreign's on
        // Wayland), and an idle inhibit needs none.
        r = sd_bus_message_append(m, "sua{sv}", "", kFlagIdle, 1, "reason", "s", kReason);
        break;
      case Via::gnome:
        r = sd_bus_message_append(m, "susu", kApp, 0u, kReason, kFlagIdle);
        break;
    }
  }
  if (r >= 0) r = sd_bus_call_async(a->bus, nullptr, m, on_answer, h, kAnswerUs);
  sd_bus_message_unref(m);
  if (r >= 0) h->state = HoldState::asking;
  return r;
}

// Gives a held inhibit back, expecting no answer.
void release(Hold* h) {
  DeskAwake* a = h->awake;
  const Service& s = kServices[int(h->via)];
  sd_bus_message* m = nullptr;
  int r = h->via == Via::portal
              ? sd_bus_message_new_method_call(a->bus, &m, h->owner, h->handle, "org.freedesktop.portal.Request", "Close")
              : sd_bus_message_new_method_call(a->bus, &m, h->owner, s.path, s.interface, s.release);
  if (r >= 0 && h->via != Via::portal) r = sd_bus_message_append(m, "u", h->cookie);
  if (r >= 0) r = sd_bus_message_set_auto_start(m, false);
  if (r >= 0) r = sd_bus_message_set_expect_reply(m, false);
  if (r >= 0) sd_bus_send(a->bus, m, nullptr);
  sd_bus_message_unref(m);
  h->state = HoldState::free;
}

// With --verbose, one line when nothing of the current turn holds or is still being asked.
void say_if_none(DeskAwake* a, uint32_t round) {
  if (!a->wanted || round != a->round) return;
  for (const Hold& h : a->holds)
    if (h.state != HoldState::free && h.round == round) return;
  winopt_say(*a->options,
             "keeping the screen awake: nobody on the session bus answered (org.freedesktop.ScreenSaver, "
             "the desktop portal, org.gnome.SessionManager, org.freedesktop.PowerManagement)");
}

// An error answer, or a call that could not be sent: the next in the chain is asked.
void advance(Hold* h) {
  DeskAwake* a = h->awake;
  while (!h->power && !h->abandoned && ++h->step < kChainLength) {
    h->via = a->chain[h->step];
    if (ask(h) >= 0) return;
  }
  h->state = HoldState::free;
  if (!h->abandoned) say_if_none(a, h->round);
}

int on_answer(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  Hold* h = static_cast<Hold*>(userdata);
  if (sd_bus_message_is_method_error(reply, nullptr)) {
    advance(h);
    return 0;
  }
  const char* sender = sd_bus_message_get_sender(reply);
  int r = sender && std::strlen(sender) < sizeof h->owner ? 0 : -EINVAL;
  if (r >= 0) std::strcpy(h->owner, sender);
  if (r >= 0 && h->via == Via::portal) {
    const char* handle = nullptr;
    r = sd_bus_message_read(reply, "o", &handle);
    if (r >= 0 && std::strlen(handle) >= sizeof h->handle) r = -EINVAL;
    if (r >= 0) std::strcpy(h->handle, handle);
  } else if (r >= 0) {
    r = sd_bus_message_read(reply, "u", &h->cookie);
  }
  // An answer that is no cookie holds nothing.
  if (r < 0) {
    advance(h);
    return 0;
  }
  if (h->abandoned) {
    release(h);
    return 0;
  }
  h->state = HoldState::held;
  winopt_say(*h->awake->options, "keeping the screen awake: %s", kServices[int(h->via)].name);
  return 0;
}

Hold* take_hold(DeskAwake* a, bool power) {
  for (Hold& h : a->holds) {
    if (h.state != HoldState::free) continue;
    h = Hold{};
    h.awake = a;
    h.power = power;
    h.round = a->round;
    h.via = power ? Via::power : a->chain[0];
    return &h;
  }
  return nullptr;
}

// The first turn into fullscreen connects; a bus that could not be had is not tried again.
bool open_bus(DeskAwake* a) {
  if (a->bus) return true;
  if (a->no_bus) return false;
  const int r = sd_bus_open_user(&a->bus);
  if (r >= 0) return true;
  a->bus = nullptr;
  a->no_bus = true;
  winopt_say(*a->options, "keeping the screen awake: no session bus (%s)", std::strerror(-r));
  return false;
}

// A turn into fullscreen asks the chain (a-c) and, beside it, the power manager (d).
constexpr bool kTurn[] = {false, true};

void start(DeskAwake* a) {
  a->round++;
  if (!open_bus(a)) return;
  for (const bool power : kTurn) {
    Hold* h = take_hold(a, power);
    if (h && ask(h) < 0) advance(h);
  }
}

void stop(DeskAwake* a) {
  bool any = false;
  for (Hold& h : a->holds) {
    if (h.state == HoldState::held) release(&h), any = true;
    else if (h.state == HoldState::asking && !h.abandoned) h.abandoned = true, any = true;
  }
  if (any) winopt_say(*a->options, "no longer keeping the screen awake");
}

void drop_bus(DeskAwake* a) {
  a->bus = sd_bus_close_unref(a->bus);
  for (Hold& h : a->holds) h.state = HoldState::free;
}

// Takes what the bus has, without waiting. A connection that failed (the bus went away) holds
// nothing any more: the next turn into fullscreen connects afresh.
void pump(DeskAwake* a) {
  if (!a->bus) return;
  for (int i = 0; i < kPumpEvents; i++) {
    const int r = sd_bus_process(a->bus, nullptr);
    if (r == 0) return;
    if (r < 0) {
      winopt_say(*a->options, "keeping the screen awake: the session bus went away (%s)", std::strerror(-r));
      drop_bus(a);
      return;
    }
  }
}

}  // namespace

DeskAwake* deskawake_new(const WinOptions* options, bool sandboxed) {
  if (!options) return nullptr;
  DeskAwake* a = new (std::nothrow) DeskAwake{};
  if (!a) return nullptr;
  a->options = options;
  a->chain = sandboxed ? kSandboxChain : kChain;
  return a;
}

void deskawake_free(DeskAwake** awake) {
  if (!awake || !*awake) return;
  DeskAwake* a = *awake;
  deskawake_follow(a, false);
  // The releases are written, and inhibits still unanswered are answered and released, within
  // the bound; whatever is left goes with the connection, which the desktops also take as release.
  const double deadline = now_ms() + kFlushMs;
  while (a->bus) {
    const int r = sd_bus_process(a->bus, nullptr);
    if (r < 0) break;
    if (r > 0) continue;
    uint64_t queued = 0;
    if (!deskawake_busy(a) && sd_bus_get_n_queued_write(a->bus, &queued) >= 0 && queued == 0) break;
    const double left = deadline - now_ms();
    if (left <= 0) break;
    sd_bus_wait(a->bus, uint64_t(left * 1000.0));
  }
  if (a->bus) drop_bus(a);
  delete a;
  *awake = nullptr;
}

void deskawake_follow(DeskAwake* awake, bool wanted) {
  if (!awake) return;
  if (wanted != awake->wanted) {
    awake->wanted = wanted;
    if (wanted) start(awake);
    else stop(awake);
  }
  pump(awake);
}

const char* deskawake_held(const DeskAwake* awake) {
  if (!awake) return nullptr;
  for (const Hold& h : awake->holds)
    if (h.state == HoldState::held && !h.power) return kServices[int(h.via)].name;
  return nullptr;
}

bool deskawake_busy(const DeskAwake* awake) {
  if (!awake) return false;
  for (const Hold& h : awake->holds)
    if (h.state == HoldState::asking) return true;
  return false;
}

bool deskawake_sandboxed() { return access("/.flatpak-info", F_OK) == 0; }
