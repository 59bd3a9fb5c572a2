"""A private desktop session for the tests and the benchmark: the only code
that starts an X server, a window manager, a session bus or a compositor.

Python:

    import session                            # tests/session on sys.path
    session.skip_if_missing("xdotool")        # exit 77 (a CTest skip) if absent
    with session.Session(dpi=120, screen="1600x1200", bus=True) as s:
        s.env                                 # environment for programs in it
        s.display_name                        # ":N" (Xvfb, or XWayland)
        s.start(argv, **popen) / s.run(argv, **run)   # programs in the session
        s.find_window(title) / s.frame_of(wid) / s.x()  # python-xlib helpers
        s.adopt(process)                      # ended with the session
        s.stop_manager(sig) / s.start_manager()         # the manager dies, a new one
        s.server / s.manager / s.compositor   # the Popen of Xvfb, the manager, weston
        session.screenshot(s, wid, path)      # the framed window as a PNG
        session.output_screenshot(s, path)    # the compositor's whole output, PNG or .ppm
        s.outputs()                           # the outputs as wayland-info reads them

  Session(dpi=96, screen="2560x1600", wm=True, bus=False, a11y=False,
          wayland=False, scale=1, xwayland=False, keep_qt_env=False, second_screen=None,
          wm_screen=0, compositor=None, layout=None, decorations=True, docked=False)
    dpi       Xft.dpi in the X resources (xrdb), as a desktop sets it
    screen    the Xvfb screen size WxH (Wayland: the output size)
    wm        the X window manager: True or "openbox", or another name of
              MANAGERS (twm, kwin_x11, i3, ...); False for none. It is ready
              (see wm_ready, manager_ready) before the session is handed out
    bus       a private session bus (always with a11y)
    a11y      assistive technology switched on as a desktop does it
              (org.a11y.Status.IsEnabled): the accessibility bus runs and
              programs join it of their own accord
    wayland   a headless weston instead of Xvfb: WAYLAND_DISPLAY is set and
              DISPLAY is not (unless xwayland); wm does not apply
    compositor  weston (what wayland means), sway, mutter, kwin, cage or phoc,
              headless; all but weston take screen as the output's mode in
              device pixels (weston: its logical size) and, run as root, run
              as SESSION_USER with every program of the session (s.user)
    scale     the output scale: whole for weston and mutter's physical
              layout, 1.25, 1.5 ... for sway, phoc, KWin and mutter's scaled
              layout; cage has none
    decorations  False: KWin without a decoration plugin, which leaves every
              window's frame to the window
    docked    phoc as phosh runs it docked (a keyboard, mouse or screen
              attached): windows keep their own size instead of being
              maximized
    layout    mutter's layout mode: physical (its default: the logical size
              is the mode) or logical (the scaled layout, behind its
              experimental feature scale-monitor-framebuffer)
    xwayland  weston also serves X clients; DISPLAY names its XWayland
    keep_qt_env  hand the caller's QT_* settings on (the command line does)
    second_screen  a second X screen WxH (Xvfb -screen 1): programs reach it
              through s.display_of(1), ":N.1"; it has a root of its own
    wm_screen the X screen the manager manages (openbox manages only that one)
  s.start_settings({"Xft/DPI": 98304}) starts xsettingsd, the settings
  daemon of desktops, on X screen 0; s.change_settings({...}) rewrites its
  configuration and sends SIGHUP, as a desktop's settings panel does, and
  returns once the new settings are on the screen.
  Missing tools raise Missing (main() turns it into exit status 77).
  Everything started is ended on the way out, also on SIGTERM/SIGINT/SIGHUP,
  which end the program with 128 + the signal number.

Command line (tests/session/with-session is the wrapper):

    with-session [--dpi N] [--screen WxH] [--no-wm | --wm NAME] [--bus] [--a11y]
                 [--wayland [--xwayland] | --compositor NAME] [--scale S]
                 [--layout physical|logical] [--no-decorations] [--docked] -- command args...

  Runs the command in the session and exits with its status; 77 when a
  needed tool is missing; 1 when the session does not come up. The command
  gets the caller's environment without its display, bus and session
  variables (QT_QPA_PLATFORM and the like stay, set by CTest on purpose).

Helpers: wait_for(what, probe, timeout, interval), gone(pid),
wm_ready(display_name, timeout), manager_ready(display_name, timeout, screen),
manager_running(dpy, screen), missing_tools(*tools).
"""

import argparse
import contextlib
import ctypes
import json
import os
import pwd
import random
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from types import SimpleNamespace

try:
    from Xlib import X, Xatom, XK, Xutil, display as xdisplay, error as xerror
    from Xlib.ext import xtest
    from Xlib.protocol import event as xevent
except ImportError:  # reported as a missing tool where it is needed
    X = xdisplay = None

DEFAULT_SCREEN = "2560x1600"  # room for the window up to 144 dpi

# The caller's desktop must not leak into what is measured: its display, bus
# and session are never handed on.
SESSION_ENV = ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
               "SESSION_MANAGER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "XDG_SESSION_TYPE")
# Nor, for the programs a Python test starts, its Qt settings. A command run
# through with-session keeps them: there the caller (CTest) sets them on purpose.
QT_ENV = ("QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_SCREEN_SCALE_FACTORS",
          "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_QPA_PLATFORMTHEME")

COMPOSITORS = ("weston", "sway", "mutter", "kwin", "cage", "phoc")
# Those built on wlroots: started alike, headless, and grim takes their screenshots.
WLROOTS = ("sway", "cage", "phoc")
# sway refuses to run as root, and a session bus admits only its own user:
# run as root, every compositor but weston runs, with everything else in its
# session, as this unprivileged user (scripts/install-deps test makes it).
SESSION_USER = "coordboard-test"
HELPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "desktop_bus.py")
# The helper speaks D-Bus through GObject introspection: Debian's python.
SYSTEM_PYTHON = "/usr/bin/python3"


