"""What a window manager keeps, read by an X client of its own: a window of
the board's class and type asks for a 1x1 client, and once the manager has
stopped changing it, its outer size is read back the way `xwininfo -frame`
reads it (the top-level window under the root, with its X border) and from
_NET_FRAME_EXTENTS where the manager sets it. Shares nothing with the
program: python-xlib and the X protocol only.

    python3 reference.py [WxH]   # on $DISPLAY; prints what it read, as JSON
"""

import json
import sys
import time

from Xlib import X, Xatom, Xutil, display as xdisplay, error as xerror

QUIET = 0.3      # seconds without a change to the window: the manager is done
PATIENCE = 20.0  # the longest any step waits for the manager


class Reading:
    def __init__(self, client, toplevel, extents, border):
        self.client = client        # (width, height) the client kept
        self.toplevel = toplevel    # (width, height) of the top-level window, X border included
        self.extents = extents      # (left, right, top, bottom) or None
        self.border = border        # the client's own X border

    @property
    def outer(self):
        """The outer size: the visible frame where the manager tells it
        (mutter's and metacity's frame windows also hold invisible resize
        borders and shadows), else the top-level window."""
        if self.extents is not None:
            left, right, top, bottom = self.extents
            return (self.client[0] + 2 * self.border + left + right,
                    self.client[1] + 2 * self.border + top + bottom)
        return self.toplevel

    def as_dict(self):
        return {"outer": list(self.outer), "client": list(self.client), "toplevel": list(self.toplevel),
                "extents": list(self.extents) if self.extents else None}


class Reader:
    def __init__(self, display_name):
        self.dpy = xdisplay.Display(display_name)
        self.root = self.dpy.screen().root
        self.atom = self.dpy.intern_atom
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        # A window the manager never maps: a configure request for it comes
        # back once the manager has read every request sent before it.
        self.marker = self.root.create_window(-100, -100, 10, 10, 0, X.CopyFromParent,
                                              event_mask=X.StructureNotifyMask, override_redirect=False)
        self.marker_size = 10
        self.dpy.sync()

    def close(self):
        self.dpy.close()

    def window_like_the_board(self, size, wm_class=("coordboard", "coordboard"), title="coordboard reference"):
        """A normal top-level window of the board's class and type, asking
        for its client size. It asks for a position too: twm places a window
        without one by hand, holding the whole server until a person clicks,
        and what a manager keeps does not hang on where the window is."""
        window = self.root.create_window(0, 0, size[0], size[1], 0, X.CopyFromParent,
                                         event_mask=X.StructureNotifyMask | X.PropertyChangeMask,
                                         background_pixel=self.dpy.screen().white_pixel)
        window.set_wm_class(*wm_class)
        window.set_wm_name(title)
        window.change_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"), 8, title.encode())
        window.change_property(self.atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32,
                               [self.atom("_NET_WM_WINDOW_TYPE_NORMAL")])
        window.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=0, y=0, width=size[0], height=size[1])
        window.set_wm_hints(flags=Xutil.InputHint, input=1)
        window.set_wm_protocols([self.atom("WM_DELETE_WINDOW")])
        return window

    # -- the manager's answer -------------------------------------------

    def round_trip(self):
        """Returns once the manager has handled every request sent so far
        (a manager that ignores configure requests of withdrawn windows is
        given PATIENCE)."""
        self.marker_size = 11 if self.marker_size == 10 else 10
        self.marker.configure(width=self.marker_size, height=self.marker_size)
        self.dpy.flush()
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            for event in self.events(0.05):
                if (event.type == X.ConfigureNotify and event.window.id == self.marker.id
                        and event.width == self.marker_size):
                    return True
        return False

    def events(self, wait):
        """Events that arrive within wait seconds."""
        deadline = time.monotonic() + wait
        found = []
        while True:
            while self.dpy.pending_events():
                found.append(self.dpy.next_event())
            left = deadline - time.monotonic()
            if left <= 0:
                return found
            time.sleep(min(left, 0.01))
            self.dpy.flush()

    def settle(self, window):
        """Waits for the manager's answer, then until nothing about the
        window changes for QUIET seconds (some managers change it again from
        their idle loop: awesome adds its title bar after the first map)."""
        self.round_trip()
        deadline = time.monotonic() + PATIENCE
        last = self.state(window)
        quiet_since = time.monotonic()
        while time.monotonic() < deadline:
            self.events(0.05)
            now = self.state(window)
            if now != last:
                last, quiet_since = now, time.monotonic()
            elif time.monotonic() - quiet_since >= QUIET:
                return now
        raise AssertionError(f"the manager kept changing the window for {PATIENCE:g} s: {last}")

    def state(self, window):
        try:
            attributes = window.get_attributes()
            return (attributes.map_state, self.read(window).as_dict())
        except xerror.XError:
            return None

    # -- reading --------------------------------------------------------

    def toplevel(self, window):
        while (parent := window.query_tree().parent).id != self.root.id:
            window = parent
        return window

    def read(self, window):
        geometry = window.get_geometry()
        top = self.toplevel(window).get_geometry()
        prop = window.get_full_property(self.atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL)
        extents = tuple(prop.value) if prop and len(prop.value) == 4 else None
        return Reading((geometry.width, geometry.height),
                       (top.width + 2 * top.border_width, top.height + 2 * top.border_width),
                       extents, geometry.border_width)

    def shown(self, window):
        """Maps the window and waits until the manager has shown it. A
        manager maps a window it was asked to map however long it takes (the
        board's probe waits for it the same way): quiet without the map is no
        answer yet (mutter 48 was once still quiet after QUIET)."""
        window.map()
        self.dpy.flush()
        deadline = time.monotonic() + PATIENCE
        state = self.settle(window)
        while (not state or state[0] != X.IsViewable) and time.monotonic() < deadline:
            self.events(0.05)
            state = self.settle(window)
        if not state or state[0] != X.IsViewable:
            raise AssertionError(f"the manager did not show the window within {PATIENCE:g} s")

    def kept_for_one_pixel(self, size):
        """What the manager keeps when a window of the board's kind, shown
        at size, asks for a 1x1 client."""
        window = self.window_like_the_board(size)
        try:
            self.shown(window)
            window.configure(width=1, height=1)
            self.dpy.flush()
            self.settle(window)
            return self.read(window)
        finally:
            window.destroy()
            self.dpy.sync()


def main(argv):
    size = tuple(int(n) for n in (argv[1] if len(argv) > 1 else "1026x669").split("x"))
    reader = Reader(None)
    try:
        print(json.dumps(reader.kept_for_one_pixel(size).as_dict()))
    finally:
        reader.close()


if __name__ == "__main__":
    main(sys.argv)
