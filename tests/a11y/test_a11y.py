#!/usr/bin/python3
"""The program as a screen reader sees it: over the AT-SPI bus of a private
desktop session, with assistive technology switched on the way a desktop
does it (org.a11y.Status.IsEnabled), not forced on inside Qt.

Usage: test_a11y.py PROGRAM [unittest arguments]"""

import os
import re
import sys
import unittest

import accessible
import expected
import session as starter

DPI = 96
TWIPS_PER_PIXEL = 15  # at 96 dpi
PICTURE_BORDER = 2  # pixels of a picture box's sunken panel

BOARD = expected.load()
pyatspi = None  # bound to the session's buses in setUpClass


def layout_tables():
    """Each control a person can read or press, by its place in the window
    (twips from the client area's corner, as in the layout) and what it must
    say: the layout and the build's expected start-up texts."""
    positions = BOARD.startup(DPI).positions
    measured = {
        "m30": "twipsperpixelx= 15",
        "m31": "twipsperpixely= 15",
        "m10": re.compile(r"Высота заголовка: \d+"),
        "m11": re.compile(r"ширина рамки\?: \d+"),
        "m40": re.compile(r"высота \d+ x ширина\d+"),
    }
    labels = [(c.name, c.left, c.top, positions.get(c.name, measured.get(c.name, c.caption)))
              for c in BOARD.of_kind("Label")]
    buttons = [(c.name, c.caption, c.left, c.top, c.width, c.height) for c in BOARD.of_kind("Button")]
    # A box inside another starts inside its container's border.
    boxes = []
    for c in BOARD.of_kind("PictureBox"):
        left, top = c.left, c.top
        if c.container != BOARD.form:
            outer = BOARD.controls[c.container]
            left += outer.left + PICTURE_BORDER * TWIPS_PER_PIXEL
            top += outer.top + PICTURE_BORDER * TWIPS_PER_PIXEL
        boxes.append((c.name, left, top, c.width, c.height))
    return labels, buttons, boxes


LABELS, BUTTONS, PICTURE_BOXES = layout_tables()


def px(twips):
    return round(twips / TWIPS_PER_PIXEL)


def matches(expected, text):
    return expected.fullmatch(text) if isinstance(expected, re.Pattern) else expected == text


class AccessibilityTest(unittest.TestCase):
    program = None

    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(starter.Session(starter.X11(dpi=DPI, a11y=True)))
        global pyatspi
        pyatspi = accessible.enable(cls.session)
        cls.process = cls.session.start([cls.program])
        cls.x_window = cls.session.find_window("Форма1")
        cls.on_bus = accessible.Program(cls.process)

    # -- helpers ------------------------------------------------------------

    def window(self):
        frame = self.on_bus.frame()
        self.assertEqual(frame.name, "Форма1")
        return frame

    def descendants(self, role):
        return self.on_bus.descendants(role)

    def place(self, node):
        """Its rectangle in pixels from the window's client corner."""
        origin = self.window().queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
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
        self.assertEqual((box.width, box.height), BOARD.startup(DPI).client_size)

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
        for control, left_twips, top_twips, wanted in LABELS:
            with self.subTest(control=control):
                label = self.label_at(left_twips, top_twips)
                self.assertTrue(matches(wanted, label.name), f"{control} reads {label.name!r}")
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
