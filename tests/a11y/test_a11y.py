#!/usr/bin/python3
"""The program as a screen reader sees it: over the AT-SPI bus of a private
desktop session, with assistive technology switched on the way a desktop
does it (org.a11y.Status.IsEnabled), not forced on inside Qt.

Usage: test_a11y.py PROGRAM [unittest arguments]"""

import os
import re
import sys
import unittest
import warnings
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "session"))
import session as starter  # noqa: E402

TWIPS_PER_PIXEL = 15  # at 96 dpi

# Each control a person can read or press, by its place in the window (twips
# from the client area's corner, as in the layout) and what it must say.
# pic2 sits inside pic1, whose client area starts inside a 2-pixel border.
LABELS = [
    # control, left, top, text (str: exact; re.Pattern: whole match)
    ("m1", 6480, 1800, "Top= 120"),
    ("m2", 6480, 2640, "Left= 120"),
    ("m3", 6600, 4320, "Top= 3120"),
    ("m4", 6600, 5040, "Left= 3840"),
    ("m5", 10680, 6240, "Top= 120"),
    ("m6", 10680, 7080, "Left= 8640"),
    ("m7", 10680, 7800, "Top= 3240"),
    ("m8", 10680, 8520, "Left= 12480"),
    ("m30", 5640, 7200, "twipsperpixelx= 15"),
    ("m31", 5640, 7680, "twipsperpixely= 15"),
    ("m10", 120, 6960, re.compile(r"Высота заголовка: \d+")),
    ("m11", 120, 7560, re.compile(r"ширина рамки\?: \d+")),
    ("m40", 2880, 9240, re.compile(r"высота \d+ x ширина\d+")),
    ("Метка1", 120, 3240, "Метка4"),
    ("Метка2", 120, 2520, "Метка3"),
    ("Метка3", 0, 840, "Метка2"),
    ("Метка4", 0, 0, "Метка1"),
    ("Метка5", 840, 6360, "Коричневый прямоугольник должен быть около ноги на синем , почти вплотную к правому краю"),
    ("Метка6", 8280, 7080, "В пикселях!"),
]
BUTTONS = [
    # control, accessible name (its caption), left, top, width, height
    ("Комманда1", "Комманда1", 6840, 600, 1335, 615),
    ("Комманда2", "Комманда2", 8760, 6120, 1575, 855),
    ("Комманда3", "Выход", 8520, 7920, 1935, 855),
    ("Комманда4", "Комманда4", 1080, 8880, 1455, 615),
]
PICTURE_BOXES = [
    # name, left, top (in the window), width, height: twips
    ("pic1", 120, 120, 6255, 6015),
    ("pic2", 120 + 30 + 3840, 120 + 30 + 3120, 1095, 2535),
    ("pic3", 8640, 120, 6015, 5895),
    ("pic4", 12480, 3240, 1095, 2535),
]


def px(twips):
    return round(twips / TWIPS_PER_PIXEL)


def matches(expected, text):
    return expected.fullmatch(text) if isinstance(expected, re.Pattern) else expected == text


