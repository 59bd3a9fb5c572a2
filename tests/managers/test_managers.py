#!/usr/bin/python3
"""The frame probes under one of Debian's X11 window managers: m10 and m11,
of --print and of the shown window (read over AT-SPI), against the outer
size the manager keeps when a window of the board's kind asks for a 1x1
client, as an X client of its own reads it back (reference.py); and m40
against the primary monitor xrandr names.

Usage: test_managers.py PROGRAM MANAGER [unittest arguments]"""

import re
import subprocess
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
import board
import report
from board import BOARD, starter

PROGRAM = MANAGER = None
DPI = 96
SCREEN = "1920x1200"


def without_suppressions(stderr):
    """stderr without the list of suppressions LeakSanitizer prints at exit
    in the sanitizer build: what it suppressed is no report."""
    return re.sub(r"-{53}\nSuppressions used:\n.*\Z", "", stderr, flags=re.S)


def number_at_end(text):
    match = re.fullmatch(r"(.*\D)(\d+)", text)
    if not match:
        raise AssertionError(f"no whole number at the end of {text!r}")
    return match[1], int(match[2])


def primary_monitor(session):
    """(width, height) of the monitor xrandr stars, else the first."""
    listed = session.run(["xrandr", "--listmonitors"], capture_output=True, text=True, check=True).stdout
    monitors = re.findall(r"^\s*\d+: \+(\*?)\S+ (\d+)/\d+x(\d+)/\d+", listed, re.M)
    starred = [m for m in monitors if m[0]] or monitors
    return int(starred[0][1]), int(starred[0][2])


def viewable(session, title):
    """The client window titled title once it is viewable, found in the
    whole tree (twm keeps no list of clients)."""
    with session.x() as dpy:
        name = dpy.intern_atom("_NET_WM_NAME")
        utf8 = dpy.intern_atom("UTF8_STRING")

        def search(window):
            try:
                prop = window.get_full_property(name, utf8)
                if prop and prop.value.decode() == title:
                    return window.id if window.get_attributes().map_state == starter.X.IsViewable else None
                for child in window.query_tree().children:
                    if found := search(child):
                        return found
            except starter.xerror.XError:
                pass
            return None

        try:
            return starter.wait_for(f"a viewable window titled {title!r}", lambda: search(dpy.screen().root), 30)
        except starter.Timeout as timeout:
            raise AssertionError(f"{timeout}; {described(dpy, dpy.screen().root, name, utf8, title)}") from None


def described(dpy, root, name, utf8, title):
    """What became of the window titled title, for a failure's message: its
    map state, parent and size hints (9wm and w9wm, once each, never showed
    the board, on Debian 12 and 13)."""
    found = []

    def walk(window, parent):
        try:
            prop = window.get_full_property(name, utf8)
            if prop and prop.value.decode() == title:
                hints = window.get_wm_normal_hints()
                found.append(f"window {window.id:#x}: map state {window.get_attributes().map_state}, parent "
                             f"{parent:#x}, WM_NORMAL_HINTS flags {hints.flags if hints else None:#x}")
            for child in window.query_tree().children:
                walk(child, window.id)
        except (starter.xerror.XError, TypeError):
            pass
    walk(root, 0)
    return "; ".join(found) or "no window has that title"


class ManagerTest(unittest.TestCase):
    def test_probes_hold_what_the_manager_keeps(self):
        board.skip_unless_tools()
        starter.skip_if_missing("xrandr", starter.MANAGERS[MANAGER].argv[0])
        import reference
        geometry = board.Geometry(DPI)
        factor = 1440 / DPI
        with starter.Session(starter.X11(wm=MANAGER, dpi=DPI, screen=SCREEN, a11y=True)) as session:
            board.enable_accessibility(session)
            reader = reference.Reader(session.display_name)
            try:
                kept = reader.kept_for_one_pixel(geometry.client_size)
            finally:
                reader.close()
            width, height = kept.outer
            print(f"{MANAGER}: keeps {width}x{height} px for a 1x1 request ({kept.as_dict()})", file=sys.stderr)
            monitor = primary_monitor(session)

            printed = session.run([PROGRAM, "--print"], capture_output=True, text=True, timeout=60)
            self.assertEqual((printed.returncode, without_suppressions(printed.stderr)), (0, ""))
            # Asking must leave the user's manager running (aewm++ once died
            # when it let go of the probe window).
            self.assertIsNone(session.manager.poll(), f"{MANAGER} ended while --print asked it")
            parsed = report.parse(printed.stdout)
            header, texts = parsed.header, parsed.texts
            named = re.search(r"; window manager (.*?); \S+ dpi;", header)
            self.assertEqual(named[1] if named else None, board.manager_name(session) or "unnamed",
                             f"the header: {header}")
            process = session.start([PROGRAM])
            viewable(session, BOARD.form)
            accessible = board.Accessible(process, geometry)
            shown = starter.wait_for("every label in its place over AT-SPI",
                                     lambda: (lambda labels: all(not t.startswith("<") for t in labels.values())
                                              and labels)(accessible.labels()))

            found = {}
            for source, labels in (("--print", texts), ("window", shown)):
                found[source] = (number_at_end(labels["m10"])[1], number_at_end(labels["m11"])[1])
            print(f"{MANAGER}: m10/m11 --print {found['--print']}, window {found['window']}; "
                  f"kept x {factor:g}: {(height * factor, width * factor)}", file=sys.stderr)
            for source, labels in (("--print", texts), ("window", shown)):
                with self.subTest(source=source):
                    self.assertEqual(number_at_end(labels["m10"]), (BOARD.probe_prefixes["m10"], height * factor),
                                     f"m10 of the {source}: {MANAGER} keeps an outer height of {height} px")
                    self.assertEqual(number_at_end(labels["m11"]), (BOARD.probe_prefixes["m11"], width * factor),
                                     f"m11 of the {source}: {MANAGER} keeps an outer width of {width} px")
                    self.assertEqual([int(n) for n in re.findall(r"\d+", labels["m40"])], [monitor[1], monitor[0]],
                                     f"m40 of the {source}: the primary monitor is {monitor[0]}x{monitor[1]}")
            self.assertIsNone(session.manager.poll(), f"{MANAGER} ended while the window was shown")


if __name__ == "__main__":
    PROGRAM, MANAGER = sys.argv[1:3]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
