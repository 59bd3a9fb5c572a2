"""X window managers: how each of Debian's starts unattended in a session,
and how the session knows that one runs and is ready to manage windows."""

import contextlib
import os
import signal
import time

from .processes import StartError, Timeout, wait_for
from .xserver import X, XK, Xatom, Xutil, xdisplay, xerror, xevent, xtest


class Manager:
    """How one X window manager starts in a session: its command ({files}
    names the folder where its files are written), whether it wants a
    session bus, the files it reads and what it must find in its environment."""

    def __init__(self, argv, bus=False, files=None, env=None):
        self.argv, self.bus, self.files, self.env = argv, bus, files or {}, env or {}


# Debian's X11 window managers, each as a new user meets it (their own
# defaults) but for what keeps one from running unattended on Xvfb.
MANAGERS = {
    "openbox": Manager(["openbox", "--sm-disable"]),
    "xfwm4": Manager(["xfwm4", "--compositor=off", "--sm-client-disable"], bus=True),
    "mutter": Manager(["mutter", "--x11", "--replace", "--sm-disable"], bus=True),
    "metacity": Manager(["metacity", "--replace"], bus=True),
    # marco reads its settings' schemas from mate-settings-daemon-common.
    "marco": Manager(["marco", "--replace", "--no-composite"], bus=True),
    "icewm": Manager(["icewm"]),
    "fluxbox": Manager(["fluxbox"]),
    "awesome": Manager(["awesome"]),
    "fvwm": Manager(["fvwm"]),
    "twm": Manager(["twm"]),
    # KWin is a Qt program: it must not inherit a test's Qt platform.
    "kwin_x11": Manager(["kwin_x11", "--replace"], bus=True, env={"QT_QPA_PLATFORM": "xcb"}),
    "jwm": Manager(["jwm"]),
    "pekwm": Manager(["pekwm"]),
    "blackbox": Manager(["blackbox"]),
    "ctwm": Manager(["ctwm"]),
    # Its own autostart pads the screen for a panel some time after it
    # runs: the tile would change under the test.
    "herbstluftwm": Manager(["herbstluftwm", "-c", "{files}/autostart"], files={"autostart": "#!/bin/sh\n"}),
    # It keeps every window full-screen.
    "matchbox": Manager(["matchbox-window-manager"]),
    "aewm++": Manager(["aewm++"]),
    "cwm": Manager(["cwm"]),
    "windowlab": Manager(["windowlab"]),
    "9wm": Manager(["9wm"]),
    "vtwm": Manager(["vtwm"]),
    "fvwm3": Manager(["fvwm3"]),
    "flwm": Manager(["flwm"]),
    "miwm": Manager(["miwm"]),
    "lwm": Manager(["lwm"]),
    "afterstep": Manager(["afterstep"]),
    # Its default font is a core font Xvfb lacks ("variable"); Xvfb has "fixed".
    "evilwm": Manager(["evilwm", "-fn", "fixed"]),
    "mwm": Manager(["mwm"]),
    "w9wm": Manager(["w9wm"]),
    # Cinnamon's; it reads schemas of cinnamon-settings-daemon, and muffin 6
    # (Debian 13) starts only in a session it knows to be X11.
    "muffin": Manager(["muffin", "--replace", "--sm-disable"], bus=True, env={"XDG_SESSION_TYPE": "x11"}),
    # Tiling, without a configuration of their own.
    "dwm": Manager(["dwm"]),
    "bspwm": Manager(["bspwm"]),
    "spectrwm": Manager(["spectrwm"]),
    "xmonad": Manager(["xmonad"]),
    # It keeps every window full-screen.
    "ratpoison": Manager(["ratpoison"]),
    # i3's own default configuration starts a wizard that holds the keyboard.
    "i3": Manager(["i3", "-c", "{files}/i3.config"], files={"i3.config": "font pango:monospace 8\n"}),
}


def manager_running(dpy, screen=0):
    """True when a window manager runs on the screen, EWMH or not: it owns
    WM_Sn (ICCCM 4.3), or, for those older than that, it holds
    SubstructureRedirect on the root (which only one client can)."""
    if dpy.get_selection_owner(dpy.intern_atom(f"WM_S{screen}")) != X.NONE:
        return True
    root = dpy.screen(screen).root
    return bool(root.get_attributes().all_event_masks & X.SubstructureRedirectMask)


