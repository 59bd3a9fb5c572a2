"""A private desktop session for the tests and the benchmark: the only code
that starts an X server, a window manager, a session bus or a compositor.

    import session                            # tests/support on PYTHONPATH
    session.skip_if_missing("xdotool")        # exit 77 (a CTest skip) if absent
    with session.Session(session.X11(dpi=120, screen="1600x1200", bus=True)) as s:
        s.env                                 # environment for programs in it
        s.display_name                        # ":N" (Xvfb, or XWayland)
        s.start(argv, **popen) / s.run(argv, **run)   # programs in the session
        s.find_window(title) / s.frame_of(wid) / s.x()  # python-xlib helpers
        s.adopt(process)                      # ended with the session
        s.stop_manager(sig) / s.start_manager()         # the manager dies, a new one
        s.start_settings({"Xft/DPI": 98304}) / s.change_settings({...})  # xsettingsd
        s.server / s.manager / s.compositor   # the Popen of Xvfb, the manager, the compositor
        s.outputs()                           # the outputs as wayland-info reads them
        session.screenshot(s, wid, path)      # the framed window as a PNG
        session.output_screenshot(s, path)    # the compositor's whole output, PNG or .ppm

What a session is made of is a setup, one kind per display (setups.py):
X11, Weston, Sway, Cage, Phoc, KWin, Mutter; setup_for(name, **options)
builds one by the compositor's name (None: X11). Missing tools raise
Missing (with its reason; the command line turns it into exit status 77).
Everything started is ended on the way out, also on SIGTERM/SIGINT/SIGHUP,
which end the program with 128 + the signal number.

Which file does what:
    core.py         the Session: folder, environment, user, programs in it
    setups.py       the setups, each checking its own options
    processes.py    owned processes, reaping, signals, waiting
    xserver.py      Xvfb and its X resources; python-xlib helpers
    managers.py     the X window managers, and knowing one is ready
    xsettings.py    the X settings daemon (xsettingsd)
    weston.py       weston, and XWayland under it
    wlroots.py      sway, cage and phoc
    kwin.py         KWin
    mutter.py       mutter with PipeWire
    compositor.py   what the compositors' starters share
    desktop_bus.py  what mutter and KWin are asked over their session bus
    bus.py          the session bus and the accessibility bus
    outputs.py      the Wayland outputs as a client sees them
    screenshots.py  a framed X window, a compositor's output
    cli.py          the command line (tests/session/with-session)
"""

import sys

from .core import QT_ENV, SESSION_ENV, Session
from .managers import MANAGERS, Manager, manager_ready, manager_running, wm_ready
from .outputs import read_outputs
from .processes import Missing, StartError, Timeout, gone, missing_tools, wait_for
from .screenshots import output_screenshot, screenshot
from .setups import (COMPOSITORS, DEFAULT_SCREEN, SESSION_USER, SETUPS, WLROOTS, X11, Cage, KWin, Mutter, Phoc,
                     Setup, Sway, Weston, setup_for)
from .weston import can_unshare
from .xserver import X, XK, Xatom, Xutil, xdisplay, xerror
from .xsettings import read_settings


def skip_if_missing(*tools):
    """Exit code 77 tells CTest the test was skipped, not passed."""
    missing = missing_tools(*tools)
    if X is None:
        missing.append("python3-xlib")
    if missing:
        print(f"SKIP: needed tools are not installed: {' '.join(missing)} "
              f"(scripts/install-deps test installs them)", file=sys.stderr)
        sys.exit(77)


__all__ = ["QT_ENV", "SESSION_ENV", "Session", "MANAGERS", "Manager", "manager_ready", "manager_running", "wm_ready",
           "read_outputs", "Missing", "StartError", "Timeout", "gone", "missing_tools", "wait_for",
           "output_screenshot", "screenshot", "COMPOSITORS", "DEFAULT_SCREEN", "SESSION_USER", "SETUPS", "WLROOTS",
           "X11", "Cage", "KWin", "Mutter", "Phoc", "Setup", "Sway", "Weston", "setup_for", "can_unshare", "X",
           "XK", "Xatom", "Xutil", "xdisplay", "xerror", "read_settings", "skip_if_missing"]
