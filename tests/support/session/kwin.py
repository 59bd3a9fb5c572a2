"""Sessions on KWin (kwin_wayland), headless, and what KWin itself tells
of its windows through its scripting."""

import json
import os
import random
import shutil
from types import SimpleNamespace

from .compositor import HELPER, socket_name, wait_for_socket
from .outputs import wait_for_output
from .processes import wait_for
from .setups import SYSTEM_PYTHON



def start(session):
    """A KWin setup: the session bus (its screenshots and scripts go through
    it), then KWin on one virtual output as asked."""
    setup = session.setup
    session.start_bus()
    if not setup.decorations:
        # With no decoration plugin KWin tells every window to draw its own frame.
        with open(os.path.join(session.env["XDG_CONFIG_HOME"], "kwinrc"), "w") as out:
            out.write("[org.kde.kdecoration2]\nNoPlugin=true\n")
    # The installed binary carries a file capability (CAP_SYS_NICE or the
    # like) that an unprivileged container refuses to exec; a copy has none.
    binary = os.path.join(session.tmp, "kwin_wayland")
    shutil.copy(shutil.which("kwin_wayland"), binary)
    width, height = setup.logical_size
    # KWin 6 keeps each output's scale in its own output configuration
    # and gives an output it has not seen there the scale its physical
    # size suggests: 1 for a virtual output, whatever --scale says. An
    # entry for the virtual output makes it take the scale asked for
    # (KWin 5 reads no such file and takes --scale).
    mode = dict(zip(("width", "height"), map(int, setup.screen.split("x"))), refreshRate=60000)
    outputs = [{"name": "outputs", "data": [{"connectorName": "Virtual-0", "mode": mode, "scale": setup.scale}]},
               {"name": "setups", "data": [{"lidClosed": False, "outputs": [
                   {"enabled": True, "outputIndex": 0, "position": {"x": 0, "y": 0}, "priority": 0}]}]}]
    config = os.path.join(session.env["XDG_CONFIG_HOME"], "kwinoutputconfig.json")
    with open(config, "w") as out:
        json.dump(outputs, out, indent=4)
    session.give(config)
    name = socket_name()
    session.compositor = session.spawn(
        [binary, "--virtual", "--width", str(width), "--height", str(height), "--scale", f"{setup.scale:g}",
         "--socket", name, "--no-lockscreen"],
        log="kwin", env=session.compositor_env(KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1"))
    wait_for_socket(session, "kwin", name)
    wait_for_output(session)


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


def windows(session):
    """KWin's normal windows: caption, frame and client (x, y, width,
    height in logical pixels), as KWin's scripting reads them."""
    token = f"coordboard-windows-{random.randrange(1 << 30)}"
    script = os.path.join(session.tmp, token + ".js")
    with open(script, "w") as out:
        out.write(KWIN_WINDOWS % {"token": token})
    os.chmod(script, 0o644)
    session.run([SYSTEM_PYTHON, session.reachable(HELPER), "kwin-script", script], check=True, capture_output=True,
                timeout=30)

    def printed():
        with open(os.path.join(session.tmp, "kwin.log"), errors="replace") as log:
            lines = [line.split(token + "|", 1)[1].rstrip("\n") for line in log if token + "|" in line]
        return lines[:-1] if lines and lines[-1] == "end" else None

    found = []
    for line in wait_for("KWin's script to print its windows", printed, 10):
        caption, frame, client = line.split("|")
        found.append(SimpleNamespace(caption=caption, frame=tuple(map(float, frame.split())),
                                       client=tuple(map(float, client.split()))))
    return found
