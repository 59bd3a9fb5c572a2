#!/usr/bin/python3
"""Start-up and memory of the Windows build under Wine against a bare Win32 window.

coordboard.exe and the bare window (bench/baseline_win32.cpp: one STATIC
label, the board's client size, the same flags and manifest) run in turn
(A B A B ...) in the tests' private session (tests/support/session) under a warm Wine. Each start is
timed from exec to the X map of its window; its peak resident memory is read
after the first paint. Each exe runs as a copy, as a user unpacks it: the exe
as ld wrote it showed 0.8 MB more resident memory under Wine than the same
bytes copied. The figures are the medians of the per-round ratios.
With --before, an older build joins the rounds (A B C, then rotated), so that
both are measured against the same bare window under the same load.
Figures are printed, never asserted: this is not a test.

  bench/run-benchmark --wine                    # builds into build-win-bench/
  bench/run-benchmark --wine --program OLD.exe  # an older build against the same bare window
  bench/run-benchmark --wine --before OLD.exe   # this build and an older one, in the same rounds
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
from figures import fill_counts  # noqa: E402  (first: it puts the session package on the path)
import session as starter  # noqa: E402

# What the board should reach against the bare window; printed beside the figures.
TARGET_STARTUP_RATIO = 1.10
TARGET_MEMORY_RATIO = 1.10


def parse_args(argv):
    p = argparse.ArgumentParser(prog="run-benchmark --wine", description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build-dir", default=os.path.join(ROOT, "build-win-bench"),
                   help="Windows (mingw-w64, Release) build directory (default: build-win-bench)")
    p.add_argument("--host-build-dir", default=os.path.join(ROOT, "build-bench"),
                   help="Linux build directory for the map watcher (default: build-bench)")
    p.add_argument("--no-build", action="store_true", help="use the programs already built")
    p.add_argument("--program", help="the coordboard.exe to measure (default: the one in --build-dir)")
    p.add_argument("--before", metavar="OLD.exe", help="an older coordboard.exe measured in the same rounds")
    p.add_argument("--pairs", type=int, help="timed rounds after the warm-up (default 31)")
    p.add_argument("--warmup", type=int, help="untimed rounds first (default 3)")
    p.add_argument("--dpi", type=int, default=96, help="Wine's LogPixels (default 96)")
    p.add_argument("--quick", action="store_true", help="7 rounds, 1 warm-up round")
    p.add_argument("--verbose", action="store_true", help="print every run")
    a = p.parse_args(argv)
    fill_counts(a, {"pairs": (31, 7), "warmup": (3, 1)})
    return a


def build(a):
    quiet = dict(check=True, stdout=subprocess.DEVNULL)
    if not os.path.exists(os.path.join(a.build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", a.build_dir, "-G", "Ninja",
                        "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(ROOT, "cmake", "mingw-w64-x86_64.cmake"),
                        "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"], **quiet)
    subprocess.run(["cmake", "--build", a.build_dir, "-j2", "--target", "coordboard", "coordboard-baseline"], **quiet)
    if not os.path.exists(os.path.join(a.host_build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", a.host_build_dir, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], **quiet)
    subprocess.run(["cmake", "--build", a.host_build_dir, "--target", "coordboard-mapwatch"], **quiet)


def wine_binary():
    # The loader itself, not the wrapper script: one process from exec on.
    for candidate in ("/usr/lib/wine/wine64", "/usr/lib/wine/wine"):
        if os.access(candidate, os.X_OK):
            return candidate
    return "wine"


def prepare_prefix(env, dpi):
    if not os.path.exists(os.path.join(env["WINEPREFIX"], "system.reg")):
        print("Creating the Wine prefix %s (once)" % env["WINEPREFIX"], flush=True)
        subprocess.run(["wineboot", "-i"], env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env)
    fonts = os.path.join(env["WINEPREFIX"], "drive_c", "windows", "Fonts")
    os.makedirs(fonts, exist_ok=True)
    for font in ("tahoma.ttf", "tahomabd.ttf", "marlett.ttf"):
        source = os.path.join("/usr/share/wine/fonts", font)
        target = os.path.join(fonts, font)
        if os.path.exists(source) and not os.path.lexists(target):
            os.symlink(source, target)
    subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                    "/d", str(dpi), "/f"], env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # A warm Wine, as a user who has run anything before has one.
    subprocess.run(["wineserver", "-p"], env=env)


def run_once(mapwatch, env, exe):
    command = [mapwatch, "run", "--hold-ms", "300", "--timeout-ms", "20000", "--", wine_binary(), exe]
    with tempfile.TemporaryFile() as err:
        p = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=err, text=True)
    result = dict(line.split("=", 1) for line in p.stdout.splitlines() if "=" in line)
    if "error" in result or "startup_ms" not in result:
        raise RuntimeError("%s: %s" % (os.path.basename(exe), result.get("error", "no figures")))
    return {"startup_ms": float(result["startup_ms"]), "hwm_mb": float(result["hwm_kb"]) / 1024,
            "cpu_ms": float(result["cpu_total_ms"])}


def describe(values, unit, digits=1):
    return "median %.*f %s (min %.*f, max %.*f)" % (digits, statistics.median(values), unit, digits, min(values),
                                                    digits, max(values))


def main(argv):
    a = parse_args(argv)
    if not a.no_build:
        build(a)
    # A signal ends the run through SystemExit, which closes the session.
    with starter.Session(starter.X11(dpi=96, screen="2560x1600")) as session:
        return measure(a, session)


def measure(a, session):
    mapwatch = os.path.join(a.host_build_dir, "bench", "coordboard-mapwatch")
    program = os.path.abspath(a.program or os.path.join(a.build_dir, "coordboard.exe"))
    baseline = os.path.join(a.build_dir, "coordboard-baseline.exe")
    env = dict(session.env, WINEPREFIX=os.path.join(a.build_dir, "wineprefix"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    programs = [("coordboard", program), ("bare window", baseline)]
    if a.before:
        programs.insert(1, ("before", os.path.abspath(a.before)))
    copies = tempfile.mkdtemp(prefix="measured-", dir=a.build_dir)
    shown = {}
    for i, (name, exe) in enumerate(programs):
        copy = os.path.join(copies, "%d-%s" % (i, os.path.basename(exe)))
        shutil.copyfile(exe, copy)
        shown[copy] = exe
        programs[i] = (name, copy)
    started = time.monotonic()
    try:
        prepare_prefix(env, a.dpi)
        runs = {name: [] for name, _ in programs}
        for round_ in range(a.warmup + a.pairs):
            # Alternated, and which one goes first turns too.
            shift = round_ % len(programs)
            order = programs[shift:] + programs[:shift]
            for name, exe in order:
                r = run_once(mapwatch, env, exe)
                if round_ >= a.warmup:
                    runs[name].append(r)
                if a.verbose:
                    print("%-12s %7.1f ms %6.1f MB %6.1f ms CPU%s" % (name, r["startup_ms"], r["hwm_mb"], r["cpu_ms"],
                                                                      "" if round_ >= a.warmup else " (warm-up)"))
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        shutil.rmtree(copies, ignore_errors=True)

    def ratios(name, key, against="bare window"):
        return [c[key] / b[key] for c, b in zip(runs[name], runs[against])]

    def summary(values):
        median = statistics.median(values)
        quartiles = statistics.quantiles(values, n=4) if len(values) > 1 else [median, median, median]
        return median, "median %.3f (IQR %.3f-%.3f, min %.3f, max %.3f)" % (
            median, quartiles[0], quartiles[2], min(values), max(values))

    print("Windows build under %s, %d dpi, %d alternated rounds after %d warm-up rounds" % (
        subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip(), a.dpi, a.pairs,
        a.warmup))
    for name, exe in programs[:-1]:
        print("  %-12s %s" % (name + ":", os.path.relpath(shown[exe], ROOT)))
    for key, unit, title in (("startup_ms", "ms", "Exec to window mapped"), ("hwm_mb", "MB", "Peak resident memory"),
                             ("cpu_ms", "ms", "CPU time, exec to exit")):
        print(title)
        for name in runs:
            print("  %-12s %s" % (name, describe([r[key] for r in runs[name]], unit)))
    for name, _ in programs[:-1]:
        for key, target, title in (("startup_ms", TARGET_STARTUP_RATIO, "time"),
                                   ("hwm_mb", TARGET_MEMORY_RATIO, "memory"), ("cpu_ms", None, "CPU")):
            median, text = summary(ratios(name, key))
            goal = "" if target is None else "   target <= %.2f: %s" % (target, "met" if median <= target else "NOT met")
            print("Ratio %s / bare window, %s: %s%s" % (name, title, text, goal))
    # The same rounds met the same load: the older build's figures beside
    # this one's, round by round.
    if "before" in runs:
        for key, title in (("startup_ms", "time"), ("hwm_mb", "memory"), ("cpu_ms", "CPU")):
            print("Ratio coordboard / before, %s: %s" % (title, summary(ratios("coordboard", key, "before"))[1]))
    print("Took %.0f s (load %.1f on %d cores)." % (time.monotonic() - started, os.getloadavg()[0], os.cpu_count()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
