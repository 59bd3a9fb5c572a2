#!/usr/bin/python3
"""The board on every headless Wayland compositor Debian ships, at every
scale each offers: weston, sway (wlroots), mutter (GNOME; its physical and
scaled layouts), KWin (Plasma), cage and phoc (phosh's; on a phone and
docked), at 1, 1.25, 1.5 and 2.

Each case is measured from outside the program: wayland-info gives the
output's mode (device pixels), its integer wl_output scale and its
xdg_output logical size, hence the true scale; the compositor's own
screenshot of the whole output gives the client area and the frame in
device pixels (KWin 6 takes none without OpenGL compositing: there KWin's
own geometry of the window, read by a KWin script, gives them). The
board's m30/m31, m40, m10/m11 are read in the window (over AT-SPI) and
from --print, and compared with those, and the client area with the
layout's size at the true device DPI (tests/expected).

Where the compositor draws the frame itself (server-side decoration), the
board must say that the window's outer size is unknown (NaN), in the window
and in --print, instead of showing sizes without the frame; every other
number stays true.

Prints the whole table to stderr, then fails on the cases that disagree.

Usage: test_compositors.py PROGRAM [unittest arguments]"""

import json
import os
import re
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import label_reader  # noqa: E402
from session.outputs import true_scale  # noqa: E402
from test_wayland import (BOARD, STYLE, client_area, frame_around, number, pixels,  # noqa: E402
                          skip_without_qt_wayland, starter)

MODE = (2880, 1800)  # every output's mode in device pixels: whole logical sizes at 1.25, 1.5 and 2
BASE_DPI = 96        # Qt's logical DPI on Wayland, unless a user forces another

# Who draws the frame of a window that leaves it to the compositor (Qt 6.4
# does, over xdg-decoration): "client" where the compositor offers no
# xdg-decoration or answers client-side, "server" where it draws the frame
# itself (sway 1.7 always; KWin with its Breeze decoration). A client learns
# nothing of a server-side frame: there the board must say the outer size is
# unknown, not show sizes without the frame.
CASES = [
    # compositor, scale, mode (mutter's layout; phoc docked), KWin's decorations, frames
    ("weston", 1, None, True, "client"), ("weston", 2, None, True, "client"),
    ("sway", 1, None, True, "server"), ("sway", 1.25, None, True, "server"),
    ("sway", 1.5, None, True, "server"), ("sway", 2, None, True, "server"),
    ("mutter", 1, "physical", True, "client"), ("mutter", 2, "physical", True, "client"),
    ("mutter", 1.25, "logical", True, "client"), ("mutter", 1.5, "logical", True, "client"),
    ("mutter", 2, "logical", True, "client"),
    ("kwin", 1, None, True, "server"), ("kwin", 1.5, None, True, "server"),
    # KWin without a decoration plugin leaves every frame to its window.
    ("kwin", 1, None, False, "client"), ("kwin", 1.25, None, False, "client"),
    ("kwin", 1.5, None, False, "client"), ("kwin", 2, None, False, "client"),
    # cage: one output of wlroots' default size (1280 x 720) at scale 1;
    # since 0.2 it keeps every window maximized there.
    ("cage", 1, None, True, "client"),
    # phoc (phosh's compositor): as on a phone it keeps every main window
    # maximized, like cage but at any scale; docked, windows keep their size.
    ("phoc", 1, None, True, "client"), ("phoc", 1.25, None, True, "client"),
    ("phoc", 1.5, None, True, "client"), ("phoc", 2, None, True, "client"),
    ("phoc", 1, "docked", True, "client"), ("phoc", 1.5, "docked", True, "client"),
    ("phoc", 2, "docked", True, "client"),
]


def setup_of(compositor, scale, mode, decorations, screen):
    """The session of a case of CASES: each option where its compositor has it."""
    options = {"screen": "%dx%d" % screen, "a11y": True}
    if compositor != "cage":
        options["scale"] = scale
    if compositor == "mutter":
        options["layout"] = mode
    if compositor == "phoc":
        options["docked"] = mode == "docked"
    if compositor == "kwin":
        options["decorations"] = decorations
    return starter.setup_for(compositor, **options)


UNKNOWN = "NaN"  # the runtime's text of a size nothing tells
FRAME_NOT_TOLD = "; window frame drawn by the system, its size not told"  # the report header's words for it

LABELS = ("m30", "m31", "m40", "m10", "m11")


def reference(session):
    """The output as the compositor describes it: mode, wl_output scale,
    logical size, and the true scale (device pixels per logical pixel)."""
    [output] = session.outputs()
    # mutter's physical layout: the logical size is the mode, and a client's
    # pixel is wl_output.scale device pixels across.
    output.true = true_scale(output)
    return output


