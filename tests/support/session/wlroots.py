"""Sessions on the compositors built on wlroots: sway, cage and phoc,
headless, each on one output (sway on two, if asked)."""

import json
import os
import pwd

from . import managers, xserver
from .compositor import gsettings, wait_for_socket
from .outputs import wait_for_output
from .processes import wait_for


def start(session):
    """A Sway, Cage or Phoc setup: the compositor, its output as asked, then
    the session bus."""
    setup = session.setup
    if setup.name == "sway":
        # Side by side, each at the logical width sway gives it (the mode
        # over the scale, cut to whole pixels); floating: every window at
        # the size it asks for, not a tile.
        config, x = "", 0
        for name, mode, scale, transform in setup.outputs():
            config += f"output {name} resolution {mode} scale {scale} transform {transform} position {x} 0\n"
            width, height = (int(side) for side in mode.split("x"))
            x += int((height if transform.endswith(("90", "270")) else width) / scale)
        _start(session, ["sway", "-c", "{config}"],
               config + "for_window [title=\".*\"] floating enable\n"
               + f"xwayland {'force' if setup.xwayland else 'disable'}\n",
               outputs=len(setup.outputs()))
        # sway tells its IPC socket only to its own children.
        runtime = session.env["XDG_RUNTIME_DIR"]

        def ipc():
            names = sorted(name for name in os.listdir(runtime)
                           if name.startswith("sway-ipc.") and name.endswith(".sock"))
            return os.path.join(runtime, names[0]) if names else None
        session.env["SWAYSOCK"] = wait_for("sway's IPC socket", ipc, 30)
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
    if setup.name == "sway" and setup.second:
        # Which output has the focus at first is sway's choice (1.10 gives
        # it to the last one made): it is always told.
        swaymsg(session, "focus", "output", f"HEADLESS-{setup.focus}")
    if setup.name == "sway" and setup.xwayland:
        _xwayland_display(session)
    if setup.wants_bus:
        session.start_bus()


def _xwayland_display(session):
    """sway starts XWayland on the lowest free display and tells only its
    own children which: one of them writes it down."""
    path = os.path.join(session.tmp, "runtime", "display")
    swaymsg(session, "exec", f'printf %s "$DISPLAY" > {path}')

    def written():
        try:
            with open(path) as file:
                name = file.read()
        except OSError:
            return None
        return name if name.startswith(":") else None
    session.display_name = wait_for("sway's XWayland display", written, 15)
    session.env["DISPLAY"] = session.display_name
    # It admits its own user alone; the tests' own X connections come from
    # the caller, root where the session runs as another user.
    admitted = ["xhost", f"+si:localuser:{pwd.getpwuid(os.geteuid()).pw_name}"]
    wait_for("XWayland to accept clients",
             lambda: session.run(admitted, capture_output=True).returncode == 0, 15, 0.05)
    wait_for("XWayland to accept the caller", lambda: xserver.answers(session.display_name), 15, 0.05)
    managers.manager_ready(session.display_name, 15)


def swaymsg(session, *arguments):
    """What sway answers, as JSON (swaymsg -r)."""
    answer = session.run(["swaymsg", "-r", *arguments], capture_output=True, text=True, check=True, timeout=30)
    return json.loads(answer.stdout)


def _start(session, argv, config=None, outputs=1, **env):
    """Starts the compositor on one headless output; {config} in argv names
    the file that holds config."""
    name = session.setup.name
    path = os.path.join(session.tmp, name + ".conf")
    if config is not None:
        with open(path, "w") as out:
            out.write(config)
    env = session.compositor_env(WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1",
                                 WLR_HEADLESS_OUTPUTS=str(outputs), **env)
    session.compositor = session.spawn([arg.replace("{config}", path) for arg in argv], log=name, env=env)
    wait_for_socket(session, name)