class Timeout(AssertionError):
    pass


class Missing(Exception):
    """Tools the session needs are not installed, or (reason) something the
    test asks of the session cannot be had on this machine."""

    def __init__(self, tools, reason=None):
        super().__init__(" ".join(tools))
        self.tools = tools
        self.reason = reason or f"{' '.join(tools)} {'is' if len(tools) == 1 else 'are'} not installed"


class StartError(RuntimeError):
    pass


def wait_for(what, probe, timeout=10.0, interval=0.02):
    """Polls probe() until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def gone(pid):
    """True once pid has exited; a zombie (exited, not yet reaped) counts as gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return True


def missing_tools(*tools):
    """Commands (or absolute paths) among tools that are not there."""
    return [tool for tool in tools
            if not (os.access(tool, os.X_OK) if os.path.isabs(tool) else shutil.which(tool))]


def skip_if_missing(*tools):
    """Exit code 77 tells CTest the test was skipped, not passed."""
    missing = missing_tools(*tools)
    if X is None:
        missing.append("python3-xlib")
    if missing:
        print(f"SKIP: needed tools are not installed: {' '.join(missing)} "
              f"(scripts/install-deps test installs them)", file=sys.stderr)
        sys.exit(77)


def _raise_exit(signum, _frame):
    raise SystemExit(128 + signum)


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


def _whole(value):
    if abs(value - round(value)) > 1e-9:
        raise ValueError(f"{value:g} is not a whole number")
    return round(value)


def _check_scale(compositor, scale, layout, screen):
    if layout not in (None, "physical", "logical"):
        raise ValueError(f"layout {layout!r} is not physical or logical")
    if layout and compositor != "mutter":
        raise ValueError("a layout mode is mutter's alone")
    if not scale > 0:
        raise ValueError(f"scale {scale!r} is not positive")
    whole = abs(scale - round(scale)) < 1e-9
    if compositor in (None, "cage") and scale != 1:
        raise ValueError(f"{compositor or 'Xvfb'} has no output scale")
    if not whole and (compositor == "weston" or (compositor == "mutter" and layout != "logical")):
        raise ValueError(f"{compositor} {layout or ''} takes whole scales only".replace("  ", " "))
    if compositor == "kwin":
        for side in screen.split("x"):
            _whole(int(side) / scale)  # KWin is told its logical size


def read_outputs(text):
    """The outputs in wayland-info's text: for each wl_output its name, mode
    (device pixels), integer scale, and xdg_output logical size (None when
    the compositor offers no xdg_output); fractional: whether the compositor
    offers wp_fractional_scale_manager_v1, the true scale of a surface."""
    blocks = re.split(r"^interface: ", text, flags=re.M)
    fractional = any(block.startswith("'wp_fractional_scale_manager_v1'") for block in blocks)
    outputs, logical = {}, {}
    for block in blocks:
        global_name = re.search(r"name:\s*(\d+)\s*$", block.splitlines()[0]) if block else None
        if block.startswith("'wl_output'") and global_name:
            scale = re.search(r"scale: (\d+)", block)
            modes = re.findall(r"width: (\d+) px, height: (\d+) px, refresh: [^\n]*\n\s*flags: ([^\n]*)", block)
            current = [(int(w), int(h)) for w, h, flags in modes if "current" in flags]
            name = re.search(r"^\s*name: (.*)$", block.split("\n", 1)[1] if "\n" in block else "", re.M)
            outputs[int(global_name.group(1))] = SimpleNamespace(
                name=name.group(1).strip() if name else None, mode=current[0] if current else None,
                scale=int(scale.group(1)) if scale else None, logical=None, fractional=fractional)
        elif block.startswith("'zxdg_output_manager_v1'"):
            for output, width, height in re.findall(
                    r"output: (\d+)[\s\S]*?logical_width: (\d+), logical_height: (\d+)", block):
                logical[int(output)] = (int(width), int(height))
    for number, size in logical.items():
        if number in outputs:
            outputs[number].logical = size
    return list(outputs.values())


