"""The command line, tests/session/with-session: one command in a private
session, its exit status returned.

    with-session [--dpi N] [--screen WxH] [--no-wm | --wm NAME] [--bus] [--a11y]
                 [--wayland [--xwayland] | --compositor NAME] [--scale S]
                 [--layout physical|logical] [--no-decorations] [--docked]
                 [--transform T] [--second-output WxH [--second-scale S] [--focus 1|2 | --primary 1|2]]
                 -- command args...

Exit status: the command's; 77 when something the session needs is missing
(the reason is printed); 1 when the session does not come up; 2 for options
that do not go together (setups.py decides which). The command gets the
caller's environment without its display, bus and session variables
(QT_QPA_PLATFORM and the like stay, set by CTest on purpose)."""

import argparse
import subprocess
import sys

from .core import Session
from .processes import Missing, StartError, Timeout
from .setups import COMPOSITORS, DEFAULT_SCREEN, ForeignOptions, setup_for

# The option that sets each field of a setup, for messages.
OPTIONS = {"dpi": "--dpi", "screen": "--screen", "wm": "--wm/--no-wm", "bus": "--bus", "a11y": "--a11y",
           "scale": "--scale", "layout": "--layout", "decorations": "--no-decorations", "docked": "--docked",
           "xwayland": "--xwayland", "second": "--second-output", "second_scale": "--second-scale",
           "focus": "--focus", "transform": "--transform", "primary": "--primary"}


def _number(text):
    """A number as the setups take it: whole ones as int. Whether it is one
    the session can have is for the setup to say."""
    value = float(text)
    return int(value) if value.is_integer() else value


def parser():
    parser = argparse.ArgumentParser(
        prog="with-session",
        usage="with-session [--dpi N] [--screen WxH] [--no-wm | --wm NAME] [--bus] [--a11y] "
              "[--wayland [--xwayland] | --compositor weston|sway|mutter|kwin|cage|phoc] [--scale S] "
              "[--layout physical|logical] [--no-decorations] [--docked] [--transform T] "
              "[--second-output WxH [--second-scale S] [--focus 1|2 | --primary 1|2]] -- command args...")
    # Values are only read here: the setup checks them, and the combination.
    parser.add_argument("--dpi", type=int)
    parser.add_argument("--screen", default=DEFAULT_SCREEN)
    managers = parser.add_mutually_exclusive_group()
    managers.add_argument("--no-wm", action="store_true")
    managers.add_argument("--wm", help="one of MANAGERS in managers.py; default: openbox")
    parser.add_argument("--bus", action="store_true")
    parser.add_argument("--a11y", action="store_true")
    parser.add_argument("--wayland", action="store_true")
    parser.add_argument("--compositor", help=", ".join(COMPOSITORS))
    parser.add_argument("--scale", type=_number, default=1)
    parser.add_argument("--layout", help="physical or logical")
    parser.add_argument("--no-decorations", action="store_true")
    parser.add_argument("--docked", action="store_true")
    parser.add_argument("--xwayland", action="store_true")
    parser.add_argument("--transform", help="the output's rotation: 90, 180, 270, flipped ... (sway)")
    parser.add_argument("--second-output", metavar="WxH",
                        help="a second output of this mode, right of the first (sway, mutter)")
    parser.add_argument("--second-scale", type=_number, default=1)
    parser.add_argument("--focus", type=int, help="the output (1 or 2) that has the focus (sway)")
    parser.add_argument("--primary", type=int, help="the monitor (1 or 2) that is primary (mutter)")
    return parser


def setup_of(options):
    """The setup the options describe: only the options given go to it, and
    it alone judges whether they go together."""
    given = {"screen": options.screen}
    if options.dpi is not None:
        given["dpi"] = options.dpi
    if options.no_wm:
        given["wm"] = None
    elif options.wm:
        given["wm"] = options.wm
    for name in ("bus", "a11y", "docked", "xwayland"):
        if getattr(options, name):
            given[name] = True
    if options.scale != 1:
        given["scale"] = options.scale
    if options.layout:
        given["layout"] = options.layout
    if options.no_decorations:
        given["decorations"] = False
    if options.transform:
        given["transform"] = options.transform
    if options.second_output:
        given["second"] = options.second_output
    if options.second_scale != 1:
        given["second_scale"] = options.second_scale
    if options.focus is not None:
        given["focus"] = options.focus
    if options.primary is not None:
        given["primary"] = options.primary
    return setup_for(options.compositor or ("weston" if options.wayland else None), **given)


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if "--" not in argv:
        argv = argv + ["--"]  # argparse then reports the missing command
    split = argv.index("--")
    options_parser = parser()
    options = options_parser.parse_args(argv[:split])
    command = argv[split + 1:]
    if not command:
        options_parser.print_usage(sys.stderr)
        return 2
    try:
        setup = setup_of(options)
    except ForeignOptions as error:
        options_parser.error(f"{', '.join(OPTIONS[name] for name in error.names)} "
                             f"{'does' if len(error.names) == 1 else 'do'} not go with {error.kind.label}")
    except ValueError as error:
        options_parser.error(str(error))

    status = 1
    try:
        with Session(setup, keep_qt_env=True) as s:
            # Not a program of the session: it shares our stdin and process
            # group like any command, and a signal to us ends it on the way out.
            process = s.adopt(s.popen(command))
            status = process.wait()
            if status < 0:
                status = 128 - status
    except Missing as missing:
        print(f"with-session: skipped: {missing.reason}", file=sys.stderr)
        return 77
    except (StartError, Timeout, subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        print(f"with-session: {error}", file=sys.stderr)
        return 1
    except FileNotFoundError as error:
        print(f"with-session: {error}", file=sys.stderr)
        return 127
    except PermissionError as error:
        print(f"with-session: {error}", file=sys.stderr)
        return 126
    return status
