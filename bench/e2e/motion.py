#!/usr/bin/python3
"""The motion path end to end: report -> spot -> pointer -> overlay frame.

Starts a private X display (Xvfb, openbox, picom with xrender, trayer) per
screen size, runs the application on the simulated receiver, feeds it a laser
press that circles the spot at a fixed report rate, and prints per case:
frames/s, counted as the display's refreshes (RandR's mode rate, 60 Hz when
unknown) in which the server reported damage on our overlay windows, the
damage events per second, the longest time without damage and how many such
times exceed 20 ms; how far the effect trails the pointer, in whole reports
times the report period (screen and pointer read under a server grab at
random moments, the effect located in the picture, both matched to the
points the reports lead through), with the number of samples; CPU of the
application, X server and compositor, and the application's CPU time per
report; RSS before the receiver attaches, idle once the clicker identified
itself, during and after the scene (10 s after it ended, by default); for
the fast rate the backlog left when the last report was written.
--compositor off runs the same cases without picom, where scenes are drawn
over still pictures of the screen; --repeat plays more scenes in the same
run before RSS after is read, as a long session does; --runs measures each
case that often and adds a row of the medians.

Run on demand:  /usr/bin/python3 bench/e2e/motion.py [--build build]
                [--sizes 1920x1080,3840x2160] [--rates 125,1000]
                [--scenes spotlight,magnifier,laser] [--seconds 10]
                [--presenter PATH] [--every-report] [--profile DIR]
                [--compositor on,off] [--after SECONDS] [--repeat SCENES]
                [--runs N]
--every-report paints once per report instead of once per refresh, to
compare; --profile records the application with `perf record --call-graph dwarf` while
frames are counted, one DIR/SIZE-SCENE-RATE.data per case.
Needs what `tools/deps.sh bench` installs.
"""
import argparse
import glob
import os
import random
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy
from Xlib import X, display as xdisplay
from Xlib.ext import damage

SCENES = {"spotlight": 1, "magnifier": 2, "laser": 3}
CLICKER_ID = "305441741"  # the virtual clicker's default identity, as "%d"
RADIUS = 150
BACKDROP = 0x80
CLK_TCK = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


