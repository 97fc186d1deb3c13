#!/usr/bin/env python3
"""Reads what the cursor test saw of the arrow over the demo's Wayland window.

  cursor.py log LOG THEME SIZE SCALE@LINE...
      LOG is the demo's protocol log (WAYLAND_DEBUG=client). Each SCALE@LINE is a phase that
      starts at line LINE of the log (where the test changed the outputs; the first at the
      pointer's first entry into the window) and lasts until the next: in each, the cursor
      surface must get the arrow of cursor file THEME (an Xcursor file) at the size the theme has
      nearest SIZE x SCALE (the rule of Xcursor's loaders), before a set_cursor with the serial of
      the latest entry: a buffer of that image's sides, and set_buffer_scale(SCALE) where the
      sides are multiples of SCALE; otherwise set_buffer_scale(1) and a wp_viewport destination of
      the sides over SCALE. The hotspot must be the image's, in logical pixels (over SCALE,
      rounded either way). Prints a line for each phase, saying whether the pointer entered anew.
  cursor.py shot PLAIN.ppm CURSOR.ppm THEME SIZE LEFT TOP
      Two screenshots (grim -t ppm) of a still picture, without and with the cursor (grim -c): the
      second must be the first with the theme's image of nominal SIZE laid over it pixel for pixel
      (Porter-Duff over, premultiplied, within 2 per channel), its top left corner at device
      pixel LEFT, TOP, and otherwise the same. Prints where the arrow was.
Exits 1 with one line on a failed check.
"""
import re
import struct
import sys

XCURSOR_IMAGE = 0xFFFD0002


def fail(message):
    print(message)
    sys.exit(1)


def theme_images(path):
    """The images of an Xcursor file: {nominal size: (width, height, xhot, yhot, ARGB words)}, the
    first frame of each size."""
    data = open(path, "rb").read()
    magic, _, _, count = struct.unpack_from("<4sIII", data, 0)
    if magic != b"Xcur":
        fail("%s is no Xcursor file" % path)
    images = {}
    for i in range(count):
        kind, nominal, position = struct.unpack_from("<III", data, 16 + 12 * i)
        if kind != XCURSOR_IMAGE or nominal in images:
            continue
        header, _, _, _, width, height, xhot, yhot, _ = struct.unpack_from("<9I", data, position)
        pixels = struct.unpack_from("<%dI" % (width * height), data, position + header)
        images[nominal] = (width, height, xhot, yhot, pixels)
    if not images:
        fail("%s holds no image" % path)
    return images


def nearest(images, size):
    return min(images, key=lambda nominal: (abs(nominal - size), nominal))