def printed(session, program):
    run = session.run([program, "--print"], capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        return {name: f"--print failed: {run.stderr.strip()}" for name in LABELS}
    lines = dict(line.split("\t", 1) for line in run.stdout.splitlines()[1:] if "\t" in line)
    found = {name: lines.get(name) for name in LABELS}
    found["header"] = run.stdout.splitlines()[0] if run.stdout else ""
    return found


def in_window(labels):
    """The window's labels by name, from their texts (which begin with the
    label's own words)."""
    words = {"m30": "twipsperpixelx=", "m31": "twipsperpixely=", "m40": "высота", "m10": "Высота", "m11": "ширина"}
    found = {}
    for text, _, _ in labels:
        for name, word in words.items():
            if text.split(" ")[0] == word:
                found[name] = text
    return {name: found.get(name) for name in LABELS}


def size(pair):
    return "%dx%d" % tuple(pair)


def shown(text):
    """What a label says after its caption: a number, or W x H for m40."""
    if text is None:
        return "-"
    found = re.fullmatch(r"высота (\d+) x ширина(\d+)", text)
    return f"{found.group(2)}x{found.group(1)}" if found else text.rsplit(" ", 1)[-1]


def value_of(text):
    try:
        return float(text.rsplit(" ", 1)[1])
    except (AttributeError, IndexError, ValueError):
        return None


class CompositorTableTest(unittest.TestCase):
    program = None
    rows = []

    @classmethod
    def setUpClass(cls):
        starter.skip_if_missing("wayland-info", "convert", "dbus-daemon")
        skip_without_qt_wayland()

    @classmethod
    def tearDownClass(cls):
        header = ("| compositor, scale, mode | mode; logical; wl_output scale; true scale | m30/m31 window; --print "
                  "| m40 window; --print | m10/m11 window; --print | client area, device px | frame px l/t/r/b | |")
        print("\n" + header + "\n|" + "---|" * 8, file=sys.stderr)
        for row in cls.rows:
            print(row, file=sys.stderr)

    def test_every_compositor_and_scale(self):
        skipped = []
        for compositor, scale, mode, decorations, frames in CASES:
            name = (f"{compositor} {scale:g}" + (f" {mode}" if mode else "")
                    + ("" if decorations else " (no decoration plugin)"))
            with self.subTest(case=name):
                started = time.monotonic()
                try:
                    self.check_case(name, compositor, scale, mode, decorations, frames)
                except starter.Missing as missing:
                    skipped.append(f"{name}: {missing.reason}")
                    print(f"SKIP {name}: {missing.reason}", file=sys.stderr)
                    self.rows.append(f"| {name} | skipped: {missing.reason} |||||||")
                finally:
                    print(f"{name}: {time.monotonic() - started:.1f} s", file=sys.stderr)
        if len(skipped) == len(CASES):
            self.skipTest("no compositor could run: " + "; ".join(skipped))

    def settled(self, session, what, ready=lambda shot: True):
        """A shot once two in a row agree: compositors fade and zoom."""
        last = [None]
        path = os.path.join(session.tmp, "shot.ppm")

        def same():
            starter.output_screenshot(session, path)
            shot = pixels.Shot(path)
            done = last[0] is not None and shot.data == last[0].data and ready(shot)
            last[0] = shot
            return shot if done else None
        return starter.wait_for(what, same, timeout=60, interval=0.1)

    def check_case(self, name, compositor, scale, mode, decorations, frames):
        screen = MODE if compositor != "weston" else (MODE[0] // scale, MODE[1] // scale)
        with starter.Session(setup_of(compositor, scale, mode, decorations, screen)) as session:
            output = reference(session)
            try:
                # weston fades the desktop in from black.
                desktop = self.settled(session, "the desktop to be drawn",
                                       lambda shot: compositor != "weston" or any(shot.pixel(10, 10)))
            except starter.Missing as missing:
                if compositor != "kwin":
                    raise
                print(f"{name}: {missing.reason}; the window as KWin's scripting reads it instead", file=sys.stderr)
                desktop = None
            session.start([self.program, "-stylesheet", self.style(session)], stderr=subprocess.DEVNULL)
            window = in_window(self.labels(session))
            if desktop:
                shot = self.settled(session, "the window on the screen", client_area)
                client = client_area(shot)
                frame = frame_around(shot, desktop, client, seam=output.true != int(output.true))
            else:
                shot = None
                client, frame = self.kwin_window(session, output)
            on_paper = printed(session, self.program)
        self.judge(name, output, window, on_paper, shot, client, frame, frames)

    @staticmethod
    def kwin_window(session, output):
        """The window's client area (None where KWin does not draw the frame
        and so cannot tell it) and frame, in device pixels, from KWin's own
        geometry of its one normal window; where the window draws its frame,
        KWin knows only the whole box, and the frame is that box less the
        layout's client area, given as all right and bottom."""
        def placed():
            windows = session.kwin_windows()
            return windows if len(windows) == 1 and windows[0].frame[2] > 0 else None
        [found] = starter.wait_for("KWin to manage the window", placed, 30, 0.1)
        device = [round(value * output.true) for value in found.frame]
        inside = [round(value * output.true) for value in found.client]
        if found.frame != found.client:
            return ((0, 0) + tuple(inside[2:]), (inside[0] - device[0], inside[1] - device[1],
                                                  device[0] + device[2] - inside[0] - inside[2],
                                                  device[1] + device[3] - inside[1] - inside[3]))
        width, height = BOARD.startup(round(BASE_DPI * output.true)).client_size
        return None, (0, 0, device[2] - width, device[3] - height)

    @staticmethod
    def style(session):
        path = os.path.join(session.tmp, "client.qss")
        Path(path).write_text(STYLE, encoding="utf-8")
        os.chmod(path, 0o644)
        return path

    def labels(self, session):
        reader = session.run([sys.executable, session.reachable(label_reader.PATH)], capture_output=True,
                             text=True, timeout=90)
        self.assertEqual(reader.returncode, 0, reader.stderr)
        return json.loads(reader.stdout)

    @staticmethod
    def described(output):
        return (f"{size(output.mode)}; {size(output.logical or output.mode)}; {output.scale}; {output.true:g}"
                + (" (fractional-scale offered)" if output.fractional else ""))

    def judge(self, name, output, window, on_paper, shot, client, frame, frames):
        true = output.true
        per_pixel = 1440 / (BASE_DPI * true)
        expected_client = BOARD.startup(round(BASE_DPI * true)).client_size
        # At a fractional scale an edge lands on either of two device pixels:
        # Qt 6.4 draws at whole scales only and the compositor resamples its
        # buffer; Qt 6.8 draws at the fractional scale, where its 3-pixel
        # frame is 4.5 device pixels wide.
        slack = 0 if true == int(true) else 1

        def near(a, b):
            return all(abs(x - y) <= slack for x, y in zip(a, b))
        # A compositor that keeps every window maximized on its output (cage
        # since 0.2, phoc undocked) shows the window filling the output,
        # whatever size the layout asks: the client area is what the frame
        # leaves of the output, and the outer size kept for any request is
        # the output's.
        outer = client and (client[2] + frame[0] + frame[2], client[3] + frame[1] + frame[3])
        left = (output.mode[0] - frame[0] - frame[2], output.mode[1] - frame[1] - frame[3])
        sized_by_compositor = bool(outer) and near(outer, output.mode) and not near(expected_client, left)
        if sized_by_compositor:
            expected_client = left
        problems = []
        if shot and (shot.width, shot.height) != output.mode:
            problems.append(f"screenshot {shot.width} x {shot.height}, mode {output.mode}")
        for source, labels in (("window", window), ("--print", on_paper)):
            for label, axis in (("m30", "x"), ("m31", "y")):
                want = f"twipsperpixel{axis}= {number(per_pixel)}"
                if labels[label] != want:
                    problems.append(f"{source} {label} {labels[label]!r}, true {want!r}")
            want = f"высота {output.mode[1]} x ширина{output.mode[0]}"
            if labels["m40"] != want:
                problems.append(f"{source} m40 {labels['m40']!r}, true {want!r}")
            # The probes: the frame seen around the client area plus the
            # smallest client area, one of Qt's pixels (true device pixels).
            for label, across in (("m10", frame[1] + frame[3]), ("m11", frame[0] + frame[2])):
                if frames == "server":
                    # The compositor's frame, seen in its screenshot, is
                    # nowhere told to the program.
                    if not across:
                        problems.append("no frame drawn around the window by the compositor")
                    if not labels[label].endswith(": " + UNKNOWN):
                        problems.append(f"{source} {label} {labels[label]!r}, true: unknown")
                    continue
                value = value_of(labels[label])
                want = (across + true) * per_pixel
                if sized_by_compositor:
                    want = output.mode[1 if label == "m10" else 0] * per_pixel
                if value is None or abs(value - want) > slack * per_pixel + 1e-6:
                    problems.append(f"{source} {label} {labels[label]!r}, true {number(want)} "
                                    f"(frame {'/'.join(map(str, frame))} px)")
        # The report says why the outer size is unknown, and only there.
        says_unknown = FRAME_NOT_TOLD in on_paper.get("header", "")
        if says_unknown != (frames == "server"):
            problems.append(f"--print header {on_paper.get('header')!r}: "
                            f"{'says' if says_unknown else 'does not say'} the frame's size is not told")
        if shot is None and client is None:
            pass  # not seen: KWin without screenshots knows the whole box only (see kwin_window)
        elif client is None or any(abs(a - b) > slack for a, b in zip(client[2:], expected_client)):
            problems.append(f"client area {client and client[2:]} px, true {expected_client}")

        def pair(labels, first, second):
            return f"{shown(labels[first])}/{shown(labels[second])}"

        self.rows.append(" | ".join([
            f"| {name}", self.described(output),
            f"{pair(window, 'm30', 'm31')}; {pair(on_paper, 'm30', 'm31')} (true {number(per_pixel)})",
            f"{shown(window['m40'])}; {shown(on_paper['m40'])} (true {size(output.mode)})",
            f"{pair(window, 'm10', 'm11')}; {pair(on_paper, 'm10', 'm11')}",
            f"{client and size(client[2:])} (true {size(expected_client)}"
            + (", the compositor's)" if sized_by_compositor else ")"),
            "/".join(map(str, frame)) + ("" if shot else " (KWin's geometry, no screenshot)"),
            "FAILS |" if problems else "|"]))
        if problems:
            self.fail("\n".join(problems))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    CompositorTableTest.program = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