class AccessibilityTest(unittest.TestCase):
    program = None

    @classmethod
    def setUpClass(cls):
        # pyatspi still calls the libatspi names that newer releases deprecate.
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        cls.session = starter.Session(dpi=96, a11y=True).__enter__()
        try:
            cls._start()
        except BaseException:
            cls.session.__exit__(None, None, None)
            raise

    @classmethod
    def _start(cls):
        session = cls.session
        # pyatspi finds the buses through these when it is first imported.
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[name] = session.env[name]
        os.environ.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        global pyatspi, Atspi
        import pyatspi
        from gi.repository import Atspi

        cls.process = session.start([cls.program])
        cls.x_window = session.find_window("Форма1")
        desktop = pyatspi.Registry.getDesktop(0)

        def application():
            for app in desktop:
                if app is not None and app.name == "coordboard" and app.childCount > 0:
                    return app
            return None

        cls.app = starter.wait_for("the program on the accessibility bus", application)
        # Read every value from the program itself: nothing runs the main loop
        # that would bring the cache up to date.
        cls.app.set_cache_mask(Atspi.Cache.NONE)

    @classmethod
    def tearDownClass(cls):
        cls.session.__exit__(None, None, None)

    # -- helpers ------------------------------------------------------------

    def window(self):
        frames = [child for child in self.app if child.getRole() == pyatspi.ROLE_FRAME]
        self.assertEqual([frame.name for frame in frames], ["Форма1"])
        return frames[0]

    def descendants(self, role):
        found = []

        def walk(node):
            for child in node:
                if child.getRole() == role:
                    found.append(child)
                walk(child)

        walk(self.window())
        return found

    def place(self, accessible):
        """Its rectangle in pixels from the window's client corner."""
        origin = self.window().queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (box.x - origin.x, box.y - origin.y, box.width, box.height)

    def label_at(self, left, top):
        labels = [label for label in self.descendants(pyatspi.ROLE_LABEL)
                  if self.place(label)[:2] == (px(left), px(top))]
        self.assertEqual(len(labels), 1, f"labels at ({px(left)}, {px(top)}) px")
        return labels[0]

    def button(self, name):
        buttons = [b for b in self.descendants(pyatspi.ROLE_PUSH_BUTTON) if b.name == name]
        self.assertEqual(len(buttons), 1, f"buttons named {name!r}")
        return buttons[0]

    def label_texts(self):
        return {control: self.label_at(left, top).name for control, left, top, _ in LABELS}

    def press(self, button):
        """Presses through the action interface and waits until the click is
        delivered: Qt holds the button down for a moment first."""
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        self.assertIn("Press", names)
        self.assertTrue(action.doAction(names.index("Press")))
        starter.wait_for(f"{button.name!r} to come up again",
                          lambda: not button.getState().contains(pyatspi.STATE_PRESSED), timeout=5)

    # -- tests ----------------------------------------------------------------

    def test_window_is_a_named_frame_over_the_client_area(self):
        window = self.window()
        self.assertTrue(window.getState().contains(pyatspi.STATE_SHOWING))
        with self.session.x() as dpy:
            client = dpy.create_resource_object("window", self.x_window)
            corner = client.translate_coords(dpy.screen().root, 0, 0)
            size = client.get_geometry()
        box = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertEqual((box.x, box.y, box.width, box.height), (-corner.x, -corner.y, size.width, size.height))
        self.assertEqual((box.width, box.height), (px(15390), px(10035)))

    def test_report_labels_read_their_measurements(self):
        with self.session.x() as dpy:
            extents = dpy.create_resource_object("window", self.x_window).get_full_property(
                dpy.intern_atom("_NET_FRAME_EXTENTS"), 0).value
            screen = dpy.screen()
        left, right, top, bottom = extents
        # The smallest window the manager allows has a one-pixel client area.
        smallest = {
            "m10": f"Высота заголовка: {(top + bottom + 1) * TWIPS_PER_PIXEL}",
            "m11": f"ширина рамки?: {(left + right + 1) * TWIPS_PER_PIXEL}",
            "m40": f"высота {screen.height_in_pixels} x ширина{screen.width_in_pixels}",
        }
        for control, left_twips, top_twips, expected in LABELS:
            with self.subTest(control=control):
                label = self.label_at(left_twips, top_twips)
                self.assertTrue(matches(expected, label.name), f"{control} reads {label.name!r}")
                if control in smallest:
                    self.assertEqual(label.name, smallest[control])

    def test_buttons_are_named_by_caption_and_pressable(self):
        for control, name, left, top, width, height in BUTTONS:
            with self.subTest(control=control):
                button = self.button(name)
                self.assertEqual(self.place(button), (px(left), px(top), px(width), px(height)))
                self.assertTrue(button.getState().contains(pyatspi.STATE_FOCUSABLE))

    def test_picture_boxes_are_named_images(self):
        images = {image.name: image for image in self.descendants(pyatspi.ROLE_IMAGE)}
        self.assertEqual(sorted(images), sorted(name for name, *_ in PICTURE_BOXES))
        for name, left, top, width, height in PICTURE_BOXES:
            with self.subTest(box=name):
                self.assertEqual(images[name].description, "picture box")
                self.assertEqual(self.place(images[name]), (px(left), px(top), px(width), px(height)))
        # pic2 is pic1's child and pic4 the window's: the same twips offsets
        # from their big boxes land 2 px (pic1's border) apart.
        pic2 = self.place(images["pic2"])
        pic1 = self.place(images["pic1"])
        pic4 = self.place(images["pic4"])
        pic3 = self.place(images["pic3"])
        self.assertEqual((pic2[0] - pic1[0] - (pic4[0] - pic3[0]), pic2[1] - pic1[1] - (pic4[1] - pic3[1])), (2, 2))

    def test_z_pressing_report_buttons_keeps_the_reports(self):
        # Named to run last but one: the program is still there afterwards.
        before = self.label_texts()
        for caption in ("Комманда1", "Комманда2", "Комманда4"):
            with self.subTest(button=caption):
                self.press(self.button(caption))
                self.assertEqual(self.label_texts(), before)

    def test_zz_exit_button_ends_the_program(self):
        self.press(self.button("Выход"))
        try:
            status = self.process.wait(10)
        except Exception:
            self.fail("the program is still running 10 s after Выход was pressed")
        self.assertEqual(status, 0)


if __name__ == "__main__":
    starter.skip_if_missing("Xvfb", "openbox", "xrdb", "dbus-daemon", "dbus-send", "/usr/libexec/at-spi-bus-launcher")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        print("SKIP: python3-pyatspi is not installed (scripts/install-deps test installs it)", file=sys.stderr)
        sys.exit(77)
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    AccessibilityTest.program = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
