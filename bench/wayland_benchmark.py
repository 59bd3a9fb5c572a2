#!/usr/bin/python3
"""Start-up and memory of coordboard on a Wayland compositor against a bare Qt window.

coordboard, the bare window (bench/baseline.cpp) and, for reference only, the
bare window with one line of text run in turn (A B C A B C ...) on Qt's
Wayland platform in the tests' private session (tests/support/session), weston by
default. A Wayland client cannot watch another's windows, so each start is
timed from exec to the program's own first commit of a buffer to its
toplevel surface, as libwayland's protocol log (WAYLAND_DEBUG=client) stamps
it: that commit is the first picture the compositor can show. Every program
pays the log alike, a few microseconds a message. Peak resident memory is
read 300 ms after that commit; then the program is closed, and the CPU time
of all its threads, ended ones included, is read when it exits.
Figures are printed, never asserted: this is not a test.

  bench/run-benchmark --wayland                      # weston, builds into build-bench/
  bench/run-benchmark --wayland --compositor sway --scale 1.5
  bench/run-benchmark --wayland --before OLD         # an older build in the same rounds
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
from figures import build, fill_counts, spread, verdict  # noqa: E402  (first: it puts the session package on the path)
import session as starter  # noqa: E402

# What the board should reach against the bare window; printed beside the figures.
TARGET_STARTUP_RATIO = 1.10
TARGET_MEMORY_RATIO = 1.10

# "[1234567.890] -> wl_surface@7.commit()": the stamp is the wall clock in
# microseconds, kept to 32 bits, and printed as milliseconds.
LOG_LINE = re.compile(r"^\[\s*(\d+)\.(\d{3})\]\s+(?:\{[^}]*\}\s+)?->\s+(\w+)@(\d+)\.(\w+)\((.*)\)")
STAMP_MODULUS = 1 << 32


def parse_args(argv):
    p = argparse.ArgumentParser(prog="run-benchmark --wayland", description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"),
                   help="CMake build directory (default: build-bench in the source tree)")
    p.add_argument("--no-build", action="store_true", help="use the binaries already in --build-dir")
    p.add_argument("--program", help="the coordboard executable to measure (default: the one in --build-dir)")
    p.add_argument("--before", metavar="PROGRAM", help="an older coordboard to run in the same rounds")
    p.add_argument("--compositor", default="weston", choices=starter.COMPOSITORS)
    p.add_argument("--scale", type=float, default=1)
    p.add_argument("--pairs", type=int, help="timed rounds after the warm-up (default 31)")
    p.add_argument("--warmup", type=int, help="untimed rounds first (default 2)")
    p.add_argument("--quick", action="store_true", help="5 rounds after 1 warm-up")
    p.add_argument("--verbose", action="store_true", help="print every run")
    a = p.parse_args(argv)
    fill_counts(a, {"pairs": (31, 5), "warmup": (2, 1)})
    if a.scale == int(a.scale):
        a.scale = int(a.scale)
    return a


class FirstFrame:
    """Follows a client's protocol log to the first buffer committed to the
    surface of its xdg toplevel."""

    def __init__(self):
        self.toplevel_surface = None
        self.attached = False
        self.stamp_us = None

    def feed(self, line):
        m = LOG_LINE.match(line)
        if not m or self.stamp_us is not None:
            return
        stamp_us = int(m.group(1)) * 1000 + int(m.group(2))
        interface, oid, request, args = m.group(3), m.group(4), m.group(5), m.group(6)
        if interface == "xdg_wm_base" and request == "get_xdg_surface":
            # The first xdg surface is the window's; Qt makes it before any popup.
            if self.toplevel_surface is None:
                found = re.search(r"wl_surface@(\d+)", args)
                self.toplevel_surface = found and found.group(1)
        elif interface == "wl_surface" and oid == self.toplevel_surface:
            if request == "attach" and "nil" not in args:
                self.attached = True
            elif request == "commit" and self.attached:
                self.stamp_us = stamp_us


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def run_once(env, program, hold_ms=300):
    env = dict(env, WAYLAND_DEBUG="client")
    frame = FirstFrame()
    seen = threading.Event()
    start_us = int(time.time() * 1e6) % STAMP_MODULUS
    p = subprocess.Popen(program, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True, errors="replace")
    tail = []

    def read():
        for line in p.stderr:
            frame.feed(line)
            if frame.stamp_us is not None:
                seen.set()
            elif not line.startswith("["):
                tail.append(line)
        seen.set()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    try:
        if not seen.wait(10) or frame.stamp_us is None:
            raise RuntimeError("%s: no frame within 10 s\n%s" % (" ".join(program), "".join(tail[-20:])))
        time.sleep(hold_ms / 1000)
        result = {"startup_ms": ((frame.stamp_us - start_us) % STAMP_MODULUS) / 1000, "hwm_kb": peak_kb(p.pid)}
    finally:
        p.terminate()
        # The CPU of every thread the program had, those already ended too.
        deadline = time.monotonic() + 5
        while True:
            pid, _, usage = os.wait4(p.pid, os.WNOHANG)
            if pid or time.monotonic() > deadline:
                break
            time.sleep(0.005)
        if not pid:
            p.kill()
            pid, _, usage = os.wait4(p.pid, 0)
        p.returncode = 0
        reader.join(5)
    result["cpu_ms"] = (usage.ru_utime + usage.ru_stime) * 1000
    return result


def main(argv):
    a = parse_args(argv)
    build_dir = os.path.abspath(a.build_dir)
    if not a.no_build:
        build(build_dir, ["coordboard", "coordboard-baseline"])
    coordboard = [os.path.abspath(a.program) if a.program else os.path.join(build_dir, "coordboard")]
    baseline = [os.path.join(build_dir, "bench", "coordboard-baseline")]
    programs = {"coordboard": coordboard, "baseline": baseline, "bare+text": baseline + ["--text"]}
    if a.before:
        programs["before"] = [os.path.abspath(a.before)]

    session = starter.Session(starter.setup_for(a.compositor, bus=True, **({"scale": a.scale} if a.scale != 1 else {})))
    missing = session.needed_tools()
    if missing:
        print("run-benchmark --wayland: missing %s (scripts/install-deps test installs them)" % ", ".join(missing))
        return 1
    runs = {name: [] for name in programs}
    with session:
        env = dict(session.env, QT_QPA_PLATFORM="wayland")
        env.pop("COORDBOARD_TRACE", None)
        began = time.monotonic()
        for _ in range(a.warmup):
            for program in programs.values():
                run_once(env, program)
        for i in range(a.pairs):
            for name, program in programs.items():
                r = run_once(env, program)
                runs[name].append(r)
                if a.verbose:
                    print("  %-10s round %2d: %.1f ms, %.1f MB, CPU %.1f ms" % (
                        name, i + 1, r["startup_ms"], r["hwm_kb"] / 1024, r["cpu_ms"]))
        took = time.monotonic() - began

    print("coordboard vs. bare Qt window (1026x669, 96 dpi), %s at scale %s, Qt's Wayland platform,"
          " %d rounds after %d warm-up" % (a.compositor, a.scale, a.pairs, a.warmup))
    print()
    for title, key, unit, digits, scale, target in (
            ("Time from exec to the first buffer committed to the window", "startup_ms", "ms", 1, 1,
             TARGET_STARTUP_RATIO),
            ("CPU time of all threads, exec to exit (300 ms after that frame)", "cpu_ms", "ms", 1, 1, None),
            ("Peak resident memory (VmHWM 300 ms after that frame)", "hwm_kb", "MB", 2, 1 / 1024,
             TARGET_MEMORY_RATIO)):
        print(title)
        for name in programs:
            print("  %-10s %s" % (name, spread([r[key] * scale for r in runs[name]], unit, digits)))
        for name in programs:
            if name == "baseline":
                continue
            ratios = [c[key] / b[key] for c, b in zip(runs[name], runs["baseline"])]
            line = "  %-10s / baseline, per run: %s" % (name, spread(ratios, "", 3))
            if name == "coordboard" and target:
                line += "   target <= %.2f: %s" % (
                    target, verdict(statistics.median(ratios) <= target))
            print(line)
        if "before" in programs:
            ratios = [c[key] / b[key] for c, b in zip(runs["coordboard"], runs["before"])]
            print("  coordboard / before,   per run: %s" % spread(ratios, "", 3))
        # Any window with words on it pays for its fonts: the bare window with
        # one line of text is the floor a board of labels stands on.
        ratios = [c[key] / t[key] for c, t in zip(runs["coordboard"], runs["bare+text"])]
        print("  coordboard / bare+text, per run: %s" % spread(ratios, "", 3))
    print()
    print("Benchmark took %.0f s; load average at the end %.2f on %d CPUs (other work on the machine"
          " disturbs the times)." % (took, os.getloadavg()[0], os.cpu_count()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
