"""What a session is made of, one description per kind of display: an X
server with a window manager, or one of the headless Wayland compositors.
Each checks its own options once, where it is built, and has only the
options that mean something to it: a combination that cannot run cannot be
described. Session(setup) starts it; setup_for() builds one by name, as the
command line does.

    X11(dpi=120, screen="1600x1200", wm="openbox", bus=True)
    Weston(scale=2, xwayland=True, dpi=120)
    Sway(scale=1.5, screen="2880x1800")  Cage()  Phoc(scale=1.5, docked=True)
    KWin(scale=1.5, decorations=False)   Mutter(scale=1.5, layout="logical")

Common to all: screen (WxH; Xvfb's screen, or the output: weston takes its
logical size, the others its mode in device pixels), bus (a private session
bus), a11y (assistive technology switched on as a desktop does it, over the
accessibility bus; it brings the bus)."""

import dataclasses
import math
import re

from .managers import MANAGERS

DEFAULT_SCREEN = "2560x1600"  # room for the window up to 144 dpi

# sway refuses to run as root, and a session bus admits only its own user:
# run as root, every compositor but weston runs, with everything else in its
# session, as this unprivileged user (scripts/install-deps test makes it).
SESSION_USER = "coordboard-test"

# The helper speaks D-Bus through GObject introspection: Debian's python.
SYSTEM_PYTHON = "/usr/bin/python3"


def _check_size(size, what="screen"):
    if not isinstance(size, str) or not re.fullmatch(r"[1-9]\d*x[1-9]\d*", size):
        raise ValueError(f"{what} {size!r} is not WxH")


def _is_whole(value):
    return abs(value - round(value)) < 1e-9


@dataclasses.dataclass(frozen=True)
class Setup:
    screen: str = DEFAULT_SCREEN
    bus: bool = False
    a11y: bool = False

    name = None         # the compositor's name; None for X11
    label = None        # what it is called in messages
    uses_x = False      # an X display comes with it (python-xlib is needed)
    as_other_user = False  # run as root, it runs as SESSION_USER

    def __post_init__(self):
        _check_size(self.screen)

    @property
    def wants_bus(self):
        return self.bus or self.a11y

    def tools(self):
        """The commands the session runs."""
        tools = []
        if self.wants_bus:
            tools.append("dbus-daemon")
        if self.a11y:
            tools += ["dbus-send", "/usr/libexec/at-spi-bus-launcher"]
        return tools

    def describe(self):
        return self.label


@dataclasses.dataclass(frozen=True)
class X11(Setup):
    """Xvfb with a window manager (a name of MANAGERS; None for none) that
    is ready before the session is handed out. dpi: Xft.dpi in the X
    resources, as a desktop sets it. second_screen: a second X screen WxH
    (Xvfb -screen 1); wm_screen: the X screen the manager manages."""

    dpi: int = None
    wm: str = "openbox"
    second_screen: str = None
    wm_screen: int = 0

    label = "an X server (Xvfb)"

    @property
    def uses_x(self):
        return bool(self.wm)  # the manager is waited for through python-xlib

    def __post_init__(self):
        super().__post_init__()
        # True and False as the manager's presence read naturally.
        if self.wm is True:
            object.__setattr__(self, "wm", "openbox")
        elif not self.wm:
            object.__setattr__(self, "wm", None)
        if self.wm and self.wm not in MANAGERS:
            raise ValueError(f"no window manager {self.wm!r}; known: {', '.join(MANAGERS)}")
        if self.second_screen is not None:
            _check_size(self.second_screen, "second_screen")
        if self.wm_screen not in ((0, 1) if self.second_screen else (0,)):
            raise ValueError(f"no X screen {self.wm_screen} for the manager")
        if self.dpi is not None and not (isinstance(self.dpi, int) and self.dpi > 0):
            raise ValueError(f"dpi {self.dpi!r} is not a positive whole number")

    @property
    def wants_bus(self):
        # Some X window managers look for a session bus when they start.
        return super().wants_bus or bool(self.wm and MANAGERS[self.wm].bus)

    def tools(self):
        tools = ["Xvfb"] + (["xrdb"] if self.dpi else [])
        if self.wm:
            tools.append(MANAGERS[self.wm].argv[0])
        return tools + super().tools()