class Stack:
    """Xvfb + openbox + picom + trayer, each stopped by its PID."""

    def __init__(self, width, height, work, compositor=True):
        self.procs = []
        self.work = work
        r, w = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{width}x{height}x24",
             "-noreset", "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        self.procs.append(xvfb)
        self.xserver = xvfb.pid
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip(), QT_QPA_PLATFORM="xcb")
        self.env.pop("WAYLAND_DISPLAY", None)
        # No bus at all rather than the desktop's, or one that libdbus would
        # start with the machine's services on this display.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(work, "no-bus")
        self.run(["xsetroot", "-solid", "#808080"])
        self.spawn(["openbox"])
        self.wait_for(lambda: self.prop_set("_NET_SUPPORTING_WM_CHECK"), "window manager")
        self.compositor = None
        if compositor:
            self.compositor = self.spawn(["picom", "--backend", "xrender"]).pid
            self.wait_for(lambda: self.selection_owned("_NET_WM_CM_S0"), "compositor")
        self.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                    "--width", "64", "--height", "24"])
        self.wait_for(lambda: self.selection_owned("_NET_SYSTEM_TRAY_S0"), "tray host")

    def run(self, argv):
        subprocess.run(argv, env=self.env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def spawn(self, argv, **kw):
        kw.setdefault("stdout", subprocess.DEVNULL)
        kw.setdefault("stderr", subprocess.DEVNULL)
        p = subprocess.Popen(argv, env=kw.pop("env", self.env), **kw)
        self.procs.append(p)
        return p

    def prop_set(self, name):
        d = xdisplay.Display(self.env["DISPLAY"])
        try:
            return d.screen().root.get_full_property(d.intern_atom(name), X.AnyPropertyType) is not None
        finally:
            d.close()

    def selection_owned(self, name):
        d = xdisplay.Display(self.env["DISPLAY"])
        try:
            return d.get_selection_owner(d.intern_atom(name)) != X.NONE
        finally:
            d.close()

    @staticmethod
    def wait_for(condition, what, seconds=10):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if condition():
                return
            time.sleep(0.05)
        raise RuntimeError(f"{what} did not come up")

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


def refresh_rate(env):
    """The display's refresh rate from RandR's current mode, 60 when unknown."""
    try:
        out = subprocess.run(["xrandr", "--current"], env=env, capture_output=True, text=True,
                             timeout=10).stdout
    except (OSError, subprocess.SubprocessError):
        return 60.0
    m = re.search(r"\s([0-9.]+)\*", out)
    rate = float(m.group(1)) if m else 0.0
    return rate if rate >= 1 else 60.0


def log_has(home, text):
    for path in glob.glob(f"{home}/cache/presenter/Presenter-*.log"):
        with open(path, encoding="utf-8", errors="replace") as f:
            if text in f.read():
                return True
    return False


def settled_rss(pid, seconds=10):
    """RSS once it stops changing by more than 0.1 MiB in half a second."""
    end = time.monotonic() + seconds
    last = rss_mib(pid)
    while time.monotonic() < end:
        time.sleep(0.5)
        now = rss_mib(pid)
        if abs(now - last) <= 0.1:
            return now
        last = now
    return last


def frame_figures(events, refresh, span):
    """Frames: refreshes with damage in them. The refreshes' phase is not
    known, so slots are laid at a few phases and the best is taken: slots
    laid from the first event split a steady frame a refresh into pairs and
    holes whenever the paints fall near a slot's edge."""
    if not events:
        return 0.0, float("nan"), 0
    period = 1.0 / refresh
    frames = max(len({int((t - events[0]) / period + phase / 8) for t in events}) for phase in range(8))
    gaps = [b - a for a, b in zip(events, events[1:])]
    return frames / span, 1000.0 * max(gaps, default=0.0), sum(1 for g in gaps if g > 0.020)


class DamageCounter(threading.Thread):
    """Times every damage event on the application's overlay windows."""

    def __init__(self, env, pid):
        super().__init__(daemon=True)
        self.d = xdisplay.Display(env["DISPLAY"])
        self.d.damage_query_version()
        self.pid = pid
        self.events = []
        self.counting = False
        self.done = False
        self.watched = set()

    def overlays(self):
        root = self.d.screen().root
        pid_atom = self.d.intern_atom("_NET_WM_PID")
        found = []
        for w in root.query_tree().children:
            try:
                attrs = w.get_attributes()
                prop = w.get_full_property(pid_atom, X.AnyPropertyType)
            except Exception:
                continue
            if attrs.override_redirect and prop and prop.value and prop.value[0] == self.pid:
                found.append(w)
        return found

    def watch(self):
        for w in self.overlays():
            if w.id not in self.watched:
                w.damage_create(damage.DamageReportNonEmpty)
                self.watched.add(w.id)
        self.d.flush()

    def run(self):
        while not self.done:
            if not self.d.pending_events():
                time.sleep(0.0005)
                continue
            ev = self.d.next_event()
            if ev.type == self.d.extension_event.DamageNotify:
                now = time.monotonic()
                self.d.damage_subtract(ev.damage)
                self.d.flush()
                if self.counting:
                    self.events.append(now)


def locate(picture, scene):
    """Centre of the effect in an RGB picture, or None."""
    grey = picture.mean(axis=2)
    if scene == "spotlight":
        mask = numpy.abs(grey - BACKDROP) <= 2  # the clear disc; outside is darker
    elif scene == "magnifier":
        mask = grey < 24  # the black ring
    else:
        spread = picture.max(axis=2).astype(int) - picture.min(axis=2).astype(int)
        mask = spread > 40  # the coloured dot on a grey backdrop
    ys, xs = numpy.nonzero(mask)
    if len(xs) < 20:
        return None
    return (xs.mean(), ys.mean())


def chord_centre(d, root, pointer, box, width, height):
    """Centre of the magnifier's ring from two thin strips through the pointer.

    A chord's midpoint lies on the circle's axis, so a row through the pointer
    gives the centre's x and a column its y: a few kilobytes per sample
    instead of the whole box, so samples can be taken often.
    """
    def run(x0, y0, w, h, along):
        image = root.get_image(x0, y0, w, h, X.ZPixmap, 0xFFFFFFFF)
        data = numpy.frombuffer(image.data, dtype=numpy.uint8).reshape(h, w, 4)[:, :, 2::-1]
        ring = numpy.nonzero(data.mean(axis=2) < 24)[along]  # the black ring
        return ring + (x0 if along == 1 else y0)

    half = box // 2
    x0, y0 = max(0, pointer.root_x - half), max(0, pointer.root_y - half)
    xs = run(x0, max(0, pointer.root_y - 1), min(box, width - x0), 3, 1)
    ys = run(max(0, pointer.root_x - 1), y0, 3, min(box, height - y0), 0)
    # Both crossings of each strip, or the ring is not all in the box.
    if not (len(xs) and xs.min() < pointer.root_x < xs.max() and len(ys) and ys.min() < pointer.root_y < ys.max()):
        return None
    return (xs.mean(), ys.mean())


def sample_effect(d, scene, box):
    """The pointer and the effect's centre on the screen, read under a grab."""
    root = d.screen().root
    d.grab_server()
    try:
        pointer = root.query_pointer()
        width, height = d.screen().width_in_pixels, d.screen().height_in_pixels
        if scene == "magnifier":
            centre = chord_centre(d, root, pointer, box, width, height)
        else:
            x0 = max(0, pointer.root_x - box // 2)
            y0 = max(0, pointer.root_y - box // 2)
            w = min(box, width - x0)
            h = min(box, height - y0)
            image = root.get_image(x0, y0, w, h, X.ZPixmap, 0xFFFFFFFF)
            data = numpy.frombuffer(image.data, dtype=numpy.uint8).reshape(h, w, 4)[:, :, 2::-1]
            centre = locate(data, scene)
            if centre is not None:
                centre = (centre[0] + x0, centre[1] + y0)
    finally:
        d.ungrab_server()
        d.flush()
    if centre is None:
        return None
    return (pointer.root_x, pointer.root_y), centre


def c_round(v):
    """C's lround: halves away from zero."""
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)


def spot_path(start, per_turn, count, down):
    """Where each motion report leaves the pointer, as bench_motion_stream moves it."""
    points = [start]
    for i in range(1, count + 1):
        angle = 2 * 3.141592653589793 * i / per_turn
        x = c_round(RADIUS * numpy.sin(angle))
        y = c_round(RADIUS * (1 - numpy.cos(angle)))
        points.append((start[0] + x, start[1] + (y if down else -y)))
    return numpy.array(points, dtype=float)


def reports_behind(path, written, pointer, centre, window):
    """How many reports the effect trails the pointer, each matched to the
    nearest point of the path among the last window reports written; None
    when the pointer is on none of them."""
    lo = max(0, written - window)
    near = path[lo:written + 1]
    at_pointer = numpy.hypot(*(near - pointer).T)
    if at_pointer.min() > 1.5:
        return None
    return int(numpy.argmin(at_pointer)) - int(numpy.argmin(numpy.hypot(*(near - centre).T)))


def run_case(stack, build, presenter, scene, rate, seconds, width, height, work, every_report=False,
             profile=None, after=10, repeat=1):
    home = tempfile.mkdtemp(dir=work)
    env = dict(stack.env, HOME=home, XDG_CACHE_HOME=f"{home}/cache",
               XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data",
               XDG_STATE_HOME=f"{home}/state", XDG_RUNTIME_DIR=f"{home}/runtime")
    os.makedirs(f"{home}/config/presenter", mode=0o700)
    os.makedirs(f"{home}/runtime", mode=0o700)
    for name in ("presenter", "0", CLICKER_ID):
        with open(f"{home}/config/presenter/{name}.conf", "w") as f:
            f.write(f"[General]\nLastScene={SCENES[scene]}\n")
    # One turn per 2 s at 125 reports/s; four per 2 s at 1000, so each report still moves.
    per_turn = 250 if rate <= 125 else rate // 2
    turns = max(1, round(seconds * rate / per_turn))
    lines = subprocess.run([f"{build}/bench/e2e/bench_motion_stream", str(RADIUS), str(per_turn),
                            str(turns)], check=True, capture_output=True, text=True).stdout.splitlines()
    handshake = lines[:lines.index("# press")]
    head = lines[lines.index("# press") + 1:lines.index("# motion")]
    motion = lines[lines.index("# motion") + 1:lines.index("# release")]
    tail = lines[lines.index("# release") + 1:]

    fifo = f"{home}/in"
    os.mkfifo(fifo)
    start = (width // 2, height // 2 - RADIUS)
    stack.run(["xdotool", "mousemove", str(start[0]), str(start[1])])
    if every_report:
        env["PRESENTER_PAINT_EVERY_REPORT"] = "1"
    app = stack.spawn([presenter, "--receiver", f"sim:{fifo}"], env=env)
    feed = open(fifo, "w", buffering=1)
    d = xdisplay.Display(stack.env["DISPLAY"])
    counter = DamageCounter(stack.env, app.pid)
    perf = None
    try:
        time.sleep(4)  # start-up: the splash (3 s) has gone; its end resets the windows
        rss_start = rss_mib(app.pid)
        for line in handshake:
            feed.write(line + "\n")
        # Idle is what a clicker that identified itself costs before any
        # scene: it counts as on once its identity came.
        Stack.wait_for(lambda: log_has(home, "设备电源开启"), "the clicker's handshake")
        rss_idle = settled_rss(app.pid)
        for line in head:
            feed.write(line + "\n")
        # The windows exist hidden from start-up; watch them before the
        # counter's thread takes over its connection.
        Stack.wait_for(lambda: counter.overlays(), "overlay windows")
        counter.watch()
        counter.start()
        time.sleep(0.5)  # the scene opens; the magnifier takes its picture
        if profile:
            perf = subprocess.Popen(["perf", "record", "--call-graph", "dwarf,16384", "-F", "2000", "-q", "-p", str(app.pid), "-o",
                                     f"{profile}/{width}x{height}-{scene}-{rate}.data"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cpu0 = {p: cpu_ticks(p) for p in (app.pid, stack.xserver, stack.compositor) if p}
        t0 = time.monotonic()
        counter.counting = True
        seen_at = []
        interval = 1.0 / rate
        # The magnifier's two strips are read in a millisecond or so, a
        # whole box takes tens of them.
        spacing = (0.02, 0.06) if scene == "magnifier" else (0.15, 0.25)
        # Reading the screen grabs the server and stalls every client, so
        # frames and CPU are counted first and the trail measured after.
        split = int(0.7 * len(motion))
        t_split = None
        next_sample = 0.0
        box = int((0.05 + 0.95 * 0.5) * height * 1.6)
        for i, line in enumerate(motion):
            due = t0 + i * interval
            now = time.monotonic()
            if due > now:
                time.sleep(due - now)
            feed.write(line + "\n")
            if i == split:
                t_split = time.monotonic()
                counter.counting = False
                if perf:
                    perf.send_signal(signal.SIGINT)
                cpu = {p: 100.0 * (cpu_ticks(p) - cpu0[p]) / CLK_TCK / (t_split - t0) for p in cpu0}
            if i >= split and now >= next_sample:
                # At a random moment between two reports and at random
                # spacing: a fixed spacing beats with the refreshes and sees
                # one phase of them only.
                time.sleep(random.uniform(0, interval))
                seen = sample_effect(d, scene, box)
                if seen is not None:
                    seen_at.append((i + 1, *seen))
                next_sample = time.monotonic() + random.uniform(*spacing)
        t_end = time.monotonic()
        # Whole turns end where they began: the backlog is the time the
        # pointer needs to get back there.
        root = d.screen().root
        backlog = None
        deadline = t_end + 10
        while time.monotonic() < deadline:
            p = root.query_pointer()
            if (p.root_x, p.root_y) == start:
                backlog = time.monotonic() - t_end
                break
            time.sleep(0.002)
        rss_during = rss_mib(app.pid)
        for line in tail:
            feed.write(line + "\n")
        # More scenes of the same kind, unmeasured, as a long session has.
        for _ in range(repeat - 1):
            time.sleep(0.5)
            for i, line in enumerate(motion):
                feed.write(line + "\n")
                if i % 50 == 0:
                    time.sleep(0.05)
            for line in tail:
                feed.write(line + "\n")
        time.sleep(after)
        rss_after = rss_mib(app.pid)
    finally:
        if perf:
            perf.wait()
        counter.done = True
        feed.close()
        app.send_signal(signal.SIGTERM)
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()
            app.wait()

    span = t_split - t0
    fps, gap, long_gaps = frame_figures(list(counter.events), stack.refresh, span)
    # The trail in whole reports: at 125 reports/s one is 8 ms and 3.8 px,
    # so the rounding of positions to pixels does not blur it.
    window = max(16, rate // 8)
    lag_ms = []
    for down in (True, False):
        path = spot_path(start, per_turn, len(motion), down)
        behind = [reports_behind(path, n, numpy.array(p), numpy.array(c), window) for n, p, c in seen_at]
        behind = [b for b in behind if b is not None]
        if len(behind) > len(lag_ms):
            lag_ms = sorted(1000.0 * b / rate for b in behind)
    p90 = lag_ms[int(0.9 * (len(lag_ms) - 1))] if lag_ms else float("nan")
    return {
        "fps": fps, "damage": len(counter.events) / span,
        "gap": gap, "gaps20": long_gaps,
        "ms_per_report": 10.0 * cpu[app.pid] / rate,
        "lag": statistics.median(lag_ms) if lag_ms else float("nan"),
        "lag90": p90, "samples": len(lag_ms),
        "cpu_app": cpu[app.pid], "cpu_x": cpu[stack.xserver], "cpu_comp": cpu.get(stack.compositor, float("nan")),
        "rss": (rss_start, rss_idle, rss_during, rss_after),
        "backlog": 1000.0 * backlog if backlog is not None else float("inf"),
    }


def median_of(runs):
    """Each figure's median over runs; RSS per column."""
    out = {}
    for key, value in runs[0].items():
        if key == "rss":
            out[key] = tuple(statistics.median(r[key][i] for r in runs) for i in range(len(value)))
        else:
            out[key] = statistics.median(r[key] for r in runs)
    return out


def print_row(size, compositor, scene, rate, r, label=""):
    rss = "/".join(f"{v:.1f}" for v in r["rss"])
    print(f"{size:>9} {compositor:>4} {scene:>9} {rate:>5} {r['fps']:5.1f}"
          f" {r['damage']:6.0f} {r['gap']:7.1f} {r['gaps20']:4.0f} {r['lag']:6.1f}"
          f" {r['lag90']:5.1f} {r['samples']:4.0f} {r['cpu_app']:6.1f} {r['cpu_x']:6.1f}"
          f" {r['cpu_app'] + r['cpu_x']:6.1f} {r['cpu_comp']:6.1f}"
          f" {r['ms_per_report']:6.3f} {rss:>32} {r['backlog']:10.0f} {label}", flush=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    ap.add_argument("--presenter", help="the application to measure (default: BUILD/presenter), e.g. an older build")
    ap.add_argument("--sizes", default="1920x1080,3840x2160")
    ap.add_argument("--rates", default="125,1000")
    ap.add_argument("--scenes", default="spotlight,magnifier,laser")
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--every-report", action="store_true", help="paint once per report, to compare")
    ap.add_argument("--profile", metavar="DIR", help="perf record the application into DIR")
    ap.add_argument("--compositor", default="on", help="on, off or on,off")
    ap.add_argument("--after", type=float, default=10, help="seconds after the scene ends for RSS after")
    ap.add_argument("--runs", type=int, default=1, help="measure each case this often, then print the medians")
    ap.add_argument("--repeat", type=int, default=1, help="scenes per run before RSS after (the first is measured)")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    presenter = os.path.abspath(a.presenter or os.path.join(build, "presenter"))
    if a.profile:
        os.makedirs(a.profile, exist_ok=True)
    print(f"{'size':>9} {'comp':>4} {'scene':>9} {'rate':>5} {'fps':>5} {'dmg/s':>6} {'gap ms':>7} {'>20':>4}"
          f" {'lag ms':>6} {'p90':>5} {'n':>4} {'app %':>6} {'X %':>6} {'app+X':>6} {'comp %':>6} {'ms/rep':>6}"
          f" {'RSS start/idle/during/after MiB':>32} {'backlog ms':>10}")
    with tempfile.TemporaryDirectory(prefix="presenter-motion-") as work:
        for compositor in a.compositor.split(","):
            for size in a.sizes.split(","):
                width, height = (int(v) for v in size.split("x"))
                stack = Stack(width, height, work, compositor == "on")
                stack.refresh = refresh_rate(stack.env)
                try:
                    for scene in a.scenes.split(","):
                        for rate in (int(r) for r in a.rates.split(",")):
                            runs = []
                            for _ in range(a.runs):
                                runs.append(run_case(stack, build, presenter, scene, rate, a.seconds, width, height,
                                                     work, a.every_report, a.profile and os.path.abspath(a.profile),
                                                     a.after, a.repeat))
                                print_row(size, compositor, scene, rate, runs[-1])
                            if a.runs > 1:
                                print_row(size, compositor, scene, rate, median_of(runs), "median")
                finally:
                    stack.stop()


if __name__ == "__main__":
    sys.exit(main())
