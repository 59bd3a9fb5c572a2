"""What the tests of the real program need to know of the window and how to read and
drive the real program from outside: the layout table as the build wrote it
(tests/expected: one truth for positions), label texts over AT-SPI, and real X
input through the XTEST extension."""

import sys

import accessible
import expected
import session as starter

BOARD = expected.load()
LAYOUT = BOARD.controls  # every control of the layout table, by name
REPORT_LABELS = tuple(BOARD.report_labels)
BUTTON_CAPTIONS = {c.name: c.caption for c in BOARD.of_kind("Button")}
PICTURE_BORDER = 2  # pixels of a picture box's sunken panel


class Geometry:
    """Pixel rectangles of the controls at one DPI, from the window's client corner."""

    def __init__(self, dpi):
        self.factor = 1440 / dpi
        self.client_size = BOARD.startup(dpi).client_size

    def px(self, twips):
        return round(twips / self.factor)  # Python rounds ties to even, as the runtime does

    def rect(self, name):
        c = LAYOUT[name]
        x, y, w, h = self.px(c.left), self.px(c.top), self.px(c.width), self.px(c.height)
        if c.container and c.container in LAYOUT and LAYOUT[c.container].kind == "PictureBox":
            outer = self.rect(c.container)
            x, y = x + outer[0] + PICTURE_BORDER, y + outer[1] + PICTURE_BORDER
        return x, y, w, h

    def centre(self, name):
        x, y, w, h = self.rect(name)
        return x + w // 2, y + h // 2


# -- AT-SPI -------------------------------------------------------------------

pyatspi = None


def enable_accessibility(session):
    """Binds pyatspi to the buses of a session started with a11y=True."""
    global pyatspi
    pyatspi = accessible.enable(session)


class Accessible(accessible.Program):
    """The program's window as AT-SPI shows it, read afresh on every call."""

    def __init__(self, process, geometry):
        super().__init__(process)
        self.geometry = geometry

    def labels(self):
        """Every label of the layout with the text it shows, found by its place."""
        origin = self.frame().queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        by_place = {}
        for label in self.descendants(pyatspi.ROLE_LABEL):
            box = label.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            by_place.setdefault((box.x - origin.x, box.y - origin.y), []).append(label.name)
        texts = {}
        for control in LAYOUT.values():
            if control.kind == "Label":
                found = by_place.get(self.geometry.rect(control.name)[:2], [])
                texts[control.name] = found[0] if len(found) == 1 else f"<{len(found)} labels at its place>"
        return texts

    def descriptions(self):
        """The report labels' accessible descriptions, by name, found by place."""
        origin = self.frame().queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        by_place = {}
        for label in self.descendants(pyatspi.ROLE_LABEL):
            box = label.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            by_place[(box.x - origin.x, box.y - origin.y)] = label.description
        return {name: by_place.get(self.geometry.rect(name)[:2]) for name in REPORT_LABELS}

    def buttons(self):
        return {b.name: b for b in self.descendants(pyatspi.ROLE_PUSH_BUTTON)}

    def focused(self, caption):
        return self.buttons()[caption].getState().contains(pyatspi.STATE_FOCUSED)

    def focusable(self):
        """The buttons and picture boxes by their layout names, found once:
        each later question about one of them is a single call."""
        by_caption = {caption: name for name, caption in BUTTON_CAPTIONS.items()}
        found = {by_caption[b.name]: b for b in self.descendants(pyatspi.ROLE_PUSH_BUTTON)}
        found.update({image.name: image for image in self.descendants(pyatspi.ROLE_IMAGE)})
        return found

    @staticmethod
    def has_focus(accessible):
        return accessible.getState().contains(pyatspi.STATE_FOCUSED)


# -- X ------------------------------------------------------------------------

