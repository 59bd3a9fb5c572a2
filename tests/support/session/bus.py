"""The session bus, and assistive technology on it (the accessibility bus)."""

import os
import select
import subprocess

from .processes import StartError


def start(session):
    # With no bus of its own, libdbus in the program would start one for
    # the display that outlives the test.
    read_end, write_end = os.pipe()
    session.spawn(["dbus-daemon", "--session", "--nofork", "--nosyslog", f"--print-address={write_end}"],
                  pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as stream:
        ready, _, _ = select.select([stream], [], [], 10)
        address = stream.readline().strip() if ready else ""
    if not address:
        raise StartError("dbus-daemon did not report its address" + session.log_tail("dbus-daemon"))
    session.env["DBUS_SESSION_BUS_ADDRESS"] = address
    if session.setup.a11y:
        # Assistive technology switched on the way a desktop does it, not
        # forced on inside the program; this also starts the accessibility bus.
        session.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus", "/org/a11y/bus",
                     "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                     "variant:boolean:true"], check=True, stdout=subprocess.DEVNULL, timeout=15)
