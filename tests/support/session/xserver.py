"""Sessions on an X server: Xvfb with a window manager (managers.py), the
X resources a desktop sets, and the python-xlib helpers the tests use on
any X display, XWayland's included."""

import os
import select
import subprocess
import time

from .processes import StartError, wait_for

try:
    from Xlib import X, Xatom, XK, Xutil, display as xdisplay, error as xerror
    from Xlib.ext import xtest
    from Xlib.protocol import event as xevent
except ImportError:  # reported as a missing tool where it is needed
    X = Xatom = XK = Xutil = xdisplay = xerror = xtest = xevent = None


def start(session):
    """An X11 setup: Xvfb, its X resources, the session bus (managers that
    want one look for it as they start), then the manager."""
    start_xvfb(session)
    merge_dpi(session, session.setup.dpi)
    if session.setup.wants_bus:
        session.start_bus()
    if session.setup.wm:
        session.start_manager()


def start_xvfb(session):
    setup = session.setup
    read_end, write_end = os.pipe()
    # -displayfd: the server picks a free number itself and writes it once
    # it accepts clients, so no running display is ever touched.
    screens = ["-screen", "0", setup.screen + "x24"]
    if setup.second_screen:
        screens += ["-screen", "1", setup.second_screen + "x24"]
    session.server = session.spawn(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp", *screens],
                                   pass_fds=(write_end,))
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 15
    try:
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                raise StartError("Xvfb did not start" + session.log_tail("Xvfb"))
            number += chunk
    finally:
        os.close(read_end)
    session.display_name = ":" + number.decode().strip()
    session.env["DISPLAY"] = session.display_name


def merge_dpi(session, dpi):
    """Xft.dpi in the X resources, as a desktop sets it."""
    if dpi:
        session.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi: {dpi}\n", text=True, check=True,
                    stdout=subprocess.DEVNULL)


def answers(display_name):
    """Whether an X server accepts clients on the display."""
    try:
        xdisplay.Display(display_name).close()
    except Exception:  # python-xlib raises several kinds while the server starts
        return False
    return True


class Display:
    """A python-xlib connection, closed on leaving the with block."""

    def __init__(self, name):
        self.name = name

    def __enter__(self):
        self.dpy = xdisplay.Display(self.name)
        return self.dpy

    def __exit__(self, *_):
        self.dpy.close()
        return False


def find_window(session, title, timeout=15.0):
    """The viewable client window titled title, once the manager has mapped it."""
    with session.x() as dpy:
        root = dpy.screen().root
        clients = dpy.intern_atom("_NET_CLIENT_LIST")
        name = dpy.intern_atom("_NET_WM_NAME")
        utf8 = dpy.intern_atom("UTF8_STRING")

        def mapped():
            prop = root.get_full_property(clients, Xatom.WINDOW)
            for wid in (prop.value if prop else []):
                window = dpy.create_resource_object("window", wid)
                try:
                    title_prop = window.get_full_property(name, utf8)
                    if (title_prop and title_prop.value.decode() == title
                            and window.get_attributes().map_state == X.IsViewable):
                        return wid
                except xerror.XError:
                    continue
            return None

        return wait_for(f"a window titled {title!r} to map", mapped, timeout)


def frame_of(session, wid):
    """The window manager's frame around client window wid."""
    with session.x() as dpy:
        window = dpy.create_resource_object("window", wid)
        root = dpy.screen().root
        while True:
            parent = window.query_tree().parent
            if parent.id == root.id:
                return window.id
            window = parent
