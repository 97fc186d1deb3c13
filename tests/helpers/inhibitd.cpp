// A stand-in for the desktop's idle-inhibit services on a session bus, for the tests of keeping the
// screen awake: owns the names given on its command line and answers as the desktops do (a cookie
// per Inhibit, UnInhibit gives it back, a caller's inhibits dropped when it leaves the bus, the
// portal's request handle and its Close), writing every call as one line to a log file.
//
// usage: krom-test-inhibitd LOG [--slow MS] SERVICE...
//   SERVICE: screensaver (org.freedesktop.ScreenSaver), portal (org.freedesktop.portal.Desktop),
//            gnome (org.gnome.SessionManager), power (org.freedesktop.PowerManagement)
//   --slow MS: Inhibit answered MS milliseconds late
// Prints "ready" on standard output once it owns its names. Log lines:
//   inhibit SERVICE SENDER COOKIE|HANDLE app=APP reason=REASON
//   release SERVICE SENDER COOKIE|HANDLE       (release-unknown: no such inhibit)
//   dropped SERVICE SENDER COOKIE|HANDLE       (the caller left the bus)
//   has SERVICE true|false                     (HasInhibit, IsInhibited)
#include <systemd/sd-bus.h>
#include <time.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// kServices is the count; the enum's order indexes both kNames and kTables, and main passes it to
// the handlers as userdata.
enum Service { screensaver, portal, gnome, power, kServices };