def check_log(log, theme, size, phases):
    images = theme_images(theme)
    lines = open(log, errors="replace").read().splitlines()
    found = [m.group(1) for l in lines for m in [re.search(r"get_xdg_surface\(new id xdg_surface@\d+, wl_surface@(\d+)\)", l)] if m]
    if not found:
        fail("no xdg_surface in the protocol log")
    window = found[0]
    enter = re.compile(r"\] wl_pointer@\d+\.enter\((\d+), wl_surface@%s," % window)
    first = next((i for i, l in enumerate(lines) if enter.search(l)), None)
    if first is None:
        fail("the pointer never entered the window (wl_pointer.enter on wl_surface@%s)" % window)
    scales = [int(p.split("@")[0]) for p in phases]
    starts = [max(first, int(p.split("@")[1])) for p in phases] + [len(lines)]
    for phase, scale in enumerate(scales):
        begin, end = starts[phase], starts[phase + 1]
        what = "scale %d" % scale
        cursor = next((i for i in range(begin, end) if re.search(r"-> wl_pointer@\d+\.set_cursor\(", lines[i])), None)
        if cursor is None:
            fail("%s: no wl_pointer.set_cursor (the arrow was not drawn again)" % what)
        m = re.search(r"set_cursor\((\d+), wl_surface@(\d+), (-?\d+), (-?\d+)\)", lines[cursor])
        if not m:
            fail("%s: a set_cursor without a surface: %s" % (what, lines[cursor]))
        serial, surface, hot_x, hot_y = m.group(1), m.group(2), int(m.group(3)), int(m.group(4))
        entries = [e.group(1) for l in lines[:cursor] for e in [enter.search(l)] if e]
        if not entries or entries[-1] != serial:
            fail("%s: set_cursor with serial %s, the latest entry's is %s" % (what, serial, entries[-1] if entries else "none"))
        # The requests of the cursor surface (and of its viewport) that came before set_cursor.
        viewports = [v.group(1) for l in lines[:cursor] for v in [re.search(r"get_viewport\(new id wp_viewport@(\d+), wl_surface@%s\)" % surface, l)] if v]
        ours = [l.split("-> ", 1)[1] for l in lines[begin:cursor] if "-> " in l and
                (l.split("-> ", 1)[1].startswith("wl_surface@%s." % surface) or
                 (viewports and l.split("-> ", 1)[1].startswith("wp_viewport@%s." % viewports[-1])))]
        scale_set = [int(r.group(1)) for q in ours for r in [re.match(r"wl_surface@\d+\.set_buffer_scale\((\d+)\)", q)] if r]
        attached = [r.group(1) for q in ours for r in [re.match(r"wl_surface@\d+\.attach\(wl_buffer@(\d+),", q)] if r]
        destination = [(int(r.group(1)), int(r.group(2))) for q in ours for r in [re.match(r"wp_viewport@\d+\.set_destination\((-?\d+), (-?\d+)\)", q)] if r]
        if not scale_set or not attached or "wl_surface@%s.commit()" % surface not in ours:
            fail("%s: the cursor surface wl_surface@%s got no set_buffer_scale, attach and commit before set_cursor: %s" % (what, surface, ours))
        created = [r for l in lines[:cursor] for r in [re.search(r"create_buffer\(new id wl_buffer@%s, \d+, (\d+), (\d+), " % attached[-1], l)] if r]
        if not created:
            fail("%s: wl_buffer@%s attached to the cursor was never created" % (what, attached[-1]))
        width, height = int(created[-1].group(1)), int(created[-1].group(2))
        nominal = nearest(images, size * scale)
        side, _, xhot, yhot, _ = images[nominal]
        whole = side % scale == 0
        want_scale = scale if whole else 1
        said = "%s: set_buffer_scale(%d), a %d x %d buffer, " % (what, scale_set[-1], width, height)
        said += ("viewport %d x %d, " % destination[-1]) if destination and destination[-1][0] > 0 else ""
        said += "set_cursor(serial %s, hotspot %d, %d)" % (serial, hot_x, hot_y)
        said += " after %s" % ("the pointer's entry" if any(enter.search(l) for l in lines[begin:cursor])
                               else "no new entry")
        if (width, height) != (side, side) or scale_set[-1] != want_scale:
            fail("%s; want the theme's %d x %d arrow at buffer scale %d" % (said, side, side, want_scale))
        shown = destination[-1] if destination else (-1, -1)
        if whole and shown[0] > 0:
            fail("%s; want no viewport destination at a whole buffer scale" % said)
        if not whole and not all(side // scale <= v <= -(-side // scale) for v in shown):
            fail("%s; want a viewport destination of %d / %d logical pixels" % (said, side, scale))
        for hot, image_hot in ((hot_x, xhot), (hot_y, yhot)):
            if not image_hot // scale <= hot <= -(-image_hot // scale):
                fail("%s; want the hotspot %d, %d of the image in logical pixels (over %d)" % (said, xhot, yhot, scale))
        print(said)


def read_ppm(path):
    data = open(path, "rb").read()
    fields = data.split(None, 4)
    if fields[0] != b"P6" or fields[3] != b"255":
        fail("%s is no 8-bit PPM" % path)
    return int(fields[1]), int(fields[2]), fields[4]


def check_shot(plain_path, cursor_path, theme, size, left, top):
    w, h, plain = read_ppm(plain_path)
    cw, ch, shown = read_ppm(cursor_path)
    if (w, h) != (cw, ch):
        fail("the screenshots are %dx%d and %dx%d" % (w, h, cw, ch))
    images = theme_images(theme)
    if size not in images:
        fail("%s has no %d-pixel image" % (theme, size))
    width, height, _, _, pixels = images[size]
    want = bytearray(plain)
    for row in range(height):
        for col in range(width):
            px, py = left + col, top + row
            if not (0 <= px < w and 0 <= py < h):
                continue
            argb = pixels[row * width + col]
            alpha = argb >> 24
            at = 3 * (py * w + px)
            for c, shift in enumerate((16, 8, 0)):
                want[at + c] = min(255, ((argb >> shift) & 255) + (plain[at + c] * (255 - alpha) + 127) // 255)
    stride = 3 * w
    for y in range(h):
        if want[y * stride:(y + 1) * stride] == shown[y * stride:(y + 1) * stride]:
            continue
        for i in range(y * stride, (y + 1) * stride, 3):
            if all(abs(want[i + c] - shown[i + c]) <= 2 for c in range(3)):
                continue
            p = i // 3
            fail("the screenshot with the cursor differs from the %d-pixel arrow laid at %d,%d: first at %d,%d: %s, want %s"
                 % (size, left, top, p % w, p // w, tuple(shown[i:i + 3]), tuple(want[i:i + 3])))
    print("the theme's %d x %d arrow pixel for pixel at %d,%d" % (width, height, left, top))


if __name__ == "__main__":
    if len(sys.argv) >= 6 and sys.argv[1] == "log":
        check_log(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:])
    elif len(sys.argv) == 8 and sys.argv[1] == "shot":
        check_shot(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7]))
    else:
        fail("usage: cursor.py log LOG THEME SIZE SCALE@LINE... | shot PLAIN.ppm CURSOR.ppm THEME SIZE LEFT TOP")
