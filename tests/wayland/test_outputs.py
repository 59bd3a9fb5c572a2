#!/usr/bin/python3
"""The board on the output its window opens on: a laptop panel beside an
external monitor of another scale, the window on either (sway with the focus
on either output; mutter with the primary flag on either monitor), and, on
sway, single outputs whose logical size is no whole number of pixels at
their scale (2560x1440 at 150 %, 1366x768 at 125 % ...), one of them rotated.

What is true comes from the compositor itself: where it put the window
(sway: swaymsg's tree; mutter: the monitor whose screen cast shows it), that
output's mode and scale (swaymsg's outputs; wayland-info), and its own
screenshot of that output (grim; mutter's screen cast) for the client area
and pic4's box in device pixels. The board's m30/m31 and m40 are read in the
window (over AT-SPI) and from --print, and --print's header must name that
output.

Usage: test_outputs.py PROGRAM [unittest arguments]"""

import json
import os
import struct
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from session.outputs import true_scale  # noqa: E402
from session.wlroots import swaymsg  # noqa: E402
from test_compositors import FRAME_NOT_TOLD, UNKNOWN, in_window, printed, shown  # noqa: E402
from test_wayland import BOARD, STYLE, client_area, pixels, skip_without_qt_wayland, starter  # noqa: E402

import label_reader  # noqa: E402
import report  # noqa: E402

BASE_DPI = 96  # Qt's logical DPI on Wayland, unless a user forces another
QT_STALE_RATIO = "The cached device pixel ratio value was stale on window update"

# sway: first output's mode, scale, rotation; a second output right of it:
# mode, scale; the output that has the focus, where sway opens a new window.
SWAY = [
    ("1920x1080", 1, "normal", "2560x1600", 2, 2),
    ("1920x1080", 1, "normal", "2560x1600", 2, 1),
    ("2560x1600", 2, "normal", "1920x1080", 1, 2),
    ("2560x1600", 2, "normal", "1920x1080", 1, 1),
    ("1920x1080", 1, "normal", "2560x1440", 1.5, 2),
    ("1920x1080", 1, "normal", "2560x1440", 1.5, 1),
    ("2560x1440", 1.5, "normal", None, 1, 1),
    ("1366x768", 1.25, "normal", None, 1, 1),
    ("1366x768", 1.5, "normal", None, 1, 1),
    ("1366x768", 1.75, "normal", None, 1, 1),
    ("1920x1080", 1.75, "normal", None, 1, 1),
    ("1366x768", 1.25, "90", None, 1, 1),
]
# mutter: two virtual monitors, their modes and scales, the layout mode, and
# which is primary.
MUTTER = [
    ("1920x1080", 1, "2560x1600", 2, "physical", 2),
    ("1920x1080", 1, "2560x1600", 2, "physical", 1),
    ("2560x1600", 2, "1920x1080", 1, "physical", 1),
    ("1920x1080", 1, "2880x1800", 1.5, "logical", 2),
]


def single(value):
    """A double rounded to single precision, as the board's factor is."""
    return struct.unpack("f", struct.pack("f", value))[0]


def shortest(value):
    """The shortest plain decimal text that reads back as this
    single-precision value, as the board writes its factors ("10", "7.5",
    "8.571428")."""
    for digits in range(1, 10):
        text = f"{value:.{digits}g}"
        if single(float(text)) == value:
            break
    return f"{float(text):.9f}".rstrip("0").rstrip(".")


def size(pair):
    return "%dx%d" % tuple(pair)


