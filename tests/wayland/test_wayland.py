#!/usr/bin/python3
"""The board on Wayland, measured from outside: headless weston at output
scales 1 and 2 and at 96 and 120 dpi, and the X11 build under XWayland with
weston's own X window manager. Every number the board shows is compared with
weston's screenshot of the whole output (device pixels) and with the layout;
the labels are read over AT-SPI, as a screen reader reads them.

Also: a dead DISPLAY beside a working Wayland socket is no error, a missing
Wayland plugin is one line naming its package, and a compositor that goes
away ends the program with one line and status 1.

Usage: test_wayland.py PROGRAM [unittest arguments]"""

import importlib.machinery
import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

TESTS = Path(__file__).resolve().parent.parent
import expected
import label_reader
import session as starter


def _board_pixels():
    loader = importlib.machinery.SourceFileLoader("board_pixels", str(TESTS / "x11" / "board-pixels"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("board_pixels", loader))
    loader.exec_module(module)
    return module


pixels = _board_pixels()  # the PPM reader and the colour tests of the X11 screenshots
BOARD = expected.load()
PICTURE_A = TESTS.parent / "assets" / "picture_a.jpg"
OUTPUT = (1920, 1200)  # weston's output, in its own (logical) pixels
DEAD_DISPLAY = ":99999"
# Paints the window's own background, which no child covers at the client
# area's edges, in a colour nothing else on the board has.
CLIENT_COLOUR = (255, 0, 255)
STYLE = "#%s { background-color: #ff00ff; }\n" % BOARD.form

CASES = [
    # name, output scale, DPI, XWayland (the program on X11 under weston's X window manager)
    ("scale 1, 96 dpi", 1, 96, False),
    ("scale 2, 96 dpi", 2, 96, False),
    ("scale 1, 120 dpi", 1, 120, False),
    ("scale 2, 120 dpi", 2, 120, False),
    ("XWayland, 96 dpi", 1, 96, True),
]


def skip_without_qt_wayland():
    """Exit 77 (a CTest skip) where Qt's Wayland plugin is not installed."""
    if subprocess.run(["dpkg-query", "-W", "-f=${Status}", "qt6-wayland"], capture_output=True,
                      text=True).stdout != "install ok installed":
        print("SKIP: qt6-wayland is not installed (scripts/install-deps test)", file=sys.stderr)
        sys.exit(77)


def number(value):
    """A float as the board writes it (no trailing zeros, no exponent here)."""
    return f"{value:g}"


# -- reading the labels (run inside the session, with a bus of its own) ------

# -- measuring the screenshot -----------------------------------------------

def shot_of(session, folder, name):
    png = os.path.join(folder, name + ".png")
    starter.output_screenshot(session, png)
    ppm = os.path.join(folder, name + ".ppm")
    subprocess.run(["convert", png, ppm], check=True)
    return pixels.Shot(ppm)


def client_area(shot):
    """The window's client area: the box around every pixel of its own
    background colour."""
    xs, ys = [], []
    for y in range(shot.height):
        row = shot.data[y * shot.width * 3:(y + 1) * shot.width * 3]
        at = row.find(bytes(CLIENT_COLOUR))
        while at >= 0:
            if at % 3 == 0:
                xs.append(at // 3)
                ys.append(y)
                break
            at = row.find(bytes(CLIENT_COLOUR), at + 1)
        last = row.rfind(bytes(CLIENT_COLOUR))
        while last >= 0 and last % 3:
            last = row.rfind(bytes(CLIENT_COLOUR), 0, last)
        if last >= 0:
            xs.append(last // 3)
    if not xs:
        return None
    return min(xs), min(ys), max(xs) + 1 - min(xs), max(ys) + 1 - min(ys)


def drawn(colour, background):
    """Whether the window draws this pixel: it differs from the desktop behind,
    and is not the desktop darkened (a see-through shadow)."""
    # Some desktops (mutter's) dither their background anew on every frame.
    if all(abs(c - b) <= 8 for c, b in zip(colour, background)):
        return False
    total = sum(background)
    factor = sum(colour) / total if total else 0
    return not (factor < 1 and all(abs(c - b * factor) <= 3 for c, b in zip(colour, background)))


def frame_around(shot, desktop, client, seam=False):
    """The frame drawn around the client area (left, top, right, bottom):
    from each edge's middle outward, the pixels the window draws. seam: a
    buffer resampled to a fractional scale may leave one device pixel between
    the client area and its frame showing the desktop through; that pixel,
    with a frame beyond it, belongs to the window."""
    x, y, width, height = client
    middle_x, middle_y = x + width // 2, y + height // 2

    def run(points):
        count, gap = 0, 0
        for px, py in points:
            if not (0 <= px < shot.width and 0 <= py < shot.height):
                break
            if not drawn(shot.pixel(px, py), desktop.pixel(px, py)):
                if not (seam and count == 0 and gap == 0):
                    break
                gap = 1
                continue
            count += 1
        return count + gap if count else 0

    return (run((x - 1 - i, middle_y) for i in range(x)),
            run((middle_x, y - 1 - i) for i in range(y)),
            run((x + width + i, middle_y) for i in range(shot.width)),
            run((middle_x, y + height + i) for i in range(shot.height)))


def picture_offset(shot, box_corner, picture, search=12):
    """Where picture A's top-left 200 x 150 pixels match the screenshot best,
    from the box's outer corner (the box's border): an offset and the mean
    colour difference there. Drawn scaled, nothing matches."""
    best = None
    for offset in range(search + 1):
        diff, count = 0, 0
        for py in range(0, 150, 3):
            for px in range(0, 200, 3):
                a = shot.pixel(box_corner[0] + offset + px, box_corner[1] + offset + py)
                b = picture.pixel(px, py)
                diff += sum(abs(p - q) for p, q in zip(a, b))
                count += 3
        if best is None or diff / count < best[1]:
            best = (offset, diff / count)
    return best


class WaylandBoardTest(unittest.TestCase):
    program = None

    @classmethod
    def setUpClass(cls):
        starter.skip_if_missing("weston", "weston-screenshooter", "convert", "dbus-daemon")
        skip_without_qt_wayland()
        cls.folder = tempfile.mkdtemp(prefix="coordboard-wayland-")
        cls.picture = pixels.Shot(cls._ppm(PICTURE_A))

    @classmethod
    def _ppm(cls, source):
        ppm = os.path.join(cls.folder, Path(source).stem + ".ppm")
        subprocess.run(["convert", str(source), ppm], check=True)
        return ppm

    def start(self, session, extra_env):
        style = os.path.join(session.tmp, "client.qss")
        Path(style).write_text(STYLE, encoding="utf-8")
        process = session.start([self.program, "-stylesheet", style], extra_env=extra_env,
                                stderr=subprocess.PIPE)
        return process

    def read_labels(self, session):
        reader = session.run([sys.executable, session.reachable(label_reader.PATH)], capture_output=True, text=True,
                             timeout=60)
        self.assertEqual(reader.returncode, 0, reader.stderr)
        return json.loads(reader.stdout)

    def settled(self, session, what, name, ready=lambda shot: True):
        """A shot once two in a row agree: weston fades the desktop in and
        zooms a new window open."""
        last = [None]

        def same():
            shot = shot_of(session, session.tmp, name)
            done = last[0] is not None and shot.data == last[0].data and ready(shot)
            last[0] = shot
            return shot if done else None
        return starter.wait_for(what, same, timeout=20, interval=0.1)

    def test_board_measures_the_output(self):
        for name, scale, dpi, xwayland in CASES:
            with self.subTest(case=name):
                started = time.monotonic()
                self.check_case(scale, dpi, xwayland)
                print(f"{name}: {time.monotonic() - started:.1f} s", file=sys.stderr)

    def check_case(self, scale, dpi, xwayland):
        try:
            session = starter.Session(starter.Weston(scale=scale, xwayland=xwayland, dpi=dpi if xwayland else None,
                                                     screen="%dx%d" % OUTPUT, a11y=True)).__enter__()
        except starter.Missing as missing:
            self.skipTest(missing.reason)
        try:
            # It fades in from black, which two shots in a row may also agree on.
            desktop = self.settled(session, "the desktop to be drawn", "desktop",
                                   lambda shot: any(shot.pixel(shot.width // 2, shot.height // 2)))
            if xwayland:
                env = {"QT_QPA_PLATFORM": "xcb"}
            else:
                # Qt takes Wayland; the X display named beside it is dead.
                env = {"QT_WAYLAND_FORCE_DPI": str(dpi), "DISPLAY": DEAD_DISPLAY}
            process = self.start(session, env)
            labels = self.read_labels(session)
            shot = self.settled(session, "the window on the screen", "board", client_area)
            client = client_area(shot)
            self.check_board(labels, shot, desktop, client, scale, dpi)
            if not xwayland:
                self.check_compositor_loss(session, process)
        finally:
            session.__exit__(None, None, None)

    def check_board(self, labels, shot, desktop, client, scale, dpi):
        # The screenshot is the output in device pixels: its size gives the scale.
        self.assertEqual((shot.width, shot.height), (OUTPUT[0] * scale, OUTPUT[1] * scale))
        per_pixel = 1440 / (dpi * scale)
        texts = {text.split(" ")[0].rstrip("="): text for text, _, _ in labels}
        self.assertEqual(texts.get("twipsperpixelx"), f"twipsperpixelx= {number(per_pixel)}")
        self.assertEqual(texts.get("twipsperpixely"), f"twipsperpixely= {number(per_pixel)}")
        self.assertEqual(texts.get("высота"), f"высота {shot.height} x ширина{shot.width}")

        # The client area is the layout's twips in device pixels.
        client_size = BOARD.startup(dpi).client_size
        self.assertEqual(client[2:], (client_size[0] * scale, client_size[1] * scale), f"client area {client}")

        # The probes: the frame drawn around the client plus one of Qt's pixels.
        left, top, right, bottom = frame_around(shot, desktop, client)
        self.assertGreater(top, 0, "a frame above the client area")
        self.assertEqual(texts.get("Высота"), f"Высота заголовка: {number((top + bottom + scale) * per_pixel)}",
                         f"frame {left}/{top}/{right}/{bottom} device pixels")
        self.assertEqual(texts.get("ширина"), f"ширина рамки?: {number((left + right + scale) * per_pixel)}",
                         f"frame {left}/{top}/{right}/{bottom} device pixels")

        # Positions stay the layout's twips; each label stands where the layout puts it.
        anchor = next((x, y) for text, x, y in labels if text.startswith("twipsperpixelx"))
        m30 = BOARD.controls["m30"]
        for control, text in BOARD.startup(dpi).positions.items():
            c = BOARD.controls[control]
            place = [anchor[0] + round((c.left - m30.left) * dpi / 1440),
                     anchor[1] + round((c.top - m30.top) * dpi / 1440)]
            found = [t for t, x, y in labels if [x, y] == place]
            self.assertEqual(found, [text], f"{control} at {place}")

        # Pictures drawn 1:1 in device pixels, from inside the box's border.
        pic1 = BOARD.controls["pic1"]
        corner = (client[0] + round(pic1.left / per_pixel), client[1] + round(pic1.top / per_pixel))
        border, difference = picture_offset(shot, corner, self.picture)
        self.assertLess(difference, 12, f"picture A in pic1 (best at border {border} px)")
        self.assertGreater(border, 0)
        pic4 = BOARD.controls["pic4"]
        middle = client[1] + round((pic4.top + pic4.height / 2) / per_pixel)
        box_left = client[0] + round(pic4.left / per_pixel)
        box_width = round(pic4.width / per_pixel)
        brown = [x for x in range(box_left, box_left + box_width) if pixels.is_brown(shot.pixel(x, middle))]
        self.assertTrue(brown, "pic4 shows brown")
        self.assertEqual((brown[0], brown[-1] + 1 - brown[0] + 2 * border),
                         (box_left + border, box_width),
                         "pic4: its brown client, and the box's outer width in device pixels")

    def check_compositor_loss(self, session, process):
        session.compositor.kill()
        try:
            status = process.wait(15)
        except subprocess.TimeoutExpired:
            process.kill()
            self.fail("still running 15 s after the compositor went away")
        lines = process.stderr.read().decode(errors="replace").splitlines()
        self.assertEqual(status, 1, lines)
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("coordboard: lost the display"), lines)

    def test_missing_wayland_plugin_is_one_line_naming_the_package(self):
        plugins = subprocess.run(["qtpaths6", "-query", "QT_INSTALL_PLUGINS"], capture_output=True,
                                 text=True).stdout.strip()
        platforms = os.path.join(plugins, "platforms")
        if not os.path.isdir(platforms) or os.geteuid() != 0:
            self.skipTest("hiding Qt's Wayland plugin needs root and qtpaths6")
        with starter.Session(starter.Weston(screen="%dx%d" % OUTPUT)) as session:
            # The plugin folder without the Wayland plugins, seen by the program alone.
            others = os.path.join(session.tmp, "platforms")
            os.mkdir(others)
            for plugin in os.listdir(platforms):
                if "wayland" not in plugin:
                    os.symlink(os.path.join(platforms, plugin), os.path.join(others, plugin))
            script = 'mount --bind "$1" "$2" && shift 2 && exec "$@"'
            run = session.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh", others,
                               platforms, self.program], capture_output=True, text=True, timeout=30)
        if run.returncode != 0 and "unshare" in run.stderr:
            self.skipTest("no mount namespaces here: " + run.stderr.strip())
        lines = run.stderr.splitlines()
        self.assertEqual(run.returncode, 1, lines)
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("coordboard: ") and "qt6-wayland" in lines[0], lines)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    WaylandBoardTest.program = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
