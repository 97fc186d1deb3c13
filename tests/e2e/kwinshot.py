#!/usr/bin/python3
"""A screenshot from KWin's ScreenShot2 interface on the session bus, in device pixels.

  kwinshot.py window|screen OUT.ppm
      window: the active window without its frame; screen: the active output. Writes a binary
      PPM. Exits with one line: 1 when KWin fails or refuses, 2 when it refuses as not authorised
      (the caller may start KWin afresh), 3 while KWin is not on the bus yet.
Runs under a copy of the system's python3 (where python3-dbus is installed) that e2e_start_kwin
makes and names in a desktop entry: KWin answers only a program that an entry allows.
"""
import os
import sys

import dbus

what, out = sys.argv[1], sys.argv[2]
method = {"window": "CaptureActiveWindow", "screen": "CaptureActiveScreen"}[what]
try:
    shooter = dbus.SessionBus().get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2")
except dbus.exceptions.DBusException as error:
    sys.exit(print("KWin is not on the session bus: %s" % error.get_dbus_message()) or 3)
read_end, write_end = os.pipe()
try:
    answer = shooter.get_dbus_method(method, "org.kde.KWin.ScreenShot2")(
        {"native-resolution": True}, dbus.types.UnixFd(write_end), timeout=20)
except dbus.exceptions.DBusException as error:
    print("%s: %s" % (method, error.get_dbus_message() or error.get_dbus_name()))
    sys.exit(2 if "authorized" in str(error).lower() else 1)
os.close(write_end)
w, h, stride, fmt = (int(answer[k]) for k in ("width", "height", "stride", "format"))
data = bytearray()
while True:
    part = os.read(read_end, 1 << 20)
    if not part:
        break
    data += part
# Format 4 and 5 (QImage RGB32, ARGB32): words 0xAARRGGBB, bytes B G R A on this machine.
if fmt not in (4, 5, 6) or len(data) < stride * (h - 1) + w * 4:
    sys.exit(print("%s: %dx%d, stride %d, format %d, %d bytes: not a picture read here" %
                   (method, w, h, stride, fmt, len(data))) or 1)
rgb = bytearray(w * h * 3)
for y in range(h):
    row = data[y * stride:y * stride + w * 4]
    rgb[y * w * 3 + 0:(y + 1) * w * 3:3] = row[2::4]
    rgb[y * w * 3 + 1:(y + 1) * w * 3:3] = row[1::4]
    rgb[y * w * 3 + 2:(y + 1) * w * 3:3] = row[0::4]
with open(out, "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h) + bytes(rgb))
