"""A private X display with a window manager and a private session bus (the
accessibility bus starts on it when first asked for) for tests that start the
real program. Everything started here is ended on the way out, also on
SIGTERM."""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

try:
    from Xlib import X, Xatom, display as xdisplay, error as xerror
    from Xlib.protocol import event as xevent
except ImportError:  # reported by skip_if_missing
    X = None

SCREEN = "2560x1600x24"  # room for the window up to 144 dpi


class Timeout(AssertionError):
    pass


def wait_for(what, probe, timeout=10.0, interval=0.02):
    """Polls probe() until it returns something true; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def missing_tools(*tools):
    return [tool for tool in tools if shutil.which(tool) is None]


def _raise_exit(signum, _frame):
    raise SystemExit(128 + signum)


class Session:
    def __init__(self, dpi=96):
        self.dpi = dpi
        self._groups = []  # process groups we started, last one ended first
        self._programs = []
        self.env = None
        self.display_name = None

    # -- start-up ---------------------------------------------------------

    def __enter__(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(sig, _raise_exit)
        # The bus starts the accessibility bus and registry through a
        # short-lived helper: as the sub-reaper we, not init, inherit and reap them.
        ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
        self.tmp = tempfile.mkdtemp(prefix="coordboard-x-")
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                            "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER", "QT_QPA_PLATFORM")}
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        env["XDG_RUNTIME_DIR"] = runtime
        # Neither the developer's openbox nor Qt settings may change what is measured.
        env["XDG_CONFIG_HOME"] = os.path.join(self.tmp, "config")
        env["XDG_CACHE_HOME"] = os.path.join(self.tmp, "cache")
        self.env = env

        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                     "-screen", "0", SCREEN], pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                raise Timeout("Xvfb did not report a display number")
            number += chunk
        os.close(read_end)
        self.display_name = ":" + number.decode().strip()
        env["DISPLAY"] = self.display_name

        subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {self.dpi}\n", text=True, env=env, check=True)
        self._spawn(["openbox", "--sm-disable"])
        self._wait_for_window_manager()

        # Always a bus of our own: with none, libdbus in the program would
        # start one for the display that outlives the test.
        read_end, write_end = os.pipe()
        self._spawn(["dbus-daemon", "--session", "--nofork", f"--print-address={write_end}"],
                    pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as stream:
            ready, _, _ = select.select([stream], [], [], 10)
            address = stream.readline().strip() if ready else ""
        if not address:
            raise Timeout("dbus-daemon did not report its address")
        env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _spawn(self, argv, **kwargs):
        # Own process group, so that whatever it starts (the bus activates the
        # accessibility bus and registry) is ended with it.
        log = open(os.path.join(self.tmp, os.path.basename(argv[0]) + ".log"), "wb")
        process = subprocess.Popen(argv, env=self.env, start_new_session=True,
                                   stdout=log, stderr=subprocess.STDOUT, **kwargs)
        log.close()
        self._groups.append(process)
        return process

    def _wait_for_window_manager(self):
        # A window mapped while openbox is still starting can stay unmapped:
        # wait until it names itself and answers a frame-extents request.
        with self.x() as dpy:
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

            wait_for("the window manager to start", named)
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

            wait_for("the window manager to answer", answered)
            probe.destroy()
            dpy.sync()

    # -- use --------------------------------------------------------------

    def x(self):
        return _Display(self.display_name)

    def start(self, argv, extra_env=None, **kwargs):
        env = dict(self.env)
        env.update(extra_env or {})
        process = subprocess.Popen(argv, env=env, **kwargs)
        self._programs.append(process)
        return process

    def run(self, argv, **kwargs):
        return subprocess.run(argv, env=self.env, **kwargs)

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
            _end(process, group=False)
        for process in reversed(self._groups):
            _end_group(process)
        shutil.rmtree(self.tmp, ignore_errors=True)
        return False


def _end(process, group):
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

        def gone():
            leader.poll()
            _reap()
            try:
                os.killpg(leader.pid, 0)
            except ProcessLookupError:
                return True
            return False

        try:
            wait_for("a process group to end", gone, grace)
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


def skip_if_missing(*tools):
    """Exit code 77 tells CTest the test was skipped, not passed."""
    missing = missing_tools(*tools)
    if X is None:
        missing.append("python3-xlib")
    if missing:
        print(f"SKIP: needed tools are not installed: {' '.join(missing)} "
              f"(scripts/install-deps test installs them)", file=sys.stderr)
        sys.exit(77)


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