@dataclasses.dataclass(frozen=True)
class _Scaled(Setup):
    scale: float = 1

    whole_scales_only = False

    def __post_init__(self):
        super().__post_init__()
        if not (isinstance(self.scale, (int, float)) and math.isfinite(self.scale) and self.scale > 0):
            raise ValueError(f"scale {self.scale!r} is not positive")
        if self.whole_scales_only and not _is_whole(self.scale):
            raise ValueError(f"{self.describe()} takes whole scales only")

    def tools(self):
        return super().tools() + ["wayland-info"]


@dataclasses.dataclass(frozen=True)
class Weston(_Scaled):
    """Headless weston; xwayland: it also serves X clients, on a display
    whose X resources get dpi."""

    xwayland: bool = False
    dpi: int = None

    name = label = "weston"
    whole_scales_only = True

    def __post_init__(self):
        super().__post_init__()
        if self.dpi is not None and not self.xwayland:
            raise ValueError("a DPI in the X resources needs XWayland (xwayland)")
        if self.dpi is not None and not (isinstance(self.dpi, int) and self.dpi > 0):
            raise ValueError(f"dpi {self.dpi!r} is not a positive whole number")

    @property
    def uses_x(self):
        return self.xwayland

    def tools(self):
        # Its screenshooter; wayland-info is not needed.
        tools = ["weston"] + Setup.tools(self)
        if self.xwayland:
            tools += ["Xwayland", "unshare"] + (["xrdb"] if self.dpi else [])
        return tools


TRANSFORMS = ("normal", "90", "180", "270", "flipped", "flipped-90", "flipped-180", "flipped-270")


@dataclasses.dataclass(frozen=True)
class _TwoOutputs(_Scaled):
    """screen and scale are the first output's. second: a second output of
    that mode (WxH) at second_scale, right of the first, as a laptop's panel
    beside an external monitor."""

    second: str = None
    second_scale: float = 1

    output_names = (None, None)  # as the compositor names them, where it lets them be chosen

    def __post_init__(self):
        super().__post_init__()
        if self.second is not None:
            _check_size(self.second, "second output")
        if not (isinstance(self.second_scale, (int, float)) and math.isfinite(self.second_scale)
                and self.second_scale > 0):
            raise ValueError(f"second output's scale {self.second_scale!r} is not positive")
        if self.second is None and self.second_scale != 1:
            raise ValueError("a second output's scale needs a second output")
        if self.whole_scales_only and not _is_whole(self.second_scale):
            raise ValueError(f"{self.describe()} takes whole scales only")

    def outputs(self):
        """Each output as (name, mode, scale, transform), first to last."""
        found = [(self.output_names[0], self.screen, self.scale, getattr(self, "transform", "normal"))]
        if self.second:
            found.append((self.output_names[1], self.second, self.second_scale, "normal"))
        return found


@dataclasses.dataclass(frozen=True)
class Sway(_TwoOutputs):
    """transform: the first output's rotation; focus: the output (1 or 2)
    that has the focus, where sway opens a new window; xwayland: sway also
    serves X clients (its own X window manager, sway drawing their frames),
    on the display DISPLAY names."""

    transform: str = "normal"
    focus: int = 1
    xwayland: bool = False

    name = label = "sway"
    as_other_user = True
    output_names = ("HEADLESS-1", "HEADLESS-2")

    def __post_init__(self):
        super().__post_init__()
        if self.transform not in TRANSFORMS:
            raise ValueError(f"transform {self.transform!r} is not one of {', '.join(TRANSFORMS)}")
        if self.focus not in ((1, 2) if self.second else (1,)):
            raise ValueError(f"focus {self.focus!r}: there is no such output")

    @property
    def uses_x(self):
        return self.xwayland

    def tools(self):
        return ["sway", "swaymsg", "grim"] + (["Xwayland", "xhost"] if self.xwayland else []) + super().tools()


