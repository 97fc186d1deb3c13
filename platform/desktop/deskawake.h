// DESKAWAKE: the desktop asked over D-Bus (the session bus, through sd-bus) to keep the screen
// awake while the show's own window is fullscreen. GNOME, KDE Plasma and Xfce keep their own idle
// time, which neither the X server's screen saver nor a Wayland idle inhibitor reaches (GNOME's
// compositor offers no idle inhibitor at all). The desktop seam (platform/desktop/desktop.cpp)
// owns one and calls deskawake_follow once per present and once per wait for input.
//
// Whom it asks, in order, the first that answers with a cookie holding:
//  a. org.freedesktop.ScreenSaver: the widest; KDE Plasma, GNOME (its settings daemon's proxy),
//     Xfce's screen saver, LXQt, MATE and Cinnamon own it.
//  b. where that name has no owner, the desktop portal (org.freedesktop.portal.Inhibit, flag
//     idle): what sandboxed programs are given, and what a desktop with neither of the others may
//     still run. Inside a sandbox (/.flatpak-info exists) the portal comes first, since nothing
//     else is reachable there.
//  c. where neither, org.gnome.SessionManager: GNOME sessions without the settings daemon's proxy.
//  d. beside whichever of a-c holds, and independently, org.freedesktop.PowerManagement.Inhibit:
//     Xfce's (and older KDE's) power manager blanks and sleeps the display by itself, whatever
//     the screen saver is told.
// An error answer (no owner, unknown method) moves to the next; the services are not started on
// demand, except the portal, which is meant to be. Nothing waits: every call is asynchronous and
// the answers are taken by a bounded, non-blocking pump; connecting is one local socket connect,
// made only when the window first goes fullscreen. Without a session bus nothing happens.
#pragma once

#include "platform/desktop/winopt.h"

struct DeskAwake;

// A record that has not touched the bus yet; `options` (its --verbose) must outlive it;
// `sandboxed`: the portal is asked first (deskawake_sandboxed). Null when out of memory.
DeskAwake* deskawake_new(const WinOptions* options, bool sandboxed);
// Releases what is held, waits at most 500 ms for the bus to take the releases (and for the
// answers to inhibits still on their way, which are then released), closes the connection and
// nulls *awake.
void deskawake_free(DeskAwake** awake);
// The window's state (`wanted`: fullscreen) and one pump of the bus's answers: a change to true
// asks the desktop afresh, a change to false releases (an inhibit still unanswered is released
// when its answer comes).
void deskawake_follow(DeskAwake* awake, bool wanted);
// The service that keeps the screen awake now (one of a-c above: its bus name), or null.
const char* deskawake_held(const DeskAwake* awake);
// True while a call to the desktop is still unanswered.
bool deskawake_busy(const DeskAwake* awake);
// True inside a sandbox, where the portal is asked first.
bool deskawake_sandboxed();