class OutputTableTest(unittest.TestCase):
    program = None
    rows = []
    stderr = None  # the shown board's, as measure() keeps it

    @classmethod
    def setUpClass(cls):
        starter.skip_if_missing("wayland-info", "convert", "dbus-daemon")
        skip_without_qt_wayland()

    @classmethod
    def tearDownClass(cls):
        print("\n| outputs | the window's output: mode, scale | m30 window; --print | m40 window; --print "
              "| client area, device px: the compositor's; the screenshot's | pic4 outer width, device px | |\n|"
              + "---|" * 7, file=sys.stderr)
        for row in cls.rows:
            print(row, file=sys.stderr)

    def run_cases(self, cases):
        skipped = []
        for name, setup, check in cases:
            with self.subTest(case=name):
                try:
                    with starter.Session(setup) as session:
                        check(name, session)
                except starter.Missing as missing:
                    skipped.append(f"{name}: {missing.reason}")
                    print(f"SKIP {name}: {missing.reason}", file=sys.stderr)
        if len(skipped) == len(cases):
            self.skipTest("; ".join(skipped))

    def test_sway(self):
        self.run_cases([
            (f"sway {first} at {scale:g}" + (f" turned {transform}" if transform != "normal" else "")
             + (f" + {second} at {second_scale:g}, focus {focus}" if second else ""),
             starter.Sway(screen=first, scale=scale, transform=transform, second=second, second_scale=second_scale,
                          focus=focus, a11y=True),
             self.check_sway)
            for first, scale, transform, second, second_scale, focus in SWAY])

    def test_mutter(self):
        self.run_cases([
            (f"mutter {layout} {first} at {scale:g} + {second} at {second_scale:g}, primary {primary}",
             starter.Mutter(screen=first, scale=scale, second=second, second_scale=second_scale, layout=layout,
                            primary=primary, a11y=True),
             self.check_mutter)
            for first, scale, second, second_scale, layout, primary in MUTTER])

    def test_xwayland_frame_drawn_by_sway(self):
        """An X window under sway's XWayland: sway draws its frame and tells
        the X client nothing of it, so the outer size is unknown, in the
        window and in --print, as for a native window under sway."""
        with starter.Session(starter.Sway(scale=2, xwayland=True, a11y=True)) as session:
            run = session.run(["env", "QT_QPA_PLATFORM=xcb", session.reachable(self.program), "--print"],
                              capture_output=True, text=True, timeout=60)
            self.assertEqual(run.returncode, 0, run.stderr)
            printed = report.parse(run.stdout)
            self.assertIn(FRAME_NOT_TOLD, printed.header)
            session.start([self.program], extra_env={"QT_QPA_PLATFORM": "xcb"}, stderr=subprocess.DEVNULL)
            window = self.labels(session)
            _, node = self.sway_window(session)
        # sway's own view: a frame around the X window's client.
        self.assertEqual(node["shell"], "xwayland")
        self.assertGreater(node["rect"]["height"], node["window_rect"]["height"], "sway draws a title bar")
        on_paper = printed.texts
        for label in ("m10", "m11"):
            self.assertTrue(on_paper[label].endswith(": " + UNKNOWN), on_paper[label])
            self.assertTrue(window[label].endswith(": " + UNKNOWN), window[label])

    # -- each compositor's view of the window -------------------------------

    def check_sway(self, name, session):
        [focused] = [output for output in swaymsg(session, "-t", "get_outputs") if output["focused"]]
        mode = (focused["current_mode"]["width"], focused["current_mode"]["height"])
        if focused["transform"] in ("90", "270", "flipped-90", "flipped-270"):
            mode = mode[::-1]
        on_paper, window = self.measure(session)
        holder, node = self.sway_window(session)
        scale = focused["scale"]
        # A floating window larger than its output sway shrinks to the output.
        limited = (node["rect"]["width"] >= focused["rect"]["width"]
                   or node["rect"]["height"] >= focused["rect"]["height"])
        held = tuple(round(side * scale) for side in (node["window_rect"]["width"], node["window_rect"]["height"]))
        shot = None
        if self.inside(node["rect"], focused["rect"]):
            shot = self.shot_showing_window(session, focused["name"])
        self.judge(name, focused["name"], mode, scale, on_paper, window, shot, holder=holder,
                   held=None if limited else held)

    def check_mutter(self, name, session):
        """mutter tells no client where its windows are: the monitor whose
        screen cast shows the window is the one it opened on."""
        on_paper, window = self.measure(session)
        outputs = session.outputs()
        shots = {}
        for output in outputs:
            path = os.path.join(session.tmp, f"{output.name}.ppm")
            starter.output_screenshot(session, path, output=output.name)
            shots[output.name] = pixels.Shot(path)
        showing = [name for name, shot in shots.items() if client_area(shot)]
        if len(showing) != 1:
            # Not drawn yet: once more, a moment later.
            shots = {o.name: self.shot_showing_window(session, o.name, 10) for o in outputs}
            showing = [name for name, shot in shots.items() if shot is not None]
        self.assertEqual(len(showing), 1, f"the window shows on {showing}")
        [output] = [o for o in outputs if o.name == showing[0]]
        self.judge(name, output.name, output.mode, true_scale(output), on_paper, window, shots[output.name])

    # -- what the board says, and whether it is true ------------------------

    def measure(self, session):
        """The report as --print gives it, and the labels of the shown window;
        what the window writes on stderr is kept for judge()."""
        on_paper = printed(session, self.program)
        style = os.path.join(session.tmp, "client.qss")
        with open(style, "w", encoding="utf-8") as out:
            out.write(STYLE)
        os.chmod(style, 0o644)
        self.stderr = os.path.join(session.tmp, "board.stderr")
        with open(self.stderr, "wb") as errors:
            session.start([self.program, "-stylesheet", style], stderr=errors)
        return on_paper, self.labels(session)

    def labels(self, session):
        reader = session.run([sys.executable, session.reachable(label_reader.PATH)], capture_output=True,
                             text=True, timeout=90)
        self.assertEqual(reader.returncode, 0, reader.stderr)
        return in_window(json.loads(reader.stdout))

    def judge(self, name, output, mode, scale, on_paper, window, shot, holder=None, held=None):
        """The board against one output, where the window is: m30/m31 and
        m40 in the window and in --print, the header's output, and the
        client area (as the compositor holds the window, and as its shot
        shows it, where the whole window is on the output) with pic4's box,
        in that output's device pixels. At a fractional scale Qt 6.4 draws at
        the next whole scale and the compositor resamples: an edge may land a
        device pixel off, and a resampled edge no longer has the client's
        colour."""
        factor = single(1440 / (BASE_DPI * scale))
        want = {"m30": f"twipsperpixelx= {shortest(factor)}", "m31": f"twipsperpixely= {shortest(factor)}",
                "m40": f"высота {mode[1]} x ширина{mode[0]}"}
        dpi = BASE_DPI * scale
        client_size = BOARD.startup(round(dpi)).client_size
        fractional = not float(scale).is_integer()
        client = shot and client_area(shot)
        area = client and client[2:]
        box = self.pic4_width(shot, client, 1440 / dpi)
        pic4 = round(BOARD.controls["pic4"].width * dpi / 1440)

        problems = []
        if holder is not None and holder != output:
            problems.append(f"the window is on {holder}, a new window opens on {output}")
        for source, labels in (("window", window), ("--print", on_paper)):
            for label, text in want.items():
                if labels[label] != text:
                    problems.append(f"{source} {label} {labels[label]!r}, true {text!r}")
        header = f"; output {output} {size(mode)};"
        if header not in on_paper.get("header", ""):
            problems.append(f"--print header {on_paper.get('header')!r} does not name {header!r}")
        if held is not None and any(abs(a - b) > fractional for a, b in zip(held, client_size)):
            problems.append(f"client area as the compositor holds it {held} device px, true {client_size}")
        if area and any(abs(a - b) > 2 * fractional for a, b in zip(area, client_size)):
            problems.append(f"client area on the screen {area} device px, true {client_size}")
        if area and (box is None or abs(box - pic4) > fractional):
            problems.append(f"pic4 {box} device px wide, true {pic4}")
        # The shown board has nothing to say on stderr, not even Qt 6.8's
        # warning of a stale cached ratio on sway 1.10 (which a bare Qt
        # window prints, 5 runs in 6 at 1.75: the board drops it, having
        # drawn at the scale it measured, as the box above shows).
        with open(self.stderr, encoding="utf-8", errors="replace") as errors:
            said = [line for line in errors.read().splitlines() if line.strip()]
        qt_own = [line for line in said if line.startswith(QT_STALE_RATIO)]
        if said:
            problems.append(f"the shown board wrote on stderr: {said[:3]}")
        self.rows.append(" | ".join([
            f"| {name}", f"{output} {size(mode)} at {scale:g}",
            f"{shown(window['m30'])}; {shown(on_paper['m30'])} (true {shortest(factor)})",
            f"{shown(window['m40'])}; {shown(on_paper['m40'])}",
            f"{size(held) if held else '-'}; {size(area) if area else 'not all on the output'} "
            f"(true {size(client_size)})",
            f"{box if area else '-'} (true {pic4})" + ("; Qt: stale device pixel ratio" if qt_own else ""),
            "FAILS |" if problems else "|"]))
        if problems:
            self.fail("\n".join(problems))

    # -- helpers --------------------------------------------------------------

    @staticmethod
    def sway_window(session):
        """The output that holds the board's window, and sway's node of it."""
        def find():
            def walk(node, output):
                if node.get("type") == "output":
                    output = node["name"]
                if node.get("name") == BOARD.controls[BOARD.form].caption:
                    return output, node
                for child in node.get("nodes", []) + node.get("floating_nodes", []):
                    found = walk(child, output)
                    if found:
                        return found
                return None
            return walk(swaymsg(session, "-t", "get_tree"), None)
        return starter.wait_for("sway to hold the window", find, 30, 0.1)

    @staticmethod
    def inside(rect, output):
        return (rect["x"] >= output["x"] and rect["y"] >= output["y"]
                and rect["x"] + rect["width"] <= output["x"] + output["width"]
                and rect["y"] + rect["height"] <= output["y"] + output["height"])

    @staticmethod
    def shot_showing_window(session, output, timeout=30):
        """The compositor's shot of that output once it shows the window;
        None when it does not within the time."""
        path = os.path.join(session.tmp, f"{output}.ppm")

        def showing():
            starter.output_screenshot(session, path, output=output)
            shot = pixels.Shot(path)
            return shot if client_area(shot) else None
        try:
            return starter.wait_for(f"the window on {output}", showing, timeout, 0.2)
        except starter.Timeout:
            return None

    @staticmethod
    def pic4_width(shot, client, per_pixel):
        """pic4's outer width in device pixels: its brown client and the
        border on either side, along its middle row."""
        if not client:
            return None
        pic4 = BOARD.controls["pic4"]
        middle = client[1] + round((pic4.top + pic4.height / 2) / per_pixel)
        left = client[0] + round(pic4.left / per_pixel)
        width = round(pic4.width / per_pixel)
        brown = [x for x in range(left - 4, left + width + 4) if pixels.is_brown(shot.pixel(x, middle))]
        if not brown:
            return None
        border = brown[0] - left
        return brown[-1] + 1 - brown[0] + 2 * border


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    OutputTableTest.program = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