@dataclasses.dataclass(frozen=True)
class Cage(Setup):
    """cage has no output scale: it gives every window the output's size."""

    name = label = "cage"
    as_other_user = True

    def tools(self):
        return ["cage", "grim", "wayland-info"] + super().tools()


@dataclasses.dataclass(frozen=True)
class Phoc(_Scaled):
    """docked: as phosh runs it with a keyboard, mouse or screen attached,
    windows keep their own size instead of being maximized."""

    docked: bool = False

    name = label = "phoc"
    as_other_user = True

    def tools(self):
        return ["phoc", "grim"] + super().tools()


@dataclasses.dataclass(frozen=True)
class KWin(_Scaled):
    """decorations=False: no decoration plugin, every window draws its own
    frame. KWin is told its logical size: the mode over the scale must be
    whole."""

    decorations: bool = True

    name = label = "kwin"
    as_other_user = True

    def __post_init__(self):
        super().__post_init__()
        for side in self.screen.split("x"):
            if not _is_whole(int(side) / self.scale):
                raise ValueError(f"KWin is told its logical size, and {side} / {self.scale:g} is not a whole number")

    @property
    def logical_size(self):
        return tuple(round(int(side) / self.scale) for side in self.screen.split("x"))

    @property
    def wants_bus(self):
        return True  # its screenshots and scripts go through it

    def tools(self):
        return ["kwin_wayland", SYSTEM_PYTHON] + super().tools()


@dataclasses.dataclass(frozen=True)
class Mutter(_TwoOutputs):
    """layout: physical (mutter's default: the logical size is the mode,
    whole scales only) or logical (the scaled layout, behind its
    experimental feature scale-monitor-framebuffer); primary: the monitor
    (1 or 2) GNOME calls primary, where mutter opens a new window."""

    layout: str = "physical"
    primary: int = 1

    name = label = "mutter"
    as_other_user = True

    def __post_init__(self):
        if self.layout not in ("physical", "logical"):
            raise ValueError(f"layout {self.layout!r} is not physical or logical")
        super().__post_init__()
        if self.primary not in ((1, 2) if self.second else (1,)):
            raise ValueError(f"primary {self.primary!r}: there is no such monitor")

    @property
    def whole_scales_only(self):
        return self.layout == "physical"

    def describe(self):
        return f"mutter {self.layout}"

    @property
    def wants_bus(self):
        return True  # its settings and screen cast go through it

    def tools(self):
        return ["mutter", "pipewire", "wireplumber", "gst-launch-1.0", SYSTEM_PYTHON] + super().tools()


SETUPS = {None: X11, "weston": Weston, "sway": Sway, "mutter": Mutter, "kwin": KWin, "cage": Cage, "phoc": Phoc}
COMPOSITORS = tuple(name for name in SETUPS if name)
# Those built on wlroots: started alike, headless, and grim takes their screenshots.
WLROOTS = ("sway", "cage", "phoc")


class ForeignOptions(ValueError):
    """Options a kind of session does not have."""

    def __init__(self, kind, names):
        super().__init__(f"{kind.label} takes no {', '.join(names)}")
        self.kind, self.names = kind, names


def setup_for(compositor=None, **options):
    """The setup of that compositor (None: X11) with these options; an
    option it does not have is refused by name."""
    if compositor not in SETUPS:
        raise ValueError(f"compositor {compositor!r} is not one of {', '.join(COMPOSITORS)}")
    kind = SETUPS[compositor]
    fields = {field.name for field in dataclasses.fields(kind)}
    foreign = [name for name in options if name not in fields]
    if foreign:
        raise ForeignOptions(kind, foreign)
    return kind(**options)