struct ServiceName {
  const char* word;
  const char* bus_name;
  const char* path;
  const char* interface;
};
// word is matched against the command line, bus_name is requested on the bus, and path and
// interface place the vtable.
const ServiceName kNames[kServices] = {
    {"screensaver", "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"portal", "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Inhibit"},
    {"gnome", "org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager"},
    {"power", "org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
     "org.freedesktop.PowerManagement.Inhibit"},
};
// The portal's request handles are built below this path, and the fallback vtable sends Close on
// any of them to on_close.
const char* kRequests = "/org/freedesktop/portal/desktop/request";

// Every inhibit takes a cookie; a portal inhibit is also known by a handle built from that cookie.
struct Inhibit {
  Service service;
  std::string sender;
  uint32_t cookie;
  std::string handle;   // the portal's
};

// The reply keeps its reference until the main loop sends it and drops it.
struct Late {
  double due_ms;
  sd_bus_message* reply;
};

FILE* journal;
std::vector<Inhibit> inhibits;
std::vector<Late> late;
// This counter is shared by all services, so cookies are unique across them.
uint32_t next_cookie = 1;
long slow_ms = 0;
sd_bus* bus;

// Monotonic milliseconds, compared against Late::due_ms.
double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Each line is flushed at once, so a test reading the log sees every call as soon as it is
// handled.
void note(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(journal, format, args);
  va_end(args);
  std::fputc('\n', journal);
  std::fflush(journal);
}

// Portal inhibits are logged and matched by handle, the others by cookie.
std::string id_of(const Inhibit& i) { return i.service == portal ? i.handle : std::to_string(i.cookie); }

// Sends the answer now, or --slow milliseconds later.
int answer(sd_bus_message* reply) {
  // With no --slow the reply goes out now; a null bus sends it on the message's own bus, and the
  // reference is dropped.
  if (slow_ms <= 0) {
    const int r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
  }
  // The reply stays alive in late until the main loop sends it once its due time passes.
  late.push_back({now_ms() + double(slow_ms), reply});
  return 1;
}

int on_inhibit(sd_bus_message* m, void* userdata, sd_bus_error*) {
  // main registered each vtable with its Service index as userdata.
  const Service service = Service(reinterpret_cast<intptr_t>(userdata));
  const char* app = "";
  const char* reason = "";
  int r = 0;
  uint32_t xid = 0, flags = 0;
  // The cookie is taken before the arguments are read, so a call that fails still uses one up and
  // logged cookies can skip a number.
  Inhibit record{service, sd_bus_message_get_sender(m), next_cookie++, ""};
  sd_bus_message* reply = nullptr;
  switch (service) {
    case screensaver:
    case power:
      r = sd_bus_message_read(m, "ss", &app, &reason);
      if (r >= 0) r = sd_bus_message_new_method_return(m, &reply);
      if (r >= 0) r = sd_bus_message_append(reply, "u", record.cookie);
      break;
    case gnome:
      // gnome's xid is read and not used.
      r = sd_bus_message_read(m, "susu", &app, &xid, &reason, &flags);
      if (r >= 0) r = sd_bus_message_new_method_return(m, &reply);
      if (r >= 0) r = sd_bus_message_append(reply, "u", record.cookie);
      break;
    case portal: {
      const char* window = "";
      r = sd_bus_message_read(m, "su", &window, &flags);
      if (r >= 0) r = sd_bus_message_enter_container(m, 'a', "{sv}");
      // Walks each dict entry until the call returns 0 at the end of the array, keeping only the
      // "reason" string and skipping the other values.
      while (r >= 0 && (r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* key = nullptr;
        r = sd_bus_message_read(m, "s", &key);
        if (r >= 0 && std::strcmp(key, "reason") == 0) r = sd_bus_message_read(m, "v", "s", &reason);
        else if (r >= 0) r = sd_bus_message_skip(m, "v");
        if (r >= 0) r = sd_bus_message_exit_container(m);
      }
      if (r >= 0) r = sd_bus_message_exit_container(m);
      // The unique name ":1.42" becomes "1_42", so with cookie 3 the handle is kRequests +
      // "/1_42/krom3".
      std::string sender = record.sender.substr(1);
      for (char& c : sender)
        if (c == '.') c = '_';
      record.handle = std::string(kRequests) + "/" + sender + "/krom" + std::to_string(record.cookie);
      if (r >= 0) r = sd_bus_message_new_method_return(m, &reply);
      if (r >= 0) r = sd_bus_message_append(reply, "o", record.handle.c_str());
      break;
    }
    default:
      return -EINVAL;
  }
  // A failed read or build logs and records nothing, and the negative result goes back to sd-bus
  // as the call's error.
  if (r < 0) {
    sd_bus_message_unref(reply);
    return r;
  }
  note("inhibit %s %s %s app=%s reason=%s flags=%u", kNames[service].word, record.sender.c_str(),
       id_of(record).c_str(), app, reason, flags);
  // The inhibit is recorded before the reply is sent, so even while a --slow answer is pending it
  // counts for HasInhibit and for drops.
  inhibits.push_back(record);
  return answer(reply);
}

// Gives back the inhibit matched by `match`, logging it as `verb`.
template <typename Match>
void release(Service service, const char* sender, const char* id, Match match) {
  // Only the first inhibit of the same service that matches is removed.
  for (auto i = inhibits.begin(); i != inhibits.end(); ++i) {
    if (i->service != service || !match(*i)) continue;
    note("release %s %s %s", kNames[service].word, sender, id);
    inhibits.erase(i);
    return;
  }
  // An unknown id is logged, but the caller still answers with success.
  note("release-unknown %s %s %s", kNames[service].word, sender, id);
}

int on_uninhibit(sd_bus_message* m, void* userdata, sd_bus_error*) {
  const Service service = Service(reinterpret_cast<intptr_t>(userdata));
  uint32_t cookie = 0;
  // The sender is logged but not compared, so any caller can release any cookie of this service.
  const int r = sd_bus_message_read(m, "u", &cookie);
  if (r < 0) return r;
  const char* sender = sd_bus_message_get_sender(m);
  release(service, sender, std::to_string(cookie).c_str(), [&](const Inhibit& i) { return i.cookie == cookie; });
  return sd_bus_reply_method_return(m, "");
}

int on_close(sd_bus_message* m, void*, sd_bus_error*) {
  // The object path called is the handle the portal's Inhibit returned.
  const char* path = sd_bus_message_get_path(m);
  release(portal, sd_bus_message_get_sender(m), path, [&](const Inhibit& i) { return i.handle == path; });
  return sd_bus_reply_method_return(m, "");
}

int on_has(sd_bus_message* m, void* userdata, sd_bus_error*) {
  const Service service = Service(reinterpret_cast<intptr_t>(userdata));
  bool has = false;
  // True if any caller holds an inhibit of this service; the argument gnome's IsInhibited sends is
  // never read.
  for (const Inhibit& i : inhibits) has = has || i.service == service;
  note("has %s %s", kNames[service].word, has ? "true" : "false");
  return sd_bus_reply_method_return(m, "b", int(has));
}

// A caller that leaves the bus (its unique name loses its owner) loses its inhibits.
int on_owner_changed(sd_bus_message* m, void*, sd_bus_error*) {
  const char *name = nullptr, *from = nullptr, *to = nullptr;
  // The arguments are name, old owner and new owner; only a unique name (starting ':') that is
  // left with an empty new owner counts as leaving, so changes to well-known names are ignored.
  if (sd_bus_message_read(m, "sss", &name, &from, &to) < 0 || name[0] != ':' || to[0] != 0) return 0;
  for (auto i = inhibits.begin(); i != inhibits.end();) {
    if (i->sender != name) {
      ++i;
      continue;
    }
    note("dropped %s %s %s", kNames[i->service].word, name, id_of(*i).c_str());
    // erase returns the next element, so every inhibit of that caller is dropped in one pass.
    i = inhibits.erase(i);
  }
  return 0;
}

const sd_bus_vtable kSaverTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ss", "u", on_inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("UnInhibit", "u", "", on_uninhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable kPowerTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ss", "u", on_inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("UnInhibit", "u", "", on_uninhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("HasInhibit", "", "b", on_has, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable kGnomeTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "susu", "u", on_inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Uninhibit", "u", "", on_uninhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("IsInhibited", "u", "b", on_has, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable kPortalTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "sua{sv}", "o", on_inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable kRequestTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Close", "", "", on_close, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};
// Ordered as the Service enum, matching kNames.
const sd_bus_vtable* const kTables[kServices] = {kSaverTable, kPortalTable, kGnomeTable, kPowerTable};

[[noreturn]] void die(const char* what, int r) {
  // r is a negative errno, so it is negated for strerror.
  std::fprintf(stderr, "krom-test-inhibitd: %s: %s\n", what, std::strerror(-r));
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: krom-test-inhibitd LOG [--slow MS] SERVICE...\n");
    return 2;
  }
  // The log is opened to append, so earlier lines in the file are kept.
  journal = std::fopen(argv[1], "a");
  if (!journal) {
    std::fprintf(stderr, "krom-test-inhibitd: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  int r = sd_bus_open_user(&bus);
  if (r < 0) die("session bus", r);
  // The match is set before any name is owned, so no caller's departure is missed.
  r = sd_bus_match_signal(bus, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameOwnerChanged", on_owner_changed, nullptr);
  if (r < 0) die("NameOwnerChanged", r);
  for (int i = 2; i < argc; i++) {
    // --slow may come anywhere in the list and applies to every service, since answer reads
    // slow_ms when each call arrives; without a number after it, the word is treated as a service
    // and rejected.
    if (std::strcmp(argv[i], "--slow") == 0 && i + 1 < argc) {
      slow_ms = std::atol(argv[++i]);
      continue;
    }
    int s = 0;
    while (s < kServices && std::strcmp(argv[i], kNames[s].word) != 0) s++;
    if (s == kServices) {
      std::fprintf(stderr, "krom-test-inhibitd: unknown service %s\n", argv[i]);
      return 2;
    }
    r = sd_bus_add_object_vtable(bus, nullptr, kNames[s].path, kNames[s].interface, kTables[s],
                                 reinterpret_cast<void*>(intptr_t(s)));
    // Only the portal also serves Close on its request handles.
    if (r >= 0 && s == portal)
      r = sd_bus_add_fallback_vtable(bus, nullptr, kRequests, "org.freedesktop.portal.Request", kRequestTable,
                                     nullptr, nullptr);
    if (r < 0) die(kNames[s].bus_name, r);
    r = sd_bus_request_name(bus, kNames[s].bus_name, 0);
    if (r < 0) die(kNames[s].bus_name, r);
  }
  // "ready" comes only after every name is owned; a failure exits before this point instead.
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    r = sd_bus_process(bus, nullptr);
    if (r < 0) die("bus", r);
    // A positive result means work was done, so it processes again until the queue is empty.
    if (r > 0) continue;
    uint64_t wait_us = UINT64_MAX;
    const double now = now_ms();
    // Sends replies that are due and finds the nearest one still pending; the +1 makes a reply due
    // in 2.5 ms wait 2501 µs, so the loop does not wake just before it is due.
    for (auto i = late.begin(); i != late.end();) {
      if (i->due_ms <= now) {
        sd_bus_send(bus, i->reply, nullptr);
        sd_bus_message_unref(i->reply);
        i = late.erase(i);
        continue;
      }
      const uint64_t left = uint64_t((i->due_ms - now) * 1000.0) + 1;
      if (left < wait_us) wait_us = left;
      ++i;
    }
    // UINT64_MAX waits with no timeout when nothing is pending, and EINTR is not an error.
    r = sd_bus_wait(bus, wait_us);
    if (r < 0 && r != -EINTR) die("bus", r);
    // Pushes out replies queued by sd_bus_send, including the late ones sent above.
    sd_bus_flush(bus);
  }
}
