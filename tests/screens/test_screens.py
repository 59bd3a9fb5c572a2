#!/usr/bin/python3
"""The program under X sessions that change around it: RandR monitors split,
flagged, resized and switched off, a second X screen with the window manager
on one screen or the other, and the DPI changed through XSETTINGS while it
runs. Every number the board shows is compared with what xrandr, xdpyinfo,
xwininfo and xrdb say, read by the test itself; the board's scale is the one
the session had when the program started.

The program runs in process (board-driver: the real runtime and window, with
its buttons clicked and its labels read over a pipe).

Usage: test_screens.py BOARD_DRIVER [case name ...]"""

import json
import os
import re
import subprocess
import sys
import time
from dataclasses import dataclass, field

import session

DRIVER = None
BUTTONS = ("Комманда1", "Комманда2", "Комманда4")


# -- what the tools say ---------------------------------------------------------

def tool(display, *argv):
    env = dict(os.environ, DISPLAY=display)
    return subprocess.run(argv, env=env, check=True, capture_output=True, text=True, timeout=20).stdout


def shell(display, command):
    subprocess.run(["sh", "-ec", command], env=dict(os.environ, DISPLAY=display), check=True,
                   capture_output=True, timeout=20)


def primary_monitor(display):
    """(x, y, width, height) of the monitor `xrandr --listmonitors` stars (the
    first one when none is starred); the whole screen from xdpyinfo when it
    lists no monitor."""
    monitors = []
    for line in tool(display, "xrandr", "--listmonitors").splitlines()[1:]:
        match = re.match(r"\s*\d+: ([+*]*)(\S+) (\d+)/\d+x(\d+)/\d+([+-]\d+)([+-]\d+)", line)
        if not match:
            raise AssertionError(f"xrandr --listmonitors: unexpected line {line!r}")
        flags, _, width, height, x, y = match.groups()
        monitors.append(("*" in flags, (int(x), int(y), int(width), int(height))))
    for starred, area in monitors:
        if starred:
            return area
    if monitors:
        return monitors[0][1]
    width, height = re.search(r"dimensions:\s+(\d+)x(\d+) pixels", tool(display, "xdpyinfo")).groups()
    return 0, 0, int(width), int(height)


def xwininfo(display, wid):
    out = tool(display, "xwininfo", "-id", str(wid))

    def field(name):
        return int(re.search(rf"{name}:\s+(-?\d+)", out).group(1))

    return field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")


def frame(display, wid):
    """(left, top, right, bottom) of whatever the window manager put around
    the window: its outermost ancestor below the root, compared with it."""
    top = wid
    while True:
        tree = tool(display, "xwininfo", "-tree", "-id", str(top))
        root = int(re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1), 16)
        parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1), 16)
        if parent == root:
            break
        top = parent
    x, y, width, height = xwininfo(display, wid)
    fx, fy, fwidth, fheight = xwininfo(display, top)
    return x - fx, y - fy, fx + fwidth - x - width, fy + fheight - y - height


def xft_dpi(display):
    match = re.search(r"^Xft\.dpi:\s*(\d+)", tool(display, "xrdb", "-query"), re.M)
    return int(match.group(1)) if match else None


def number(value):
    """A number as the board writes a whole one; the cases use DPIs whose
    twips per pixel are whole."""
    if value != int(value):
        raise AssertionError(f"{value} is not whole: pick a DPI with a whole number of twips per pixel")
    return str(int(value))


# -- the program ----------------------------------------------------------------

