"""What the Wayland compositors' starters share: a socket name of the
session's own, waiting until a compositor accepts clients, and the
GSettings a GNOME-made compositor reads."""

import os
import random
import re
import socket

from .processes import StartError, Timeout, wait_for

# What the session asks of mutter and KWin over their session bus.
HELPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "desktop_bus.py")


def socket_name():
    """A Wayland socket name no other session takes."""
    return f"coordboard-{os.getpid()}-{random.randrange(1 << 30)}"


def serving(session, name, path, process):
    """Whether process (the compositor) accepts clients on the socket at path."""
    if process.poll() is not None:
        raise StartError(f"{name} exited at start" + session.log_tail(name))
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        try:
            probe.connect(path)
        except OSError:
            return False
    return True


def wait_for_socket(session, name, socket_name=None, process=None, timeout=30):
    """Waits for a socket in the runtime folder: the one the process was
    told, or (sway and cage choose their own) the first wayland-N; the
    compositor's becomes the session's WAYLAND_DISPLAY."""
    runtime = session.env["XDG_RUNTIME_DIR"]
    process = process or session.compositor

    def found():
        names = [socket_name] if socket_name else sorted(
            entry for entry in os.listdir(runtime) if re.fullmatch(r"wayland-\d+", entry))
        for entry in names:
            if serving(session, name, os.path.join(runtime, entry), process):
                return entry
        return None

    try:
        accepted = wait_for(f"{name} to accept clients", found, timeout)
    except Timeout as error:
        raise StartError(str(error) + session.log_tail(name)) from None
    if process is session.compositor:
        session.wayland_display = accepted
        session.env["WAYLAND_DISPLAY"] = accepted


def gsettings(session, keyfile):
    """The compositor's GSettings, for GSETTINGS_BACKEND=keyfile: a key file
    of the session's, not the developer's dconf."""
    folder = os.path.join(session.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
    os.makedirs(folder)
    with open(os.path.join(folder, "keyfile"), "w") as out:
        out.write(keyfile)
    for path in (os.path.dirname(folder), folder, os.path.join(folder, "keyfile")):
        session.give(path)
