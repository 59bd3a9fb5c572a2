"""Sessions on the compositors built on wlroots: sway, cage and phoc,
headless, each on one output."""

import os

from .compositor import gsettings, wait_for_socket
from .outputs import wait_for_output


def start(session):
    """A Sway, Cage or Phoc setup: the compositor, its output as asked, then
    the session bus."""
    setup = session.setup
    if setup.name == "sway":
        # Floating: every window at the size it asks for, not a tile.
        _start(session, ["sway", "-c", "{config}"],
               f"output HEADLESS-1 resolution {setup.screen} scale {setup.scale}\n"
               "for_window [title=\".*\"] floating enable\n"
               "xwayland disable\n")
    elif setup.name == "cage":
        # cage serves one application and ends with it: one that waits for ever.
        _start(session, ["cage", "--", "sleep", "infinity"])
    else:
        # phosh's compositor keeps every main window maximized, as on a
        # phone; phosh turns that off in GSettings once docked.
        gsettings(session, f"[sm/puri/phoc]\nauto-maximize={str(not setup.docked).lower()}\n")
        _start(session, ["phoc", "-C", "{config}"],
               "[core]\nxwayland = false\n"
               f"[output:HEADLESS-1]\nmode = {setup.screen}\nscale = {setup.scale:g}\n",
               GSETTINGS_BACKEND="keyfile")
    wait_for_output(session)
    if setup.wants_bus:
        session.start_bus()


def _start(session, argv, config=None, **env):
    """Starts the compositor on one headless output; {config} in argv names
    the file that holds config."""
    name = session.setup.name
    path = os.path.join(session.tmp, name + ".conf")
    if config is not None:
        with open(path, "w") as out:
            out.write(config)
    env = session.compositor_env(WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1",
                                 WLR_HEADLESS_OUTPUTS="1", **env)
    session.compositor = session.spawn([arg.replace("{config}", path) for arg in argv], log=name, env=env)
    wait_for_socket(session, name)
