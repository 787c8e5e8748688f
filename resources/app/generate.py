#!/usr/bin/env python3
"""Makes the application's own pictures and the anti-loss alarm sound.

Run from this folder; the results are committed, so a build needs no Python.
Shapes are drawn as distance fields, so every edge is smooth at any size.
"""
import math
import os
import struct
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "overlays"))
from generate import segment_distance as _segment, write_png  # noqa: E402


def segment_distance(px, py, ax, ay, bx, by):
    return _segment(px, py, ax, ay, bx, by)[0]


def rounded_box(px, py, cx, cy, hw, hh, r):
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def ring(px, py, cx, cy, r, width, start=None, end=None):
    """An arc of a ring; angles in degrees, 0 to the right, counter-clockwise."""
    d = abs(math.hypot(px - cx, py - cy) - r) - width / 2
    if start is not None:
        a = math.degrees(math.atan2(cy - py, px - cx)) % 360
        if not (start <= a <= end):
            return 1e3
    return d


def cover(d):
    return max(0.0, min(1.0, 0.5 - d))


def render(path, width, height, layers, background=(0, 0, 0, 0)):
    """layers: list of (distance function of (x, y), (r, g, b, a)), painted in order."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            px, py = x + 0.5, y + 0.5
            r, g, b, a = [c / 255.0 for c in background]
            for shape, colour in layers:
                k = cover(shape(px, py)) * colour[3] / 255.0
                if k <= 0:
                    continue
                cr, cg, cb = [c / 255.0 for c in colour[:3]]
                na = k + a * (1 - k)
                if na > 0:
                    r = (cr * k + r * a * (1 - k)) / na
                    g = (cg * k + g * a * (1 - k)) / na
                    b = (cb * k + b * a * (1 - k)) / na
                a = na
            row.append((round(r * 255), round(g * 255), round(b * 255), round(a * 255)))
        rows.append(row)
    write_png(path, width, height, rows)


WHITE = (255, 255, 255, 255)
INK = (48, 52, 60, 255)
BLUE = (58, 148, 246, 255)
CYAN = (78, 245, 243, 255)
RED = (235, 87, 87, 255)
PANEL = (58, 65, 86, 255)


def presenter_body(s, cx, cy):
    """The clicker seen from above: a capsule with two keys."""
    return lambda x, y: rounded_box(x, y, cx, cy, 6.5 * s, 13 * s, 6.5 * s)


def tray(path, plugged, size):
    s = size / 44.0
    cx, cy = 16 * s, 26 * s
    body = presenter_body(s, cx, cy)
    # A light rim around dark ink keeps the picture readable on light and
    # dark panels alike.
    rim = lambda x, y: body(x, y) - 2.0 * s
    key1 = lambda x, y: circle(x, y, cx, cy - 6 * s, 2.6 * s)
    key2 = lambda x, y: circle(x, y, cx, cy + 3 * s, 2.0 * s)
    layers = [(rim, WHITE), (body, INK), (key1, WHITE), (key2, WHITE)]
    if plugged:
        for radius in (8, 14):
            arc = lambda x, y, r=radius: ring(x, y, cx + 4 * s, cy - 12 * s, r * s, 3.2 * s, 10, 80)
            layers.insert(0, (lambda x, y, a=arc: a(x, y) - 1.6 * s, WHITE))
            layers.append((arc, INK))
    else:
        slash = lambda x, y: segment_distance(x, y, 27 * s, 6 * s, 41 * s, 20 * s) - 1.8 * s
        slash2 = lambda x, y: segment_distance(x, y, 41 * s, 6 * s, 27 * s, 20 * s) - 1.8 * s
        layers += [(lambda x, y: slash(x, y) - 1.6 * s, WHITE), (lambda x, y: slash2(x, y) - 1.6 * s, WHITE),
                   (slash, INK), (slash2, INK)]
    render(path, size, size, layers)


def loading(path):
    w, h = 480, 300
    cx, cy = w * 0.5, h * 0.42
    card = lambda x, y: rounded_box(x, y, w / 2, h / 2, w / 2, h / 2, 12)
    glow = [(lambda x, y, r=r: circle(x, y, cx + 70, cy, r), (CYAN[0], CYAN[1], CYAN[2], a))
            for r, a in ((70, 40), (52, 70), (36, 120))]
    body = lambda x, y: rounded_box(x, y, cx - 60, cy + 10, 16, 50, 16)
    key = lambda x, y: circle(x, y, cx - 60, cy - 12, 7)
    key2 = lambda x, y: circle(x, y, cx - 60, cy + 14, 5)
    beam = lambda x, y: segment_distance(x, y, cx - 50, cy - 30, cx + 60, cy - 2) - 3
    bar = lambda x, y: rounded_box(x, y, w / 2, h - 46, 120, 4, 4)
    bar_fill = lambda x, y: max(bar(x, y), x - (w / 2 + 30))
    layers = [(card, PANEL)] + glow + [(beam, CYAN), (body, WHITE), (key, BLUE), (key2, BLUE),
                                       (bar, (71, 78, 101, 255)), (bar_fill, BLUE)]
    render(path, w, h, layers)


def receiver(path):
    w, h = 160, 120
    plug = lambda x, y: rounded_box(x, y, 60, 60, 22, 12, 2)
    contacts = [(lambda x, y, o=o: rounded_box(x, y, 52 + o, 60, 3, 4, 1), PANEL) for o in (0, 14)]
    stub = lambda x, y: rounded_box(x, y, 100, 60, 20, 16, 8)
    led = lambda x, y: circle(x, y, 110, 60, 4)
    render(path, w, h, [(plug, (200, 204, 214, 255))] + contacts + [(stub, BLUE), (led, CYAN)])


def device_picture(path, kind):
    w = h = 96
    layers = []
    if kind == "mouse":
        shell = lambda x, y: rounded_box(x, y, 48, 52, 22, 32, 22)
        split = lambda x, y: max(abs(x - 48) - 1.2, y - 44, 22 - y)
        wheel = lambda x, y: rounded_box(x, y, 48, 34, 3, 6, 3)
        layers = [(shell, WHITE), (split, PANEL), (wheel, BLUE)]
    elif kind == "keyboard":
        board = lambda x, y: rounded_box(x, y, 48, 50, 40, 22, 5)
        layers = [(board, WHITE)]
        for row in range(3):
            for col in range(7):
                kx, ky = 18 + col * 10, 38 + row * 10
                layers.append((lambda x, y, kx=kx, ky=ky: rounded_box(x, y, kx, ky, 3.6, 3.6, 1.2), PANEL))
        layers.append((lambda x, y: rounded_box(x, y, 48, 68, 22, 2.5, 1.2), BLUE))
    else:
        body = lambda x, y: rounded_box(x, y, 48, 48, 14, 38, 14)
        key = lambda x, y: circle(x, y, 48, 30, 7)
        key2 = lambda x, y: circle(x, y, 48, 54, 5)
        dot = lambda x, y: circle(x, y, 48, 14, 2.5)
        layers = [(body, WHITE), (key, BLUE), (key2, BLUE), (dot, RED)]
    render(path, w, h, layers)


def battery_warning(path):
    w, h = 64, 64
    case = lambda x, y: rounded_box(x, y, 30, 32, 22, 13, 4)
    inner = lambda x, y: rounded_box(x, y, 30, 32, 19, 10, 2)
    tip = lambda x, y: rounded_box(x, y, 55, 32, 3, 6, 1.5)
    level = lambda x, y: rounded_box(x, y, 16, 32, 3.5, 7, 1)
    render(path, w, h, [(case, WHITE), (inner, PANEL), (tip, WHITE), (level, RED)])


def wire(path):
    w, h = 120, 24
    line = lambda x, y: abs(y - 12) - 1.2
    dashes = lambda x, y: max(line(x, y), math.sin(x / 3.0) * 2.0)
    render(path, w, h, [(dashes, CYAN)])


def anti_loss(path):
    """A two-tone alarm of about 1.6 s, loud enough to find the clicker by."""
    rate = 22050
    frames = bytearray()
    for i in range(int(rate * 1.6)):
        t = i / rate
        beat = int(t / 0.2)
        freq = 1320.0 if beat % 2 == 0 else 990.0
        u = t - beat * 0.2
        env = min(1.0, u / 0.01) * min(1.0, (0.2 - u) / 0.02)
        v = env * (math.sin(2 * math.pi * freq * t) + 0.25 * math.sin(2 * math.pi * 3 * freq * t))
        frames += struct.pack("<h", int(max(-1.0, min(1.0, v * 0.6)) * 32767))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    for size, suffix in ((22, ""), (44, "@2x")):
        tray(f"images/TrayPlugIn{suffix}.png", True, size)
        tray(f"images/TrayUnPlug{suffix}.png", False, size)
    loading("images/Loading.png")
    receiver("images/PromptReceiver.png")
    device_picture("images/DeviceTypeMouse.png", "mouse")
    device_picture("images/DeviceTypeKeyboard.png", "keyboard")
    device_picture("images/DeviceTypePresenter.png", "presenter")
    battery_warning("images/FlyWarning.png")
    wire("images/FlyWire.png")
    anti_loss("sounds/AntiLoss.wav")