def manager_ready(display_name, timeout=10.0, screen=0):
    """Waits until a window manager runs and answers: a window asked to map
    is mapped by the manager (a request sent while it is still starting may
    be dropped, so it is asked again now and then), and once destroyed the
    manager has let go of it."""
    dpy = xdisplay.Display(display_name)
    try:
        start = time.monotonic()
        wait_for("a window manager to take the screen", lambda: manager_running(dpy, screen), timeout, 0.01)
        root = dpy.screen(screen).root
        # A given position: twm and other old managers place a window
        # without one by hand, waiting for a click.
        probe = root.create_window(0, 0, 10, 10, 0, X.CopyFromParent, override_redirect=False)
        probe.set_wm_normal_hints(flags=Xutil.USPosition | Xutil.USSize, x=0, y=0, width=10, height=10)
        probe.set_wm_name("coordboard session probe")
        asked = [0.0]

        def mapped():
            if probe.get_attributes().map_state == X.IsViewable:
                return True
            if time.monotonic() - asked[0] > 0.1:
                probe.map()
                dpy.flush()
                asked[0] = time.monotonic()
            return False

        wait_for("the window manager to map a window", mapped, max(0.0, timeout - (time.monotonic() - start)), 0.01)
        frame = probe
        while (parent := frame.query_tree().parent).id != root.id:
            frame = parent
        probe.destroy()
        dpy.sync()

        def released():
            if frame.id == probe.id:
                return True
            try:
                return frame.get_attributes().map_state != X.IsViewable
            except xerror.XError:
                return True

        wait_for("the window manager to let go of a window", released,
                 max(0.0, timeout - (time.monotonic() - start)), 0.01)
    finally:
        dpy.close()


def wm_ready(display_name, timeout=10.0):
    """Waits until an EWMH window manager really manages windows on the display.

    A window mapped while openbox is still starting can stay unmapped for good,
    and openbox claims the root (names its check window) before its event loop
    runs. So ready means both: _NET_SUPPORTING_WM_CHECK names a window that
    names itself, and a _NET_REQUEST_FRAME_EXTENTS for a fresh window is
    answered with _NET_FRAME_EXTENTS, which only the running loop writes."""
    dpy = xdisplay.Display(display_name)
    try:
        root = dpy.screen().root
        check = dpy.intern_atom("_NET_SUPPORTING_WM_CHECK")

        def named():
            prop = root.get_full_property(check, Xatom.WINDOW)
            if not prop or not prop.value:
                return None
            child = dpy.create_resource_object("window", prop.value[0])
            try:
                own = child.get_full_property(check, Xatom.WINDOW)
            except xerror.XError:
                return None
            return own is not None and list(own.value) == [prop.value[0]]

        start = time.monotonic()
        wait_for("the window manager to claim the screen", named, timeout, 0.01)
        probe = root.create_window(0, 0, 10, 10, 0, X.CopyFromParent, event_mask=X.PropertyChangeMask)
        request = dpy.intern_atom("_NET_REQUEST_FRAME_EXTENTS")
        extents = dpy.intern_atom("_NET_FRAME_EXTENTS")
        message = xevent.ClientMessage(window=probe, client_type=request, data=(32, [0] * 5))
        asked = [0.0]

        def answered():
            if probe.get_full_property(extents, Xatom.CARDINAL):
                return True
            # A request that arrives while openbox is still starting is
            # dropped, not queued: ask again now and then.
            if time.monotonic() - asked[0] > 0.1:
                root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
                dpy.flush()
                asked[0] = time.monotonic()
            return False

        wait_for("the window manager to answer a frame request", answered,
                 max(0.0, timeout - (time.monotonic() - start)), 0.01)
        probe.destroy()
        dpy.sync()
    finally:
        dpy.close()


def start(session):
    """Starts the session's window manager (again, after stop) and waits
    until it is ready."""
    setup = session.setup
    # openbox manages the default screen of its DISPLAY and no other.
    display = session.display_of(setup.wm_screen) if setup.wm_screen else session.display_name
    manager = MANAGERS[setup.wm]
    # Its own home and settings: nothing of the developer's, and what it
    # writes there on first start goes with the session.
    home = os.path.join(session.tmp, "wm-home")
    files = os.path.join(session.tmp, "wm-files")
    for folder in (home, files, os.path.join(home, ".config")):
        os.makedirs(folder, 0o700, exist_ok=True)
    for name, text in manager.files.items():
        with open(os.path.join(files, name), "w") as file:
            file.write(text)
        os.chmod(os.path.join(files, name), 0o700)  # an autostart is run
    env = session.env_without_qt(**manager.env)
    env.update(DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    argv = [arg.replace("{files}", files) for arg in manager.argv]
    session.manager = session.spawn(argv, log=setup.wm, env=env)
    try:
        if setup.wm == "openbox":
            wm_ready(display, 10)
        else:
            # Some take seconds to start (kwin_x11, mutter).
            manager_ready(display, 30, setup.wm_screen)
    except Timeout as error:
        raise StartError(f"{setup.wm} did not become ready: {error}" + session.log_tail(setup.wm)) from None
    # The first synthetic key of a fresh server makes openbox take the
    # keyboard mapping anew, and a binding pressed meanwhile (Alt+F4) is
    # lost: spend that first key on nothing.
    with session.x() as dpy:
        shift = dpy.keysym_to_keycode(XK.string_to_keysym("Shift_L"))
        xtest.fake_input(dpy, X.KeyPress, shift)
        xtest.fake_input(dpy, X.KeyRelease, shift)
        dpy.sync()


def stop(session, sig=None):
    """Ends the window manager (sig: how, SIGTERM unless given) and waits
    until it has gone."""
    manager, session.manager = session.manager, None
    if manager is None:
        return
    with contextlib.suppress(ProcessLookupError):
        os.killpg(manager.pid, sig or signal.SIGTERM)
    manager.wait(10)
