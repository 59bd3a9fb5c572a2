"""Sessions on mutter, headless, with PipeWire for its screen cast."""

from .compositor import HELPER, gsettings, socket_name, wait_for_socket
from .outputs import wait_for_output
from .processes import StartError
from .setups import SYSTEM_PYTHON


def start(session):
    """A Mutter setup: the session bus (its settings and screen cast go
    through it), PipeWire, then mutter on its virtual monitors, side by side,
    at the scales and in the layout mode asked for, the primary one as
    asked."""
    setup = session.setup
    session.start_bus()
    # Screenshots come from mutter's screen cast, which PipeWire carries:
    # mutter finds it at start or never.
    pipewire = session.spawn(["pipewire"], env=session.compositor_env())
    wait_for_socket(session, "pipewire", "pipewire-0", pipewire)
    session.spawn(["wireplumber"], env=session.compositor_env())
    if setup.layout == "logical":
        # The scaled layout is an experimental feature of mutter 43, in GSettings.
        gsettings(session, "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n")
    name = socket_name()
    monitors = [argument for _, mode, _, _ in setup.outputs() for argument in ("--virtual-monitor", mode)]
    session.compositor = session.spawn(
        ["mutter", "--headless", "--wayland", "--no-x11", "--wayland-display", name, *monitors],
        log="mutter", env=session.compositor_env(GSETTINGS_BACKEND="keyfile"))
    wait_for_socket(session, "mutter", name)
    if setup.second or setup.scale != 1 or setup.layout == "logical":
        wanted = [f"{mode}@{scale:g}" for _, mode, scale, _ in setup.outputs()]
        helper = session.run([SYSTEM_PYTHON, session.reachable(HELPER), "mutter-monitors", setup.layout,
                              str(setup.primary), *wanted], capture_output=True, text=True, timeout=60)
        if helper.returncode != 0:
            raise StartError(f"mutter did not take {', '.join(wanted)}: {helper.stderr.strip()}"
                             + session.log_tail("mutter"))
    wait_for_output(session)