def manager_name(session):
    """What names the manager, as EWMH has it: _NET_WM_NAME of the window
    the root's _NET_SUPPORTING_WM_CHECK names, when that window names itself
    too (else the property may be left over from a manager gone); else the
    class of the owner of WM_S0; else nothing."""
    with session.x() as dpy:
        root = dpy.screen().root
        check = dpy.intern_atom("_NET_SUPPORTING_WM_CHECK")
        named = root.get_full_property(check, starter.Xatom.WINDOW)
        window = dpy.create_resource_object("window", named.value[0]) if named and named.value else None
        itself = window.get_full_property(check, starter.Xatom.WINDOW) if window else None
        if itself and list(itself.value) == [window.id]:
            name = window.get_full_property(dpy.intern_atom("_NET_WM_NAME"), starter.X.AnyPropertyType)
            if not name or name.format != 8 or not name.value:
                return None
            # UTF8_STRING as EWMH has it, or a Latin-1 STRING (AfterStep).
            text = name.value.decode("latin-1" if name.property_type == starter.Xatom.STRING else "utf-8")
            # Some end it with a NUL (matchbox): the name is what comes before.
            return text.split("\0")[0] or None
        owner = dpy.get_selection_owner(dpy.intern_atom("WM_S0"))
        if owner == starter.X.NONE:
            return None
        wm_class = owner.get_wm_class()
        return wm_class[1] if wm_class else None



class Input:
    """Real pointer and keyboard events through XTEST, as a person makes them."""

    def __init__(self, session):
        from Xlib import XK, X
        from Xlib.ext import xtest
        self.X, self.XK, self.xtest = X, XK, xtest
        self.dpy = starter.xdisplay.Display(session.display_name)
        if not self.dpy.has_extension("XTEST"):
            raise AssertionError("the X server has no XTEST extension")
        self._codes = {}

    def close(self):
        self.dpy.close()

    def code(self, keysym_name):
        if keysym_name not in self._codes:
            code = self.dpy.keysym_to_keycode(self.XK.string_to_keysym(keysym_name))
            if not code:
                raise AssertionError(f"no key for {keysym_name}")
            self._codes[keysym_name] = code
        return self._codes[keysym_name]

    def client_corner(self, wid):
        window = self.dpy.create_resource_object("window", wid)
        corner = window.translate_coords(self.dpy.screen().root, 0, 0)
        return -corner.x, -corner.y

    def click(self, x, y, sync=True):
        self.xtest.fake_input(self.dpy, self.X.MotionNotify, x=x, y=y)
        self.xtest.fake_input(self.dpy, self.X.ButtonPress, 1)
        self.xtest.fake_input(self.dpy, self.X.ButtonRelease, 1)
        if sync:
            self.dpy.sync()

    def key(self, name, shift=False, sync=True):
        if shift:
            self.xtest.fake_input(self.dpy, self.X.KeyPress, self.code("Shift_L"))
        self.xtest.fake_input(self.dpy, self.X.KeyPress, self.code(name))
        self.xtest.fake_input(self.dpy, self.X.KeyRelease, self.code(name))
        if shift:
            self.xtest.fake_input(self.dpy, self.X.KeyRelease, self.code("Shift_L"))
        if sync:
            self.dpy.sync()

    def focus(self, wid):
        """Gives the window the keyboard, as a session without a manager does."""
        window = self.dpy.create_resource_object("window", wid)
        window.set_input_focus(self.X.RevertToPointerRoot, self.X.CurrentTime)
        self.dpy.sync()

    def parent(self, wid):
        return self.dpy.create_resource_object("window", wid).query_tree().parent.id

    def root(self):
        return self.dpy.screen().root.id

    def size(self, wid):
        geometry = self.dpy.create_resource_object("window", wid).get_geometry()
        return geometry.width, geometry.height

    def viewable(self, wid):
        return self.dpy.create_resource_object("window", wid).get_attributes().map_state == self.X.IsViewable


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError(f"no VmRSS for process {pid}")


def skip_unless_tools():
    starter.skip_if_missing("Xvfb", "openbox", "xrdb", "dbus-daemon", "dbus-send", "wmctrl",
                             "/usr/libexec/at-spi-bus-launcher")
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        import pyatspi  # noqa: F401
    except (ImportError, ValueError):
        print("SKIP: python3-pyatspi is not installed (scripts/install-deps test installs it)", file=sys.stderr)
        sys.exit(77)
