#!/usr/bin/env python3
"""Reads screenshots of the demo's window for the window tests (ImageMagick's convert decodes).

  picture.py fit SHOT.png FRAME.rgb [FRAME]
      The window's picture must be the frame (FRAME pixels square, default 256) at the largest
      whole multiple that fits in the screenshot, centred (halves rounded down), every block of
      scale x scale pixels one colour and every pixel around the picture black. Prints
      "scale S at X,Y" and writes the frame, one pixel per block, as raw RGB to FRAME.rgb.
  picture.py find FRAME.rgb BITS [RAW ...]
      Looks for the frame among the recorder's raw frames (--raw: 256 x 256 words 0x00RRGGBB in
      this machine's byte order), read from the files named, or from standard input when none
      is, to its end. BITS is "8,8,8", or the channel widths of the display ("5,6,5"): both sides
      are then compared as the display holds them. Prints the index of the first frame that
      matches; fails with the nearest frame's first difference when none does.
  picture.py measure SHOT.png FRAME.raw K
      For a picture the compositor resampled: prints the size of the non-black area, the share of
      its K x K blocks (from its top left corner) that are one colour, and its colours against
      those of the recorder's raw frame FRAME.raw. Checks nothing.
Exits 1 with one line on a failed check.
"""
import subprocess
import sys


def fail(message):
    print(message)
    sys.exit(1)


def read_rgb(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
    w, h = (int(v) for v in size.stdout.split())
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    if len(data) != w * h * 3:
        fail("%s: %d bytes of RGB for %dx%d" % (path, len(data), w, h))
    return w, h, data


def fit(shot, out, frame=256):
    w, h, data = read_rgb(shot)
    scale = max(1, min(w // frame, h // frame))
    side = frame * scale
    x0, y0 = (w - side) >> 1, (h - side) >> 1
    if x0 < 0 or y0 < 0:
        fail("%s: a %dx%d window is smaller than the frame" % (shot, w, h))
    row_bytes = w * 3
    # Around the picture: black.
    for y in range(h):
        row = data[y * row_bytes:(y + 1) * row_bytes]
        inside = y0 <= y < y0 + side
        spans = [(0, x0), (x0 + side, w)] if inside else [(0, w)]
        for a, b in spans:
            part = row[a * 3:b * 3]
            if part.count(0) != len(part):
                x = a + next(i for i, v in enumerate(part) if v) // 3
                fail("%s: pixel (%d, %d) beside the picture is %s, not black" % (shot, x, y, tuple(row[x * 3:x * 3 + 3])))
    # Inside: square blocks of one colour each.
    pixels = bytearray()
    for fy in range(frame):
        first = data[(y0 + fy * scale) * row_bytes:(y0 + fy * scale + 1) * row_bytes]
        for k in range(1, scale):
            y = y0 + fy * scale + k
            if data[y * row_bytes + x0 * 3:y * row_bytes + (x0 + side) * 3] != first[x0 * 3:(x0 + side) * 3]:
                fail("%s: row %d differs from row %d of its block (frame row %d)" % (shot, y, y - k, fy))
        for fx in range(frame):
            at = (x0 + fx * scale) * 3
            block = first[at:at + scale * 3]
            if block != block[:3] * scale:
                fail("%s: block (%d, %d) at window pixel (%d, %d) is not one colour" %
                     (shot, fx, fy, x0 + fx * scale, y0 + fy * scale))
            pixels += block[:3]
    with open(out, "wb") as f:
        f.write(pixels)
    print("scale %d at %d,%d" % (scale, x0, y0))


def quantizer(bits):
    """An RGB byte string to the display's field values, channel by channel. A field wider than
    8 bits is compared at the 8 bits a screenshot holds of it."""
    tables = [bytes(round(v * ((1 << min(b, 8)) - 1) / 255) for v in range(256)) for b in bits]

    def q(rgb):
        out = bytearray(len(rgb))
        for c in range(3):
            out[c::3] = bytes(rgb[c::3]).translate(tables[c])
        return bytes(out)
    return q


def first_difference(a, b):
    i = next(i for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
    return i // 3, tuple(a[i:i + 3]), tuple(b[i:i + 3])


def find(frame_path, bits_text, raws):
    q = quantizer([int(b) for b in bits_text.split(",")])
    want = q(open(frame_path, "rb").read())
    if len(want) != 256 * 256 * 3:
        fail("%s: not a 256 x 256 RGB frame" % frame_path)
    want_bits = int.from_bytes(want, "little")
    size = 256 * 256 * 4
    streams = [open(p, "rb") for p in raws] if raws else [sys.stdin.buffer]
    found = None
    best = None   # (differing bits, stream, index, frame)
    for s, stream in enumerate(streams):
        index = 0
        # Read to the end, so that the writer is never cut off.
        while True:
            words = stream.read(size)
            if len(words) < size:
                break
            if found is None:
                # 0x00RRGGBB little-endian: bytes B G R 0.
                rgb = bytearray(256 * 256 * 3)
                rgb[0::3] = words[2::4]
                rgb[1::3] = words[1::4]
                rgb[2::3] = words[0::4]
                got = q(rgb)
                if got == want:
                    found = (s, index)
                else:
                    distance = (int.from_bytes(got, "little") ^ want_bits).bit_count()
                    if best is None or distance < best[0]:
                        best = (distance, s, index, got)
            index += 1
    if found is None:
        if best is None:
            fail("no recorder frames read")
        at, window, recorder = first_difference(want, best[3])
        fail("no recorder frame equals the window's picture; nearest: stream %d frame %d, first difference at "
             "(%d, %d): window %s, recorder %s" % (best[1], best[2], at % 256, at // 256, window, recorder))
    print("recorder stream %d frame %d" % found)


def measure(shot, frame_path, k):
    w, h, data = read_rgb(shot)
    rows = [data[y * w * 3:(y + 1) * w * 3] for y in range(h)]
    lit = [y for y in range(h) if rows[y].strip(b"\0")]
    if not lit:
        fail("%s: all black" % shot)
    y0, y1 = lit[0], lit[-1] + 1
    x0 = min((len(rows[y]) - len(rows[y].lstrip(b"\0"))) // 3 for y in lit)
    x1 = max((len(rows[y].rstrip(b"\0")) + 2) // 3 for y in lit)
    colours = set(data[i:i + 3] for i in range(0, len(data), 3)) - {b"\0\0\0"}
    whole = one = 0
    for by in range(y0, y1 - k + 1, k):
        for bx in range(x0, x1 - k + 1, k):
            first = data[(by * w + bx) * 3:(by * w + bx) * 3 + 3]
            whole += 1
            one += all(data[((by + j) * w + bx) * 3:((by + j) * w + bx + k) * 3] == first * k for j in range(k))
    words = open(frame_path, "rb").read()
    frame = set(words[i:i + 3] for i in range(0, len(words), 4)) - {b"\0\0\0"}
    print("picture %dx%d at %d,%d; %d of %d %dx%d blocks one colour (%.1f %%); %d colours, the frame %d" %
          (x1 - x0, y1 - y0, x0, y0, one, whole, k, k, 100.0 * one / max(whole, 1), len(colours), len(frame)))


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "fit":
        fit(sys.argv[2], sys.argv[3], *(int(v) for v in sys.argv[4:5]))
    elif len(sys.argv) == 5 and sys.argv[1] == "measure":
        measure(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif len(sys.argv) >= 4 and sys.argv[1] == "find":
        find(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        fail(__doc__)
