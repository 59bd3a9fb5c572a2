"""The session itself: its folder, its environment, the user it runs as,
and what it offers the tests once one of the starters (xserver.py,
weston.py, wlroots.py, kwin.py, mutter.py) has brought its display up."""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile

from . import bus, kwin, managers, mutter, outputs, weston, wlroots, xserver, xsettings
from .processes import SIGNALS, Missing, Processes, become_subreaper, missing_tools
from .setups import SESSION_USER, X11, Cage, KWin, Mutter, Phoc, Sway, Weston

# The caller's desktop must not leak into what is measured: its display, bus
# and session are never handed on.
SESSION_ENV = ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
               "SESSION_MANAGER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "XDG_SESSION_TYPE")
# Nor, for the programs a Python test starts, its Qt settings. A command run
# through with-session keeps them: there the caller (CTest) sets them on purpose.
QT_ENV = ("QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_SCREEN_SCALE_FACTORS",
          "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_QPA_PLATFORMTHEME")

# Which file starts which kind of session.
STARTERS = {X11: xserver.start, Weston: weston.start, Sway: wlroots.start, Cage: wlroots.start,
            Phoc: wlroots.start, KWin: kwin.start, Mutter: mutter.start}


class Session:
    """A private desktop session described by setup (setups.py; X11() when
    none is given), started on entering the with block and ended, with
    everything it started, on leaving it. keep_qt_env: hand the caller's
    QT_* settings on (the command line does)."""

    def __init__(self, setup=None, keep_qt_env=False):
        self.setup = setup or X11()
        self.dropped_env = SESSION_ENV + (() if keep_qt_env else QT_ENV)
        self.env = None
        self.tmp = None         # the session's folder: runtime, settings, logs
        self.display_name = None
        self.wayland_display = None
        self.user = None        # the pwd entry everything runs as, when not ourselves
        self.server = None      # the Xvfb process
        self.manager = None     # the window manager process
        self.compositor = None  # the compositor's process
        self.settings = None    # the xsettingsd process and its configuration file
        self.leftovers = []     # files a killed process leaves behind, removed at the end
        self._processes = Processes()
        self._reachable = {}  # path: where the session's user runs it
        self._enterable = {}  # folder: whether the session's user may work in it

    # -- what it is ---------------------------------------------------------

    @property
    def compositor_name(self):
        return self.setup.name

    @property
    def a11y(self):
        return self.setup.a11y

    @property
    def wm(self):
        return getattr(self.setup, "wm", None)

    @property
    def scale(self):
        return getattr(self.setup, "scale", 1)

    def runs_as_other_user(self):
        return os.geteuid() == 0 and self.setup.as_other_user

    def missing(self):
        """Missing (tools and the reason) when the session cannot run here, else None."""
        tools = missing_tools(*self.setup.tools())
        if xserver.X is None and self.setup.uses_x:
            tools.append("python3-xlib")
        reasons = [f"{' '.join(tools)} {'is' if len(tools) == 1 else 'are'} not installed "
                   f"(scripts/install-deps test installs {'it' if len(tools) == 1 else 'them'})"] if tools else []
        if (self.setup.name == "weston" and self.setup.xwayland and "unshare" not in tools
                and not weston.can_unshare()):
            tools.append("mount namespaces")
            reasons.append("XWayland's display needs mount namespaces (unshare -m), which this machine does not "
                           "give (a container without CAP_SYS_ADMIN has none)")
        if self.runs_as_other_user():
            try:
                pwd.getpwnam(SESSION_USER)
            except KeyError:
                tools.append(f"the user {SESSION_USER}")
                reasons.append(f"the user {SESSION_USER} does not exist (scripts/install-deps test makes it)")
        return Missing(tools, "; ".join(reasons)) if tools else None

    def needed_tools(self):
        missing = self.missing()
        return missing.tools if missing else []

    # -- start-up -----------------------------------------------------------

    def __enter__(self):
        missing = self.missing()
        if missing:
            raise missing
        SIGNALS.install()
        become_subreaper()
        self.tmp = tempfile.mkdtemp(prefix="coordboard-session-")
        try:
            self._prepare()
            STARTERS[type(self.setup)](self)
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def _prepare(self):
        env = {k: v for k, v in os.environ.items() if k not in self.dropped_env}
        # Neither the developer's settings nor Qt's may change what is measured.
        for name in ("runtime", "config", "cache", "data"):
            os.mkdir(os.path.join(self.tmp, name), 0o700)
        env["XDG_RUNTIME_DIR"] = os.path.join(self.tmp, "runtime")
        env["XDG_CONFIG_HOME"] = os.path.join(self.tmp, "config")
        env["XDG_CACHE_HOME"] = os.path.join(self.tmp, "cache")
        env["XDG_DATA_HOME"] = os.path.join(self.tmp, "data")
        # A session without a bus has none at all, as on a system without
        # dbus-x11: libdbus would otherwise autolaunch one for the display from
        # every program's accessibility, through a fork of the threaded
        # program (under AddressSanitizer the child once spun for good on
        # the allocator's lock) and a dbus-launch that outlives the session.
        # A bus the setup asks for replaces this (bus.start).
        env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
        if self.runs_as_other_user():
            self.user = pwd.getpwnam(SESSION_USER)
            os.mkdir(os.path.join(self.tmp, "home"), 0o700)
            env["HOME"] = os.path.join(self.tmp, "home")
            env["USER"] = env["LOGNAME"] = SESSION_USER
            for folder in ("", "runtime", "config", "cache", "data", "home"):
                self.give(os.path.join(self.tmp, folder))
        self.env = env

    def give(self, path):
        """Hands a file or folder of the session to its user (see SESSION_USER)."""
        if self.user:
            os.chown(path, self.user.pw_uid, self.user.pw_gid)

    def spawn(self, argv, log=None, env=None, **kwargs):
        """Starts a process of the session itself (server, manager,
        compositor, bus), its output going to a log in the session's folder."""
        log = os.path.join(self.tmp, (log or os.path.basename(argv[0])) + ".log")
        return self._processes.spawn(argv, log, env or self.env, **self.as_user(), **kwargs)

    def log_tail(self, name):
        try:
            with open(os.path.join(self.tmp, name + ".log"), errors="replace") as log:
                lines = log.read().splitlines()[-15:]
        except OSError:
            return ""
        return "".join(f"\n  {name}: {line}" for line in lines)

    # -- use ----------------------------------------------------------------

    def as_user(self):
        """Popen arguments that run a program as the session's user (see SESSION_USER)."""
        if not self.user:
            return {}
        return {"user": self.user.pw_uid, "group": self.user.pw_gid, "extra_groups": []}

    def _user_may(self, *test):
        return subprocess.run(["test", *test], cwd="/", **self.as_user()).returncode == 0

    def reachable(self, path):
        """path, or where the session's user can run it: a copy in the
        session's folder when it is out of the user's reach (a build tree
        under root's home, of mode 0700). The caller's files stay as they are."""
        if not self.user:
            return path
        path = os.path.abspath(path)
        if path not in self._reachable:
            if self._user_may("-r", path, "-a", "-x", path):
                self._reachable[path] = path
            else:
                folder = os.path.join(self.tmp, "programs", str(len(self._reachable)))
                os.makedirs(folder, 0o755)
                copy = shutil.copy2(path, folder)
                os.chmod(copy, 0o755)
                for owned in (os.path.dirname(folder), folder, copy):
                    self.give(owned)
                self._reachable[path] = copy
        return self._reachable[path]

    def _popen_args(self, argv, kwargs):
        if not self.user:
            return list(argv), kwargs
        if os.sep in argv[0]:
            argv = [self.reachable(argv[0]), *argv[1:]]
        if "cwd" not in kwargs:
            here = os.getcwd()
            if here not in self._enterable:
                self._enterable[here] = self._user_may("-x", here)
            if not self._enterable[here]:
                kwargs = dict(kwargs, cwd=self.env["HOME"])
        return list(argv), dict(kwargs, **self.as_user())

    def start(self, argv, extra_env=None, **kwargs):
        """Starts a program in the session; it is ended with the session."""
        env = dict(self.env)
        env.update(extra_env or {})
        argv, kwargs = self._popen_args(argv, kwargs)
        return self._processes.start(argv, env=env, **kwargs)

    def adopt(self, process):
        """Ends process with the session, whatever happens."""
        return self._processes.adopt(process)

    def run(self, argv, **kwargs):
        argv, kwargs = self._popen_args(argv, kwargs)
        return subprocess.run(argv, env=self.env, **kwargs)

    def popen(self, argv, **kwargs):
        """A program the caller owns (in the caller's process group), run in
        the session as start() runs one; adopt() it to have it ended with
        the session."""
        argv, kwargs = self._popen_args(argv, kwargs)
        return subprocess.Popen(argv, env=self.env, **kwargs)

    def x(self):
        """A python-xlib connection to the display, closed on leaving the with block."""
        return xserver.Display(self.display_name)

    def display_of(self, screen):
        """The display name that makes X screen `screen` a program's default."""
        return f"{self.display_name}.{screen}"

    def find_window(self, title, timeout=15.0):
        return xserver.find_window(self, title, timeout)

    def frame_of(self, wid):
        return xserver.frame_of(self, wid)

    def start_manager(self):
        managers.start(self)

    def stop_manager(self, sig=None):
        managers.stop(self, sig)

    def start_settings(self, settings):
        xsettings.start(self, settings)

    def change_settings(self, settings):
        xsettings.change(self, settings)

    def outputs(self):
        return outputs.outputs(self)

    def kwin_windows(self):
        return kwin.windows(self)

    def env_without_qt(self, **extra):
        """The session's environment without the caller's Qt settings, for
        the session's own programs (KWin and some managers are Qt programs
        of their own)."""
        env = {k: v for k, v in self.env.items() if k not in QT_ENV}
        env.update(extra)
        return env

    def compositor_env(self, **extra):
        """For a compositor: it takes no display from the caller either."""
        env = self.env_without_qt(**extra)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        return env

    def start_bus(self):
        bus.start(self)

    # -- shut-down ----------------------------------------------------------

    def __exit__(self, exc_type, *_):
        held = SIGNALS.hold()
        try:
            self._processes.end_all()
            for path in self.leftovers:
                try:
                    os.unlink(path)
                except OSError:
                    pass
            if self.tmp:
                shutil.rmtree(self.tmp, ignore_errors=True)
        finally:
            signum = SIGNALS.release(held)
        if signum and exc_type is None:
            raise SystemExit(128 + signum)
        return False
