"""The X settings daemon of desktops (xsettingsd) in a session, and the
settings as a program reads them (XSETTINGS)."""

import os
import signal

from .processes import wait_for
from .xserver import X


def start(session, settings):
    """Starts xsettingsd on X screen 0 with these settings; returns once
    they are on the screen."""
    path = os.path.join(session.tmp, "xsettingsd.conf")
    _write(path, settings)
    process = session.spawn(["xsettingsd", "-c", path])
    session.settings = (process, path)
    _wait(session, settings)


def change(session, settings):
    """Rewrites the daemon's configuration and makes it reread it (SIGHUP),
    as a desktop's settings panel does; returns once the new settings are
    on the screen."""
    process, path = session.settings
    _write(path, settings)
    process.send_signal(signal.SIGHUP)
    _wait(session, settings)


def _write(path, settings):
    with open(path, "w") as config:
        for name, value in settings.items():
            config.write(f"{name} {value if isinstance(value, int) else chr(34) + value + chr(34)}\n")


def _wait(session, settings):
    # What a program reads: the _XSETTINGS_SETTINGS property of the
    # owner of _XSETTINGS_S0, holding every name with its new value.
    def applied():
        with session.x() as dpy:
            owner = dpy.get_selection_owner(dpy.intern_atom("_XSETTINGS_S0"))
            if owner == X.NONE:
                return False
            prop = owner.get_full_property(dpy.intern_atom("_XSETTINGS_SETTINGS"), X.AnyPropertyType)
            return prop is not None and read_settings(bytes(prop.value)) == settings

    wait_for("xsettingsd to publish its settings", applied, 10)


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
