"""Screenshots: a framed window on an X display, and a Wayland
compositor's whole output."""

import os
import shutil
import subprocess
import tempfile

from .compositor import HELPER
from .processes import Missing, StartError, wait_for
from .setups import SYSTEM_PYTHON, WLROOTS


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


def output_screenshot(session, path, output=None):
    """The whole output as the compositor composes it, in device pixels: a
    PPM when path ends in .ppm, else a PNG. weston's screenshooter (weston
    runs with --debug, which allows it), grim on wlroots (sway, cage, phoc), KWin's
    ScreenShot2 and mutter's screen cast over the session bus. output: the
    one output of that name alone (wlroots compositors, mutter), not their
    layout (mutter: its primary monitor)."""
    folder = tempfile.mkdtemp(dir=session.tmp)
    session.give(folder)
    ppm = path.endswith(".ppm")
    name = session.compositor_name
    if name == "weston":
        session.run(["weston-screenshooter"], cwd=folder, check=True, timeout=30,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        [shot] = os.listdir(folder)
        shot = os.path.join(folder, shot)
        if ppm:
            subprocess.run(["convert", shot, path], check=True)
            os.unlink(shot)
        else:
            shutil.move(shot, path)
    else:
        shot = os.path.join(folder, "shot.ppm" if ppm or name in ("mutter", "kwin") else "shot.png")
        if name in WLROOTS:
            argv = ["grim", "-t", "ppm" if shot.endswith(".ppm") else "png", *(["-o", output] if output else []), shot]
        else:
            argv = [SYSTEM_PYTHON, session.reachable(HELPER), name + "-shot", shot,
                    *([output] if output and name == "mutter" else [])]
        taken = session.run(argv, capture_output=True, text=True, timeout=60)
        if taken.returncode == 77 and name == "kwin":
            raise Missing([f"{name}'s screenshot"], reason=taken.stderr.strip())
        if taken.returncode != 0:
            raise StartError(f"{' '.join(argv[-2:])} failed ({taken.returncode}): {taken.stderr.strip()}"
                             + session.log_tail(name))
        if shot.endswith(".ppm") and not ppm:
            subprocess.run(["convert", shot, path], check=True)
            os.unlink(shot)
        else:
            shutil.move(shot, path)
    os.rmdir(folder)
