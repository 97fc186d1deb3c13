#!/usr/bin/python3
"""A screenshot of mutter's monitor through its ScreenCast interface on the session bus.

  muttershot.py OUT.rgb
      Records the primary monitor into a PipeWire stream and takes one frame of it with
      GStreamer's pipewiresrc, as raw RGB bytes (the monitor's width x height x 3). Exits 1 with
      one line when mutter gives no stream within 10 s or the frame cannot be had.
Runs under the system's python3 (python3-dbus, python3-gi), beside a PipeWire with its session
manager on the same runtime folder; mutter offers no other way to look at its screen headless.
"""
import subprocess
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

NAME = "org.gnome.Mutter.ScreenCast"
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
cast = dbus.Interface(bus.get_object(NAME, "/org/gnome/Mutter/ScreenCast"), NAME)


# A recording of the primary monitor: its session and the PipeWire node of its stream, or None
# when mutter gives none within 10 s.
def record():
    session = dbus.Interface(bus.get_object(NAME, cast.CreateSession(dbus.Dictionary({}, signature="sv"))),
                             NAME + ".Session")
    stream = session.RecordMonitor("", dbus.Dictionary({}, signature="sv"))
    loop = GLib.MainLoop()
    nodes = []

    def added(node):
        nodes.append(int(node))
        loop.quit()

    match = bus.add_signal_receiver(added, "PipeWireStreamAdded", NAME + ".Stream", NAME, stream)
    session.Start()
    GLib.timeout_add_seconds(10, loop.quit)
    loop.run()
    match.remove()
    return session, (nodes[0] if nodes else None)


# A stream sends a frame as it starts and then only where the screen changes: a reader that
# connects after the first one has gone, to a screen that stands still (the loading screen of a
# slow build), waits for ever. So each try records afresh, and a try that gets no frame in 5 s
# makes way for the next.
why = ""
for attempt in range(2):
    session, node = record()
    if node is None:
        session.Stop()
        why = "mutter's screen cast gave no PipeWire stream in 10 s"
        continue
    try:
        taken = subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", "path=%d" % node, "num-buffers=1", "!",
                                "videoconvert", "!", "video/x-raw,format=RGB", "!", "filesink",
                                "location=" + sys.argv[1]], timeout=5, capture_output=True, text=True)
        why = "" if taken.returncode == 0 else "gst-launch-1.0: " + (
            taken.stderr.strip().splitlines() or ["status %d" % taken.returncode])[-1]
    except subprocess.TimeoutExpired:
        why = "gst-launch-1.0: no frame in 5 s (2 recordings)"
    session.Stop()
    if not why:
        break
if why:
    sys.exit(why)