class Board:
    """The program in process, on one X display of the session."""

    def __init__(self, s, display, env=None):
        self.display = display
        self.process = s.start([DRIVER], extra_env={"DISPLAY": display, "QT_QPA_PLATFORM": "xcb", **(env or {})},
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.state = self._read()
        self.window = self.state["window"]

    def _read(self):
        line = self.process.stdout.readline()
        if not line:
            raise AssertionError(f"the program ended with status {self.process.wait(10)}")
        state = json.loads(line)
        if state["errors"]:
            raise AssertionError(f"the program reports: {state['errors']}")
        return state

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        self.state = self._read()
        return self.state

    def texts(self):
        return self.state["texts"]

    def quit(self):
        """The program's exit status."""
        self.process.stdin.write("quit\n")
        self.process.stdin.flush()
        return self.process.wait(10)


# -- live changes ---------------------------------------------------------------

SPLIT = ["xrandr --setmonitor '*RIGHT' 1920/508x1200/317+1920+0 screen",
         "xrandr --setmonitor LEFT 1920/508x1080/286+0+0 none"]
FLAG_TO_LEFT = ["xrandr --delmonitor LEFT", "xrandr --setmonitor '*LEFT' 1920/508x1080/286+0+0 none"]


def redefine_under_grab(name, width, height, x, y):
    """Deletes and sets monitor `name` again, flagged primary and holding the
    output it held, in one step: no client sees the monitor missing."""
    def change(display):
        from Xlib import display as xdisplay
        from Xlib.ext import randr
        from Xlib.protocol import rq

        # python-xlib 0.33 cannot pack its own nested monitor structure: the
        # same request with its fields laid out flat.
        class SetMonitor(rq.Request):
            _request = rq.Struct(
                rq.Card8("opcode"), rq.Opcode(43), rq.RequestLength(), rq.Window("window"),
                rq.Card32("name"), rq.Bool("primary"), rq.Bool("automatic"), rq.LengthOf("outputs", 2),
                rq.Int16("x"), rq.Int16("y"), rq.Card16("width"), rq.Card16("height"),
                rq.Card32("mm_width"), rq.Card32("mm_height"), rq.List("outputs", rq.Card32Obj))

        dpy = xdisplay.Display(display)
        try:
            root = dpy.screen().root
            atom = dpy.intern_atom(name)
            held = [m for m in randr.get_monitors(root).monitors if m.name == atom]
            outputs = list(held[0].crtcs) if held else []
            dpy.grab_server()
            randr.delete_monitor(root, atom)
            SetMonitor(display=dpy.display, opcode=dpy.display.get_extension_major(randr.extname), window=root,
                       name=atom, primary=True, automatic=False, x=x, y=y, width=width, height=height,
                       mm_width=width * 254 // 960, mm_height=height * 254 // 960, outputs=outputs)
            dpy.ungrab_server()
            dpy.sync()
        finally:
            dpy.close()
    return change


def commands(*lines):
    return lambda display: shell(display, "; ".join(lines))


def set_dpi(dpi):
    def change(s):
        s.change_settings({"Xft/DPI": dpi * 1024})
    change.settings = True
    return change


@dataclass
class Case:
    name: str
    screen: str = "2560x1600"
    setup: list = field(default_factory=list)      # shell lines before the program starts
    steps: list = field(default_factory=list)      # changes while it runs, each followed by every click
    wm: bool = True
    second_screen: str = None
    wm_screen: int = 0
    program_screen: int = 0
    settings_dpi: int = None                       # xsettingsd's Xft/DPI at start
    dpi: int = 96                                  # Xft.dpi in the resources
    font_dpi: int = None                           # QT_FONT_DPI, the user's word for Qt programs


CASES = [
    Case("split with --setmonitor", screen="3840x1200", setup=SPLIT),
    # Qt calls both monitors primary here.
    Case("flag on a monitor that holds no output", screen="3840x1200",
         setup=SPLIT + ["xrandr --output screen --primary"] + FLAG_TO_LEFT),
    # With nobody to place it, Qt puts the window at 0,0: on LEFT.
    Case("flag on a monitor that holds no output, no window manager", screen="3840x1200", wm=False,
         setup=["xrandr --setmonitor '*RIGHT' 1920/508x1200/317+1920+0 none",
                "xrandr --setmonitor LEFT 1920/508x1080/286+0+0 screen", "xrandr --output screen --primary"]),
    Case("only the flag moves while running", screen="3840x1200", setup=SPLIT,
         steps=[redefine_under_grab("LEFT", 1920, 1080, 0, 0), redefine_under_grab("RIGHT", 1920, 1200, 1920, 0),
                commands(*FLAG_TO_LEFT),
                # The output's own flag moves; the monitor flag stays on LEFT.
                commands("xrandr --output screen --primary")]),
    Case("sizes change while running", screen="3840x1200",
         steps=[commands("xrandr --newmode 1920x1200 0 1920 0 0 1920 1200 0 0 1200",
                         "xrandr --addmode screen 1920x1200", "xrandr --output screen --mode 1920x1200"),
                commands("xrandr --output screen --mode 3840x1200", *SPLIT),
                commands("xrandr --delmonitor RIGHT", "xrandr --setmonitor '*RIGHT' 1600/423x900/238+1920+0 screen")]),
    Case("primary monitor redefined in one step under a grab", screen="3840x1200", setup=SPLIT,
         steps=[redefine_under_grab("RIGHT", 1600, 900, 1920, 0), redefine_under_grab("RIGHT", 1280, 1024, 2000, 100)]),
    # xrandr switches the output off, then fails to shrink the screen to
    # nothing and exits 1: the case stands if no monitor is left.
    Case("no active monitor", screen="3840x1200",
         setup=['xrandr --output screen --off || [ "$(xrandr --listmonitors)" = "Monitors: 0" ]']),
    Case("second X screen, openbox on it", screen="1920x1080", second_screen="1600x1200", wm_screen=1,
         program_screen=1),
    # Qt reads the X resources from the second screen's root, where xrdb
    # does not put them.
    Case("second X screen, openbox on the first only", screen="1920x1080", second_screen="1600x1200",
         program_screen=1, dpi=120),
    # The daemon's value overrides the resources' from the start, as in
    # every desktop; the change to 120 must change nothing.
    Case("DPI changed through XSETTINGS", dpi=120, settings_dpi=96, steps=[set_dpi(120)]),
    Case("QT_FONT_DPI over the desktop's DPI", settings_dpi=96, font_dpi=144),
]


# -- the checks -----------------------------------------------------------------

class Failures(list):
    def expect(self, what, got, wanted):
        if got != wanted:
            self.append(f"{what}: shows {got!r}, true is {wanted!r}")


def check_screen(failures, board, when):
    x, y, width, height = primary_monitor(board.display)
    failures.expect(f"m40 {when}", board.texts()["m40"], f"высота {height} x ширина{width}")


def run_case(case):
    failures = Failures()
    with session.Session(session.X11(dpi=case.dpi, screen=case.screen, wm=case.wm,
                                     second_screen=case.second_screen, wm_screen=case.wm_screen)) as s:
        display = s.display_of(case.program_screen) if case.program_screen else s.display_name
        if case.settings_dpi:
            s.start_settings({"Xft/DPI": case.settings_dpi * 1024})
        if case.setup:
            shell(display, "; ".join(case.setup))
        # The DPI a Qt program starting now is given: the user's QT_FONT_DPI,
        # else the desktop's, from XSETTINGS where a daemon publishes one and
        # from the X resources otherwise.
        dpi = case.font_dpi or case.settings_dpi or xft_dpi(display) or 96
        perPixel = 1440 / dpi

        board = Board(s, display, {"QT_FONT_DPI": str(case.font_dpi)} if case.font_dpi else None)
        texts = board.texts()
        failures.expect("m30", texts["m30"], "twipsperpixelx= " + number(perPixel))
        failures.expect("m31", texts["m31"], "twipsperpixely= " + number(perPixel))
        left, top, right, bottom = frame(display, board.window)
        failures.expect("m10", texts["m10"], "Высота заголовка: " + number((top + bottom + 1) * perPixel))
        failures.expect("m11", texts["m11"], "ширина рамки?: " + number((left + right + 1) * perPixel))
        check_screen(failures, board, "at start")
        mx, my, mwidth, mheight = primary_monitor(display)
        wx, wy, wwidth, wheight = xwininfo(display, board.window)
        # Whole on it where it fits; a window too big for it starts on it.
        starts_on = mx <= wx < mx + mwidth and my <= wy < my + mheight
        ends_on = wx + wwidth <= mx + mwidth and wy + wheight <= my + mheight
        if not starts_on or (wwidth <= mwidth and wheight <= mheight and not ends_on):
            failures.append(f"the window opens at {wwidth}x{wheight}+{wx}+{wy}, "
                            f"not on the primary monitor {mwidth}x{mheight}+{mx}+{my}")

        first = board.ask("redraw")
        pictures = any(getattr(step, "settings", False) for step in case.steps)
        before = screenshot(s, display, board.window, "before") if pictures else None
        for index, step in enumerate(case.steps, 1):
            if getattr(step, "settings", False):
                step(s)
                # The change must have reached Qt, or nothing was tested.
                session.wait_for("Qt to take the new DPI", lambda: board.ask("state")["qtDpi"] != first["qtDpi"], 10)
            else:
                step(display)
            for button in BUTTONS:
                board.ask("click " + button)
            check_screen(failures, board, f"after change {index}")
            for name, text in board.texts().items():
                if name != "m40":
                    failures.expect(f"{name} after change {index}", text, first["texts"][name])
            if getattr(step, "settings", False):
                after = board.ask("redraw")
                failures.expect(f"how the labels lay out their texts after change {index}", after["layout"],
                                first["layout"])
                if screenshot(s, display, board.window, "after") != before:
                    failures.append(f"the window looks different after change {index}")
        failures.expect("exit status", board.quit(), 0)
    return failures


def screenshot(s, display, wid, name):
    path = os.path.join(s.tmp, name + ".rgb")
    subprocess.run(["import", "-display", display, "-window", str(wid), "-type", "TrueColor", "rgb:" + path],
                   check=True, timeout=20)
    with open(path, "rb") as picture:
        return picture.read()


def main(argv):
    global DRIVER
    if len(argv) < 2:
        sys.exit(__doc__)
    DRIVER = argv[1]
    session.skip_if_missing("Xvfb", "openbox", "xrandr", "xdpyinfo", "xwininfo", "xrdb", "xsettingsd", "import")
    wanted = argv[2:]
    failed = 0
    for case in CASES:
        if wanted and case.name not in wanted:
            continue
        started = time.monotonic()
        failures = run_case(case)
        print(f"{'ok  ' if not failures else 'FAIL'} {case.name} ({time.monotonic() - started:.1f} s)")
        for failure in failures:
            print(f"       {failure}")
        failed += bool(failures)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
