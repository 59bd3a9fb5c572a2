"""Sessions on weston, headless, and XWayland under it."""

import os
import subprocess

from . import managers, xserver
from .compositor import serving, socket_name
from .processes import StartError, Timeout, wait_for


def start(session):
    """A Weston setup: weston (with XWayland and its X resources), then the
    session bus."""
    setup = session.setup
    name = socket_name()
    width, height = setup.screen.split("x")
    # --debug allows its screenshooter.
    argv = ["weston", "--backend=headless-backend.so", f"--socket={name}", f"--width={width}",
            f"--height={height}", f"--scale={setup.scale}", "--use-pixman", "--idle-time=0", "--no-config",
            "--debug"]
    if setup.xwayland:
        number = _reserve_x_display(session)
        argv = _steered(session, number) + argv + ["--xwayland"]
    session.compositor = session.spawn(argv, log="weston")
    path = os.path.join(session.env["XDG_RUNTIME_DIR"], name)
    try:
        wait_for("weston to accept clients", lambda: serving(session, "weston", path, session.compositor), 15)
    except Timeout as error:
        raise StartError(str(error) + session.log_tail("weston")) from None
    session.wayland_display = name
    session.env["WAYLAND_DISPLAY"] = name
    if setup.xwayland:
        session.display_name = f":{number}"
        session.env["DISPLAY"] = session.display_name
        # weston starts XWayland when the first X client knocks, and its
        # X window manager after that: a window mapped before the manager
        # runs is shown without a frame until it takes it over.
        wait_for("XWayland to accept clients", lambda: xserver.answers(session.display_name), 15, 0.05)
        try:
            managers.manager_ready(session.display_name, 15)
        except Timeout as error:
            raise StartError(f"weston's X window manager did not become ready: {error}"
                             + session.log_tail("weston")) from None
        xserver.merge_dpi(session, setup.dpi)
    if setup.wants_bus:
        session.start_bus()


# weston takes the lowest free X display and has no option to choose one.
# We reserve one with a lock file of our own (a live pid: no X server
# takes it) and let weston see, in a mount namespace of its own, a /tmp
# where every lower number looks taken and ours is free. The sockets are
# shared: /tmp/.X11-unix is the real one, and the abstract ones are not
# in the file system at all.
def _reserve_x_display(session):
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
        session.leftovers.append(lock)
        return number
    raise StartError("no free X display number for XWayland")


def _steered(session, number):
    private = os.path.join(session.tmp, "xwayland-tmp")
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
    # A compositor that had to be killed leaves its X socket behind.
    session.leftovers.append(f"/tmp/.X11-unix/X{number}")
    return _unshare_argv() + ["--propagation", "private", "sh", "-c", script, "sh", private,
                              os.path.realpath(session.tmp)]


def _unshare_argv():
    # Without root, a user namespace of our own grants the mounts.
    return ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-U", "-r", "-m"]


def can_unshare():
    """Whether this machine gives the mount namespace XWayland's display needs."""
    probe = subprocess.run(_unshare_argv() + ["--propagation", "private", "true"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return probe.returncode == 0
