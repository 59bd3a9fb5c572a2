"""A program of a session as assistive technology sees it, over the
accessibility bus of a Session(a11y=True):

    import accessible                          # tests/support on PYTHONPATH
    pyatspi = accessible.enable(session)       # before anything reads the bus
    program = accessible.Program(process)      # its application on the bus
    program.frame() / program.descendants(pyatspi.ROLE_LABEL)

Everything is read from the program itself on every call: the cache is off,
since nothing here runs the main loop that would bring it up to date."""

import os
import warnings

import session as starter

pyatspi = None


def enable(session):
    """Binds pyatspi to the buses of a session started with a11y=True (it
    reads them once, when first imported) and returns it."""
    global pyatspi
    assert session.a11y, "assistive technology is switched on by Session(a11y=True)"
    for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
        os.environ[name] = session.env[name]
    # On as a desktop switches it on, not forced on inside Qt.
    os.environ.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
    # pyatspi still calls the libatspi names that newer releases deprecate.
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    import gi
    gi.require_version("Atspi", "2.0")
    import pyatspi as module
    pyatspi = module
    return module


class Program:
    """The application of one running process, found on the bus by its pid."""

    def __init__(self, process, timeout=20):
        from gi.repository import Atspi
        desktop = pyatspi.Registry.getDesktop(0)

        def application():
            for app in desktop:
                if app is not None and app.get_process_id() == process.pid and app.childCount > 0:
                    return app
            return None

        self.app = starter.wait_for("the program on the accessibility bus", application, timeout=timeout)
        self.app.set_cache_mask(Atspi.Cache.NONE)

    def frame(self):
        """The program's one top-level window."""
        frames = [child for child in self.app if child.getRole() == pyatspi.ROLE_FRAME]
        if len(frames) != 1:
            raise AssertionError(f"expected one frame, got {[f.name for f in frames]}")
        return frames[0]

    def descendants(self, role, everywhere=False):
        """The window's accessibles of this role; everywhere: also those of
        the program's other windows (a menu open on it)."""
        found = []

        def walk(node):
            for child in node:
                if child is None:
                    continue
                if child.getRole() == role:
                    found.append(child)
                walk(child)

        walk(self.app if everywhere else self.frame())
        return found
