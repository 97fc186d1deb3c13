#!/usr/bin/python3
"""Keys typed into mutter's focused window through its RemoteDesktop interface on the session bus.

  mutterkeys.py < KEYS
      One remote-desktop session for the life of the process (mutter ends a session whose caller
      leaves the bus). Prints "ready" once the session has started; then each line of standard
      input names a key (Shift_L, F11, Escape), pressed and released, answered "ok".
Runs under the system's python3, where python3-dbus is installed. mutter offers no Wayland
virtual-keyboard protocol: this is its way in for keys.
"""
import sys

import dbus

KEYSYMS = {"Shift_L": 0xFFE1, "F11": 0xFFC8, "Escape": 0xFF1B}
NAME = "org.gnome.Mutter.RemoteDesktop"
bus = dbus.SessionBus()
desktop = dbus.Interface(bus.get_object(NAME, "/org/gnome/Mutter/RemoteDesktop"), NAME)
session = dbus.Interface(bus.get_object(NAME, desktop.CreateSession()), NAME + ".Session")
session.Start()
print("ready", flush=True)
for line in sys.stdin:
    keysym = dbus.UInt32(KEYSYMS[line.strip()])
    session.NotifyKeyboardKeysym(keysym, True)
    session.NotifyKeyboardKeysym(keysym, False)
    print("ok", flush=True)
session.Stop()
