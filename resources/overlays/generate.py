#!/usr/bin/env python3
"""Makes the overlay resources: the blank and drawing cursors and the alert tone.

Run from this folder; the results are committed, so a build needs no Python.
"""
import math
import struct
import wave
import zlib


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, 0-255."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


def blank_cursor():
    write_png("images/NullCursor.png", 16, 16, [[(0, 0, 0, 0)] * 16 for _ in range(16)])


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy)), t


def pen_cursor():
    """A pen lying from the bottom right to its tip at the top-left corner,
    where the cursor's hot spot is."""
    size, samples = 32, 4
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    px = x + (sx + 0.5) / samples
                    py = y + (sy + 0.5) / samples
                    d, t = segment_distance(px, py, 0.5, 0.5, 27.0, 27.0)
                    along = t * math.hypot(26.5, 26.5)
                    # Tip widens to the body over its first 7 units.
                    half = 3.2 if along > 7 else 0.6 + 2.6 * along / 7
                    colour = None
                    if d <= half + 1.2:
                        colour = (20, 20, 20)  # outline, readable on light slides
                    if d <= half:
                        if along <= 3:
                            colour = (20, 20, 20)  # graphite tip
                        elif along <= 7:
                            colour = (238, 214, 170)  # sharpened wood
                        elif along >= 33:
                            colour = (236, 120, 140)  # eraser end
                        else:
                            colour = (58, 120, 230)  # blue body
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            n = samples * samples
            if acc[3]:
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                            round(255 * acc[3] / n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    write_png("images/SelfMarkupCursor.png", size, size, rows)


def alert_tone():
    """Two soft bell strikes and a pause; the pause makes the loop breathe."""
    rate = 22050
    length = int(rate * 1.2)
    frames = bytearray()
    strikes = [(0.0, 880.0), (0.28, 1318.5)]  # A5 then E6, a fifth up
    for i in range(length):
        t = i / rate
        v = 0.0
        for start, freq in strikes:
            if t >= start:
                u = t - start
                env = min(1.0, u / 0.005) * math.exp(-u * 6.0)
                v += env * (math.sin(2 * math.pi * freq * u) + 0.3 * math.sin(2 * math.pi * 2 * freq * u))
        frames += struct.pack("<h", int(max(-1.0, min(1.0, v * 0.35)) * 32767))
    with wave.open("sounds/ScreenTimerAlert.wav", "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    blank_cursor()
    pen_cursor()
    alert_tone()