class Session:
    def __init__(self, dpi=96, screen=DEFAULT_SCREEN, wm=True, bus=False, a11y=False,
                 wayland=False, scale=1, xwayland=False, keep_qt_env=False, second_screen=None, wm_screen=0,
                 compositor=None, layout=None, decorations=True, docked=False):
        for size in (screen, second_screen or screen):
            if not re.fullmatch(r"[1-9]\d*x[1-9]\d*", size):
                raise ValueError(f"screen {size!r} is not WxH")
        self.compositor_name = compositor or ("weston" if wayland or xwayland else None)
        if self.compositor_name not in (None,) + COMPOSITORS:
            raise ValueError(f"compositor {compositor!r} is not one of {', '.join(COMPOSITORS)}")
        if xwayland and self.compositor_name != "weston":
            raise ValueError("XWayland comes with weston only")
        _check_scale(self.compositor_name, scale, layout, screen)
        self.dpi = dpi
        self.screen = screen
        if wm is True:
            wm = "openbox"
        if wm and wm not in MANAGERS:
            raise ValueError(f"no window manager {wm!r}; known: {', '.join(MANAGERS)}")
        self.wayland = self.compositor_name is not None
        self.wm = (wm or None) if not self.wayland else None
        self.a11y = a11y
        # mutter and KWin live on the session bus: their settings and screenshots go through it;
        # so do some X window managers.
        self.bus = (bus or a11y or self.compositor_name in ("mutter", "kwin")
                    or bool(self.wm and MANAGERS[self.wm].bus))
        self.scale = scale
        self.layout = layout or ("physical" if self.compositor_name == "mutter" else None)
        self.xwayland = xwayland
        if not decorations and self.compositor_name != "kwin":
            raise ValueError("only KWin runs without its decorations")
        self.decorations = decorations
        if docked and self.compositor_name != "phoc":
            raise ValueError("only phoc has a docked mode")
        self.docked = docked
        self.dropped_env = SESSION_ENV + (() if keep_qt_env else QT_ENV)
        self.second_screen = second_screen
        self.wm_screen = wm_screen
        self.settings = None    # the xsettingsd process and its configuration file
        self.env = None
        self.display_name = None
        self.wayland_display = None
        self.user = None        # the pwd entry everything runs as, when not ourselves
        self.server = None      # the Xvfb process
        self.manager = None     # the window manager process
        self.compositor = None  # the compositor's process
        self.tmp = None
        self._groups = []       # process groups we started, the last ended first
        self._programs = []
        self._locks = []        # X display numbers reserved for XWayland
        self._sockets = []

    def needed_tools(self):
        tools = {None: ["Xvfb"], "weston": ["weston"], "sway": ["sway", "grim"], "cage": ["cage", "grim"],
                 "phoc": ["phoc", "grim"], "kwin": ["kwin_wayland"],
                 "mutter": ["mutter", "pipewire", "wireplumber", "gst-launch-1.0"]}[self.compositor_name]
        if self.compositor_name not in (None, "weston"):
            tools += ["wayland-info"]
        if self.compositor_name in ("mutter", "kwin"):
            tools.append(SYSTEM_PYTHON)
        if self.xwayland:
            tools += ["Xwayland", "unshare"]
        if self.dpi and (self.xwayland or not self.wayland):
            tools.append("xrdb")
        if self.wm:
            tools.append(MANAGERS[self.wm].argv[0])
        if self.bus:
            tools.append("dbus-daemon")
        if self.a11y:
            tools += ["dbus-send", "/usr/libexec/at-spi-bus-launcher"]
        missing = missing_tools(*tools)
        if X is None and (self.wm or self.xwayland):
            missing.append("python3-xlib")
        if self.xwayland and "unshare" not in missing and not _can_unshare():
            missing.append("mount namespaces (unshare -m; a container without CAP_SYS_ADMIN has none)")
        if self._runs_as_other_user():
            try:
                pwd.getpwnam(SESSION_USER)
            except KeyError:
                missing.append(f"the user {SESSION_USER}")
        return missing

    def _runs_as_other_user(self):
        return os.geteuid() == 0 and self.compositor_name not in (None, "weston")

    # -- start-up ---------------------------------------------------------

    def __enter__(self):
        missing = self.needed_tools()
        if missing:
            raise Missing(missing)
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(sig, _raise_exit)
        # The bus starts the accessibility bus through a short-lived helper:
        # as the sub-reaper we, not init, inherit and reap what it leaves.
        ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
        self.tmp = tempfile.mkdtemp(prefix="coordboard-session-")
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        env = {k: v for k, v in os.environ.items() if k not in self.dropped_env}
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        env["XDG_RUNTIME_DIR"] = runtime
        # Neither the developer's openbox nor Qt settings may change what is measured.
        for name in ("config", "cache", "data"):
            os.mkdir(os.path.join(self.tmp, name), 0o700)
        env["XDG_CONFIG_HOME"] = os.path.join(self.tmp, "config")
        env["XDG_CACHE_HOME"] = os.path.join(self.tmp, "cache")
        env["XDG_DATA_HOME"] = os.path.join(self.tmp, "data")
        if self._runs_as_other_user():
            self.user = pwd.getpwnam(SESSION_USER)
            os.mkdir(os.path.join(self.tmp, "home"), 0o700)
            env["HOME"] = os.path.join(self.tmp, "home")
            env["USER"] = env["LOGNAME"] = SESSION_USER
            for folder in ("", "runtime", "config", "cache", "data", "home"):
                os.chown(os.path.join(self.tmp, folder), self.user.pw_uid, self.user.pw_gid)
        self.env = env

        if self.compositor_name in ("mutter", "kwin"):
            self._start_bus()
        if self.compositor_name == "weston":
            self._start_weston()
        elif self.compositor_name:
            getattr(self, "_start_" + self.compositor_name)()
            self._wait_for_output()
        else:
            self._start_xvfb()
        if self.dpi and self.display_name:
            self.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi: {self.dpi}\n", text=True, check=True,
                     stdout=subprocess.DEVNULL)
        # X window managers that want a session bus look for it at start.
        if self.bus and self.compositor_name not in ("mutter", "kwin"):
            self._start_bus()
        if self.wm:
            self.start_manager()

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        # -displayfd: the server picks a free number itself and writes it once
        # it accepts clients, so no running display is ever touched.
        screens = ["-screen", "0", self.screen + "x24"]
        if self.second_screen:
            screens += ["-screen", "1", self.second_screen + "x24"]
        self.server = self._spawn(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp", *screens],
                                  pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        try:
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    raise StartError("Xvfb did not start" + self._log_tail("Xvfb"))
                number += chunk
        finally:
            os.close(read_end)
        self.display_name = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display_name

    def _start_weston(self):
        name = f"coordboard-{os.getpid()}-{random.randrange(1 << 30)}"
        width, height = self.screen.split("x")
        argv = ["weston", "--backend=headless-backend.so", f"--socket={name}", f"--width={width}",
                f"--height={height}", f"--scale={self.scale}", "--use-pixman", "--idle-time=0", "--no-config",
                "--debug"]
        if self.xwayland:
            number = self._reserve_x_display()
            argv = self._steered(number) + argv + ["--xwayland"]
        self.compositor = self._spawn(argv, log="weston")
        path = os.path.join(self.env["XDG_RUNTIME_DIR"], name)
        try:
            wait_for("weston to accept clients", lambda: self._serving("weston", path, self.compositor), 15)
        except Timeout as error:
            raise StartError(str(error) + self._log_tail("weston")) from None
        self.wayland_display = name
        self.env["WAYLAND_DISPLAY"] = name
        if self.xwayland:
            self.display_name = f":{number}"
            self.env["DISPLAY"] = self.display_name
            # weston starts XWayland when the first X client knocks, and its
            # X window manager after that: a window mapped before the manager
            # runs is shown without a frame until it takes it over.
            wait_for("XWayland to accept clients", self._x_answers, 15, 0.05)
            try:
                manager_ready(self.display_name, 15)
            except Timeout as error:
                raise StartError(f"weston's X window manager did not become ready: {error}"
                                 + self._log_tail("weston")) from None

    def _x_answers(self):
        try:
            xdisplay.Display(self.display_name).close()
        except Exception:  # python-xlib raises several kinds while the server starts
            return False
        return True

    # -- compositors other than weston ----------------------------------

    def _compositor_env(self, **extra):
        # The compositor is no Qt program of the test (KWin is a Qt program
        # of its own), and takes no display from the caller.
        env = {k: v for k, v in self.env.items() if k not in QT_ENV + ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(extra)
        return env

    def _serving(self, name, path, process):
        """Whether process (the compositor) accepts clients on the socket at path."""
        if process.poll() is not None:
            raise StartError(f"{name} exited at start" + self._log_tail(name))
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
            try:
                probe.connect(path)
            except OSError:
                return False
        return True

    def _wait_for_socket(self, name, socket_name=None, process=None):
        """Waits for the compositor's socket: the one it was told, or (sway
        and cage choose their own) the first wayland-N in the runtime folder."""
        runtime = self.env["XDG_RUNTIME_DIR"]

        def found():
            names = [socket_name] if socket_name else sorted(
                entry for entry in os.listdir(runtime) if re.fullmatch(r"wayland-\d+", entry))
            for entry in names:
                if self._serving(name, os.path.join(runtime, entry), process or self.compositor):
                    return entry
            return None

        try:
            accepted = wait_for(f"{name} to accept clients", found, 30)
        except Timeout as error:
            raise StartError(str(error) + self._log_tail(name)) from None
        if name != "pipewire":
            self.wayland_display = accepted
            self.env["WAYLAND_DISPLAY"] = accepted

    def _gsettings(self, keyfile):
        """The compositor's GSettings, for GSETTINGS_BACKEND=keyfile: a key
        file of the session's, not the developer's dconf."""
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
        os.makedirs(folder)
        with open(os.path.join(folder, "keyfile"), "w") as out:
            out.write(keyfile)
        if self.user:
            for path in (os.path.dirname(folder), folder, os.path.join(folder, "keyfile")):
                os.chown(path, self.user.pw_uid, self.user.pw_gid)

    def _start_wlroots(self, name, argv, config=None, **env):
        """Starts a wlroots compositor on one headless output; {config} in
        argv names the file that holds config."""
        path = os.path.join(self.tmp, name + ".conf")
        if config is not None:
            with open(path, "w") as out:
                out.write(config)
        env = self._compositor_env(WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1",
                                   WLR_HEADLESS_OUTPUTS="1", **env)
        self.compositor = self._spawn([arg.replace("{config}", path) for arg in argv], log=name, env=env)
        self._wait_for_socket(name)

    def _start_sway(self):
        # Floating: every window at the size it asks for, not a tile.
        self._start_wlroots("sway", ["sway", "-c", "{config}"],
                            f"output HEADLESS-1 resolution {self.screen} scale {self.scale}\n"
                            "for_window [title=\".*\"] floating enable\n"
                            "xwayland disable\n")

    def _start_cage(self):
        # cage serves one application and ends with it: one that waits for ever.
        self._start_wlroots("cage", ["cage", "--", "sleep", "infinity"])

    def _start_phoc(self):
        # phosh's compositor keeps every main window maximized, as on a
        # phone; phosh turns that off in GSettings once docked.
        self._gsettings(f"[sm/puri/phoc]\nauto-maximize={str(not self.docked).lower()}\n")
        self._start_wlroots("phoc", ["phoc", "-C", "{config}"],
                            "[core]\nxwayland = false\n"
                            f"[output:HEADLESS-1]\nmode = {self.screen}\nscale = {self.scale:g}\n",
                            GSETTINGS_BACKEND="keyfile")

    def _start_kwin(self):
        # The installed binary carries a file capability (CAP_SYS_NICE or
        # the like) that an unprivileged container refuses to exec; a copy
        # has none.
        if not self.decorations:
            # With no decoration plugin KWin tells every window to draw its own frame.
            with open(os.path.join(self.env["XDG_CONFIG_HOME"], "kwinrc"), "w") as out:
                out.write("[org.kde.kdecoration2]\nNoPlugin=true\n")
        binary = os.path.join(self.tmp, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), binary)
        width, height = (_whole(int(side) / self.scale) for side in self.screen.split("x"))
        # KWin 6 keeps each output's scale in its own output configuration
        # and gives an output it has not seen there the scale its physical
        # size suggests: 1 for a virtual output, whatever --scale says. An
        # entry for the virtual output makes it take the scale asked for
        # (KWin 5 reads no such file and takes --scale).
        mode = dict(zip(("width", "height"), map(int, self.screen.split("x"))), refreshRate=60000)
        outputs = [{"name": "outputs", "data": [{"connectorName": "Virtual-0", "mode": mode, "scale": self.scale}]},
                   {"name": "setups", "data": [{"lidClosed": False, "outputs": [
                       {"enabled": True, "outputIndex": 0, "position": {"x": 0, "y": 0}, "priority": 0}]}]}]
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "kwinoutputconfig.json")
        with open(config, "w") as out:
            json.dump(outputs, out, indent=4)
        if self.user:
            os.chown(config, self.user.pw_uid, self.user.pw_gid)
        name = f"coordboard-{os.getpid()}-{random.randrange(1 << 30)}"
        self.compositor = self._spawn(
            [binary, "--virtual", "--width", str(width), "--height", str(height), "--scale", f"{self.scale:g}",
             "--socket", name, "--no-lockscreen"],
            log="kwin", env=self._compositor_env(KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1"))
        self._wait_for_socket("kwin", name)

    def _start_mutter(self):
        # Screenshots come from mutter's screen cast, which PipeWire carries:
        # mutter finds it at start or never.
        pipewire = self._spawn(["pipewire"], env=self._compositor_env())
        self._wait_for_socket("pipewire", "pipewire-0", pipewire)
        self._spawn(["wireplumber"], env=self._compositor_env())
        if self.layout == "logical":
            # The scaled layout is an experimental feature of mutter 43, in GSettings.
            self._gsettings("[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n")
        name = f"coordboard-{os.getpid()}-{random.randrange(1 << 30)}"
        self.compositor = self._spawn(
            ["mutter", "--headless", "--wayland", "--no-x11", "--wayland-display", name,
             "--virtual-monitor", self.screen],
            log="mutter", env=self._compositor_env(GSETTINGS_BACKEND="keyfile"))
        self._wait_for_socket("mutter", name)
        if self.scale != 1 or self.layout == "logical":
            helper = self.run([SYSTEM_PYTHON, HELPER, "mutter-scale", f"{self.scale:g}", self.layout],
                              capture_output=True, text=True, timeout=60)
            if helper.returncode != 0:
                raise StartError(f"mutter did not take scale {self.scale:g}: {helper.stderr.strip()}"
                                 + self._log_tail("mutter"))

    def _wait_for_output(self):
        """Waits until the output has the mode and scale asked for, as a
        client sees them: compositors apply their configuration after they
        first accept clients."""
        want = tuple(int(side) for side in self.screen.split("x"))

        def ready():
            found = self.outputs()
            if len(found) != 1:
                return None
            output = found[0]
            if self.compositor_name == "cage":
                return output  # cage has neither a size nor a scale to choose
            logical = output.logical or output.mode
            if self.layout == "physical":
                return output if output.mode == want and output.scale == self.scale else None
            return output if output.mode == want and abs(output.mode[0] / logical[0] - self.scale) < 1e-6 else None

        try:
            wait_for(f"{self.compositor_name}'s output at {self.screen}, scale {self.scale:g}", ready, 30, 0.05)
        except Timeout as error:
            raise StartError(f"{error}; it has {self.outputs()}" + self._log_tail(self.compositor_name)) from None

    # What KWin itself tells of its windows, in logical pixels (fractional at
    # a fractional scale): frame is the window's whole box, client the part
    # inside a frame KWin draws (the same box where the window draws its own).
    KWIN_WINDOWS = """
const box = (g) => [g.x, g.y, g.width, g.height].join(" ");
for (const w of (workspace.windowList ? workspace.windowList() : workspace.clientList())) {
    if (w.normalWindow)
        print("%(token)s|" + w.caption + "|" + box(w.frameGeometry) + "|" + box(w.clientGeometry));
}
print("%(token)s|end");
"""

    def kwin_windows(self):
        """KWin's normal windows: caption, frame and client (x, y, width,
        height in logical pixels), as KWin's scripting reads them."""
        token = f"coordboard-windows-{random.randrange(1 << 30)}"
        script = os.path.join(self.tmp, token + ".js")
        with open(script, "w") as out:
            out.write(self.KWIN_WINDOWS % {"token": token})
        os.chmod(script, 0o644)
        self.run([SYSTEM_PYTHON, HELPER, "kwin-script", script], check=True, capture_output=True, timeout=30)

        def printed():
            with open(os.path.join(self.tmp, "kwin.log"), errors="replace") as log:
                lines = [line.split(token + "|", 1)[1].rstrip("\n") for line in log if token + "|" in line]
            return lines[:-1] if lines and lines[-1] == "end" else None
        windows = []
        for line in wait_for("KWin's script to print its windows", printed, 10):
            caption, frame, client = line.split("|")
            windows.append(SimpleNamespace(caption=caption, frame=tuple(map(float, frame.split())),
                                           client=tuple(map(float, client.split()))))
        return windows

    def outputs(self):
        """The outputs as wayland-info reads them (see read_outputs)."""
        info = self.run(["wayland-info"], capture_output=True, text=True, timeout=30)
        return read_outputs(info.stdout) if info.returncode == 0 else []

    # weston takes the lowest free X display and has no option to choose one.
    # We reserve one with a lock file of our own (a live pid: no X server
    # takes it) and let weston see, in a mount namespace of its own, a /tmp
    # where every lower number looks taken and ours is free. The sockets are
    # shared: /tmp/.X11-unix is the real one, and the abstract ones are not
    # in the file system at all.
    def _reserve_x_display(self):
        for number in range(32, 1000):
            lock = f"/tmp/.X{number}-lock"
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            try:
                fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            os.write(fd, b"%10d\n" % os.getpid())
            os.close(fd)
            self._locks.append(lock)
            return number
        raise StartError("no free X display number for XWayland")

    def _steered(self, number):
        private = os.path.join(self.tmp, "xwayland-tmp")
        os.mkdir(private, 0o1777)
        os.mkdir(os.path.join(private, ".X11-unix"), 0o1777)
        for lower in range(number):
            with open(os.path.join(private, f".X{lower}-lock"), "w") as lock:
                lock.write("%10d\n" % os.getpid())
        os.makedirs("/tmp/.X11-unix", 0o1777, exist_ok=True)
        # The real /tmp/.X11-unix and this session's folder (the runtime
        # folder is in it) are bound into the private folder first, so that
        # they stay reachable once the private folder covers /tmp.
        script = ('mount --bind /tmp/.X11-unix "$1/.X11-unix" || exit 1; '
                  'case "$2" in /tmp/*) mkdir -p "$1${2#/tmp}" && mount --bind "$2" "$1${2#/tmp}" || exit 1;; esac; '
                  'mount --rbind "$1" /tmp && shift 2 && exec "$@"')
        self._sockets.append(f"/tmp/.X11-unix/X{number}")
        return _unshare_argv() + ["--propagation", "private", "sh", "-c", script, "sh", private, os.path.realpath(self.tmp)]

    def _log_tail(self, name):
        try:
            with open(os.path.join(self.tmp, name + ".log"), errors="replace") as log:
                lines = log.read().splitlines()[-15:]
        except OSError:
            return ""
        return "".join(f"\n  {name}: {line}" for line in lines)

    def display_of(self, screen):
        """The display name that makes X screen `screen` a program's default."""
        return f"{self.display_name}.{screen}"

    def start_manager(self):
        """Starts the window manager (again, after stop_manager) and waits
        until it is ready."""
        # openbox manages the default screen of its DISPLAY and no other.
        display = self.display_of(self.wm_screen) if self.wm_screen else self.display_name
        manager = MANAGERS[self.wm]
        # Its own home and settings: nothing of the developer's, and what it
        # writes there on first start goes with the session.
        home = os.path.join(self.tmp, "wm-home")
        files = os.path.join(self.tmp, "wm-files")
        for folder in (home, files, os.path.join(home, ".config")):
            os.makedirs(folder, 0o700, exist_ok=True)
        for name, text in manager.files.items():
            with open(os.path.join(files, name), "w") as file:
                file.write(text)
            os.chmod(os.path.join(files, name), 0o700)  # an autostart is run
        env = {k: v for k, v in self.env.items() if k not in QT_ENV}
        env.update(manager.env, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        argv = [arg.replace("{files}", files) for arg in manager.argv]
        self.manager = self._spawn(argv, log=self.wm, env=env)
        try:
            if self.wm == "openbox":
                wm_ready(display, 10)
            else:
                # Some take seconds to start (kwin_x11, mutter).
                manager_ready(display, 30, self.wm_screen)
        except Timeout as error:
            raise StartError(f"{self.wm} did not become ready: {error}" + self._log_tail(self.wm)) from None
        # The first synthetic key of a fresh server makes openbox take the
        # keyboard mapping anew, and a binding pressed meanwhile (Alt+F4) is
        # lost: spend that first key on nothing.
        with self.x() as dpy:
            shift = dpy.keysym_to_keycode(XK.string_to_keysym("Shift_L"))
            xtest.fake_input(dpy, X.KeyPress, shift)
            xtest.fake_input(dpy, X.KeyRelease, shift)
            dpy.sync()

    def stop_manager(self, sig=signal.SIGTERM):
        """Ends the window manager (sig: how) and waits until it has gone."""
        manager, self.manager = self.manager, None
        if manager is None:
            return
        with contextlib.suppress(ProcessLookupError):
            os.killpg(manager.pid, sig)
        manager.wait(10)

    def _start_bus(self):
        # With no bus of its own, libdbus in the program would start one for
        # the display that outlives the test.
        read_end, write_end = os.pipe()
        self._spawn(["dbus-daemon", "--session", "--nofork", "--nosyslog", f"--print-address={write_end}"],
                    pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as stream:
            ready, _, _ = select.select([stream], [], [], 10)
            address = stream.readline().strip() if ready else ""
        if not address:
            raise StartError("dbus-daemon did not report its address" + self._log_tail("dbus-daemon"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        if self.a11y:
            # Assistive technology switched on the way a desktop does it, not
            # forced on inside the program; this also starts the accessibility bus.
            self.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus", "/org/a11y/bus",
                      "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                      "variant:boolean:true"], check=True, stdout=subprocess.DEVNULL, timeout=15)

    def start_settings(self, settings):
        """Starts xsettingsd on X screen 0 with these settings; returns once
        they are on the screen."""
        path = os.path.join(self.tmp, "xsettingsd.conf")
        self._write_settings(path, settings)
        process = self._spawn(["xsettingsd", "-c", path])
        self.settings = (process, path)
        self._wait_for_settings(settings)

    def change_settings(self, settings):
        """Rewrites the daemon's configuration and makes it reread it (SIGHUP);
        returns once the new settings are on the screen."""
        process, path = self.settings
        self._write_settings(path, settings)
        process.send_signal(signal.SIGHUP)
        self._wait_for_settings(settings)

    @staticmethod
    def _write_settings(path, settings):
        with open(path, "w") as config:
            for name, value in settings.items():
                config.write(f"{name} {value if isinstance(value, int) else chr(34) + value + chr(34)}\n")

    def _wait_for_settings(self, settings):
        # What a program reads: the _XSETTINGS_SETTINGS property of the
        # owner of _XSETTINGS_S0, holding every name with its new value.
        def applied():
            with self.x() as dpy:
                owner = dpy.get_selection_owner(dpy.intern_atom("_XSETTINGS_S0"))
                if owner == X.NONE:
                    return False
                prop = owner.get_full_property(dpy.intern_atom("_XSETTINGS_SETTINGS"), X.AnyPropertyType)
                return prop is not None and read_settings(bytes(prop.value)) == settings

        wait_for("xsettingsd to publish its settings", applied, 10)

    def _spawn(self, argv, log=None, env=None, **kwargs):
        # Own process group, so that whatever it starts (the bus activates the
        # accessibility bus and registry) is ended with it.
        with open(os.path.join(self.tmp, (log or os.path.basename(argv[0])) + ".log"), "ab") as out:
            process = subprocess.Popen(argv, env=env or self.env, start_new_session=True, stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=subprocess.STDOUT, **self.as_user(), **kwargs)
        self._groups.append(process)
        return process

    # -- use --------------------------------------------------------------

    def x(self):
        """A python-xlib connection to the display, closed on leaving the with block."""
        return _Display(self.display_name)

    def start(self, argv, extra_env=None, **kwargs):
        """Starts a program in the session; it is ended with the session."""
        env = dict(self.env)
        env.update(extra_env or {})
        process = subprocess.Popen(argv, env=env, **self.as_user(), **kwargs)
        self._programs.append(process)
        return process

    def as_user(self):
        """Popen arguments that run a program as the session's user (see SESSION_USER)."""
        if not self.user:
            return {}
        return {"user": self.user.pw_uid, "group": self.user.pw_gid, "extra_groups": []}

    def adopt(self, process):
        """Ends process with the session, whatever happens."""
        self._programs.append(process)
        return process

    def run(self, argv, **kwargs):
        return subprocess.run(argv, env=self.env, **self.as_user(), **kwargs)

    def find_window(self, title, timeout=15.0):
        """The viewable client window titled title, once the manager has mapped it."""
        with self.x() as dpy:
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

    def frame_of(self, wid):
        """The window manager's frame around client window wid."""
        with self.x() as dpy:
            window = dpy.create_resource_object("window", wid)
            root = dpy.screen().root
            while True:
                parent = window.query_tree().parent
                if parent.id == root.id:
                    return window.id
                window = parent

    # -- shut-down --------------------------------------------------------

    def __exit__(self, *_):
        for process in reversed(self._programs):
            _end(process)
        for process in reversed(self._groups):
            _end_group(process)
        # A compositor that had to be killed leaves its X socket behind.
        for path in self._sockets + self._locks:
            with contextlib.suppress(OSError):
                os.unlink(path)
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)
        return False


def _unshare_argv():
    # Without root, a user namespace of our own grants the mounts.
    return ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-U", "-r", "-m"]


def _can_unshare():
    probe = subprocess.run(_unshare_argv() + ["--propagation", "private", "true"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return probe.returncode == 0


def _end(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def _reap():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def _end_group(leader):
    """Ends leader's whole process group, orphans included, and reaps it."""
    for sig, grace in ((signal.SIGTERM, 5.0), (signal.SIGKILL, 5.0)):
        try:
            os.killpg(leader.pid, sig)
        except ProcessLookupError:
            break

        def ended():
            leader.poll()
            _reap()
            try:
                os.killpg(leader.pid, 0)
            except ProcessLookupError:
                return True
            return False

        try:
            wait_for("a process group to end", ended, grace, 0.01)
            break
        except Timeout:
            continue
    leader.poll()


class _Display:
    def __init__(self, name):
        self.name = name

    def __enter__(self):
        self.dpy = xdisplay.Display(self.name)
        return self.dpy

    def __exit__(self, *_):
        self.dpy.close()
        return False


def read_settings(data):
    """The name: value pairs of an _XSETTINGS_SETTINGS property (integers and
    strings; colours are skipped)."""
    order = "<" if data[0] == 0 else ">"
    count = int.from_bytes(data[8:12], "little" if order == "<" else "big")
    settings, at = {}, 12
    for _ in range(count):
        kind = data[at]
        length = int.from_bytes(data[at + 2:at + 4], "little" if order == "<" else "big")
        name = data[at + 4:at + 4 + length].decode()
        at += 4 + (length + 3) // 4 * 4 + 4  # name padded to 4, then the serial
        if kind == 0:
            settings[name] = int.from_bytes(data[at:at + 4], "little" if order == "<" else "big", signed=True)
            at += 4
        elif kind == 1:
            size = int.from_bytes(data[at:at + 4], "little" if order == "<" else "big")
            settings[name] = data[at + 4:at + 4 + size].decode()
            at += 4 + (size + 3) // 4 * 4
        else:
            at += 8
    return settings


def screenshot(session, wid, path):
    """The window with its frame and title bar, as a person sees it, once
    two pictures in a row agree (the first paint may still be under way)."""
    frame = session.frame_of(wid)
    last = [None]

    def settled():
        session.run(["import", "-window", hex(frame), "-type", "TrueColor", path], check=True)
        pixels = session.run(["convert", path, "rgb:-"], check=True, capture_output=True).stdout
        done = pixels == last[0]
        last[0] = pixels
        return done

    wait_for("the window to finish painting", settled, timeout=10, interval=0.05)
    with session.x() as dpy:
        geometry = dpy.create_resource_object("window", frame).get_geometry()
    return geometry.width, geometry.height


def output_screenshot(session, path):
    """The whole output as the compositor composes it, in device pixels: a
    PPM when path ends in .ppm, else a PNG. weston's screenshooter (weston
    runs with --debug, which allows it), grim on wlroots (sway, cage, phoc), KWin's
    ScreenShot2 and mutter's screen cast over the session bus."""
    folder = tempfile.mkdtemp(dir=session.tmp)
    if session.user:
        os.chown(folder, session.user.pw_uid, session.user.pw_gid)
    ppm = path.endswith(".ppm")
    name = session.compositor_name
    if name == "weston":
        session.run(["weston-screenshooter"], cwd=folder, check=True, timeout=30,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        [shot] = os.listdir(folder)
        shot = os.path.join(folder, shot)
        if ppm:
            subprocess.run(["convert", shot, path], check=True)
            os.unlink(shot)
        else:
            shutil.move(shot, path)
    else:
        shot = os.path.join(folder, "shot.ppm" if ppm or name in ("mutter", "kwin") else "shot.png")
        if name in WLROOTS:
            argv = ["grim", "-t", "ppm" if shot.endswith(".ppm") else "png", shot]
        else:
            argv = [SYSTEM_PYTHON, HELPER, name + "-shot", shot]
        taken = session.run(argv, capture_output=True, text=True, timeout=60)
        if taken.returncode == 77 and name == "kwin":
            raise Missing([f"{name}'s screenshot"], reason=taken.stderr.strip())
        if taken.returncode != 0:
            raise StartError(f"{' '.join(argv[-2:])} failed ({taken.returncode}): {taken.stderr.strip()}"
                             + session._log_tail(name))
        if shot.endswith(".ppm") and not ppm:
            subprocess.run(["convert", shot, path], check=True)
            os.unlink(shot)
        else:
            shutil.move(shot, path)
    os.rmdir(folder)


# -- command line -----------------------------------------------------------

def _scale(text):
    try:
        value = float(text)
    except ValueError:
        value = 0
    if not value > 0:
        raise argparse.ArgumentTypeError(f"{text!r} is not a positive number")
    return int(value) if value == int(value) else value


def _positive(text):
    if not re.fullmatch(r"[1-9]\d*", text):
        raise argparse.ArgumentTypeError(f"{text!r} is not a positive whole number")
    return int(text)


def _size(text):
    if not re.fullmatch(r"[1-9]\d*x[1-9]\d*", text):
        raise argparse.ArgumentTypeError(f"{text!r} is not WxH")
    return text


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if "--" not in argv:
        argv = argv + ["--"]  # argparse then reports the missing command
    split = argv.index("--")
    parser = argparse.ArgumentParser(
        prog="with-session",
        usage="with-session [--dpi N] [--screen WxH] [--no-wm | --wm NAME] [--bus] [--a11y] "
              "[--wayland [--xwayland] | --compositor weston|sway|mutter|kwin|cage|phoc] [--scale S] "
              "[--layout physical|logical] [--no-decorations] [--docked] -- command args...")
    parser.add_argument("--dpi", type=_positive)
    parser.add_argument("--screen", type=_size, default=DEFAULT_SCREEN)
    managers = parser.add_mutually_exclusive_group()
    managers.add_argument("--no-wm", action="store_true")
    managers.add_argument("--wm", choices=sorted(MANAGERS), default="openbox")
    parser.add_argument("--bus", action="store_true")
    parser.add_argument("--a11y", action="store_true")
    parser.add_argument("--wayland", action="store_true")
    parser.add_argument("--compositor", choices=COMPOSITORS)
    parser.add_argument("--scale", type=_scale, default=1)
    parser.add_argument("--layout", choices=("physical", "logical"))
    parser.add_argument("--no-decorations", action="store_true")
    parser.add_argument("--docked", action="store_true")
    parser.add_argument("--xwayland", action="store_true")
    options = parser.parse_args(argv[:split])
    command = argv[split + 1:]
    if not command:
        parser.print_usage(sys.stderr)
        return 2
    if (options.scale != 1 or options.xwayland) and not (options.wayland or options.compositor):
        parser.error("--scale and --xwayland go with --wayland or --compositor")
    compositor = options.compositor or ("weston" if options.wayland else None)
    try:
        _check_scale(compositor, options.scale, options.layout, options.screen)
    except ValueError as error:
        parser.error(str(error))
    if options.no_decorations and compositor != "kwin":
        parser.error("--no-decorations goes with --compositor kwin")
    if options.docked and compositor != "phoc":
        parser.error("--docked goes with --compositor phoc")

    status = 1
    try:
        with Session(dpi=options.dpi, screen=options.screen, wm=not options.no_wm and options.wm, bus=options.bus,
                     a11y=options.a11y, wayland=options.wayland, scale=options.scale,
                     xwayland=options.xwayland, keep_qt_env=True, compositor=compositor,
                     layout=options.layout, decorations=not options.no_decorations,
                     docked=options.docked) as s:
            # Not a program of the session: a signal to us ends it in __exit__,
            # and it shares our stdin and process group like any command.
            process = subprocess.Popen(command, env=s.env, **s.as_user())
            s.adopt(process)
            status = process.wait()
            if status < 0:
                status = 128 - status
    except Missing as missing:
        print(f"with-session: skipped: {', '.join(missing.tools)} "
              f"{'is' if len(missing.tools) == 1 else 'are'} not installed "
              f"(scripts/install-deps test installs it)", file=sys.stderr)
        return 77
    except (StartError, Timeout, subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        print(f"with-session: {error}", file=sys.stderr)
        return 1
    except FileNotFoundError as error:
        print(f"with-session: {error}", file=sys.stderr)
        return 127
    return status


if __name__ == "__main__":
    sys.exit(main())
