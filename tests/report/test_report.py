#!/usr/bin/python3
"""The report as text, from outside: --print on a private X server with
openbox (nothing left mapped, the same texts as the shown window, the frame's
numbers as xprop reads them) and on a headless weston (the output scale),
Ctrl+C and the context menu read back with xclip, and the options that
answer without any display.

Usage: test_report.py PROGRAM VERSION MANPAGE TestCase [unittest arguments]"""

import os
import re
import subprocess
import sys
import unittest
from pathlib import Path

import board
import report
from board import starter

PROGRAM = VERSION = MANPAGE = None
TITLE = "Форма1"
DPI = 96


def text_of(number):
    """A whole number of twips as the labels write it."""
    return str(int(number)) if float(number).is_integer() else repr(number)


def parse(text):
    """The header line and the (name, text) pairs of a report."""
    parsed = report.parse(text)
    return parsed.header, parsed.labels


class MapWatch:
    """Every window mapped on the root (a manager's frame, a menu) from now on."""

    def __init__(self, session):
        from Xlib import X
        self.X = X
        self.dpy = starter.xdisplay.Display(session.display_name)
        self.dpy.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.dpy.sync()

    def mapped(self):
        self.dpy.sync()
        windows = []
        while self.dpy.pending_events():
            event = self.dpy.next_event()
            if event.type == self.X.MapNotify:
                windows.append(event.window)
        return windows

    def viewable(self, window):
        try:
            return window.get_attributes().map_state == self.X.IsViewable
        except starter.xerror.XError:
            return False  # destroyed

    def close(self):
        self.dpy.close()


class ReportTest(unittest.TestCase):
    """One session: --print first, then the shown window, its labels over
    AT-SPI, and the clipboard after Ctrl+C and after the context menu."""

    def test_print_shown_window_and_clipboard(self):
        board.skip_unless_tools()
        starter.skip_if_missing("xclip", "xprop", "xdpyinfo")
        geometry = board.Geometry(DPI)
        with starter.Session(starter.X11(dpi=DPI, a11y=True)) as session:
            board.enable_accessibility(session)
            watch = MapWatch(session)
            try:
                printed = session.run([PROGRAM, "--print"], capture_output=True, timeout=30)
                self.assertEqual((printed.returncode, printed.stderr.decode()), (0, ""))
                # The manager is asked about a small window of the board's
                # kind, mapped for that and gone again: nothing else shows.
                during = watch.mapped()
                self.assertLessEqual(len(during), 1, "--print mapped more than the manager's probe")
                self.assertEqual([w for w in during if watch.viewable(w)], [], "--print left a window mapped")
                header, lines = parse(printed.stdout.decode())
                self.check_header(session, header)
                self.check_against_the_server(session, dict(lines))
                self.assertEqual(sorted(name for name, _ in lines), sorted(board.REPORT_LABELS))
                # Qt's -display names the same display without DISPLAY set.
                bare = {k: v for k, v in session.env.items() if k != "DISPLAY"}
                by_option = subprocess.run([PROGRAM, "-display", session.display_name, "--print"], env=bare,
                                           capture_output=True, timeout=30)
                self.assertEqual((by_option.returncode, by_option.stdout), (0, printed.stdout), by_option.stderr)
                # A toolkit option's value is no option of its own: here
                # "-platform" is the title, as Qt on X11 takes it, and the
                # display check before Qt starts reads the line the same way.
                titled = session.run([PROGRAM, "-title", "-platform", "-reverse", "--print"], capture_output=True,
                                     timeout=30)
                self.assertEqual((titled.returncode, titled.stderr.decode()), (0, ""))
                self.assertEqual(titled.stdout, printed.stdout)

                process = session.start([PROGRAM])
                wid = session.find_window(TITLE)
                self.check_qt_loaded(process)
                # The watch sees the window shown.
                self.assertNotEqual(watch.mapped(), [], "the watch saw no window mapped")
                shown = board.Accessible(process, geometry).labels()
                self.assertEqual([(name, shown[name]) for name, _ in lines], lines,
                                 "--print and the shown window disagree")
                self.check_frame(session, wid, dict(lines))

                x_input = board.Input(session)
                try:
                    corner = x_input.client_corner(wid)
                    x, y = geometry.centre("Комманда4")
                    x_input.click(corner[0] + x, corner[1] + y)
                    self.press_control_c(x_input)
                    copied = starter.wait_for("the report on the clipboard", lambda: self.clipboard(session))
                    self.assertEqual(parse(copied), (header, lines))
                    self.assertIsNone(process.poll(), "Ctrl+C ended the program")

                    # Something else on the clipboard, then the context menu
                    # on a fixed label on the window's surface.
                    x, y = geometry.centre("Метка6")
                    # The menu's two entries, one above the other: the plain
                    # copy, then the Markdown one.
                    for entry, as_markdown in ((0, False), (1, True)):
                        session.run(["xclip", "-selection", "clipboard", "-i"], input=b"other", check=True)
                        starter.wait_for("xclip to own the clipboard", lambda: self.clipboard(session) == "other")
                        watch.mapped()
                        self.right_click(x_input, corner[0] + x, corner[1] + y)
                        menu = starter.wait_for("the context menu", watch.mapped)[0]
                        box = menu.get_geometry()
                        origin = menu.translate_coords(x_input.dpy.screen().root, 0, 0)
                        x_input.click(-origin.x + box.width // 2, -origin.y + box.height * (1 + 2 * entry) // 4)
                        copied = starter.wait_for("the report on the clipboard again",
                                                   lambda: (self.clipboard(session) or "other") != "other" and
                                                   self.clipboard(session))
                        if as_markdown:
                            self.check_markdown(copied, header, lines)
                        else:
                            self.assertEqual(parse(copied), (header, lines))
                        self.assertIsNone(process.poll(), "the context menu ended the program")
                finally:
                    x_input.close()
            finally:
                watch.close()

    def check_markdown(self, copied, header, lines):
        """The Markdown copy: the header in bold, then a table row per label
        with its text as the window shows it (Markdown's specials escaped)."""
        rows = copied.split("\n")
        unescape = lambda cell: re.sub(r"\\(.)", r"\1", cell)  # noqa: E731
        self.assertEqual(unescape(rows[0]), f"**{header}**")
        table = [row for row in rows if row.startswith("| m")]
        cells = [[unescape(cell.strip()) for cell in re.split(r"(?<!\\)\|", row)[1:-1]] for row in table]
        self.assertEqual([(c[0], c[1]) for c in cells], lines)

    def check_header(self, session, header):
        match = re.fullmatch(r"coordboard (\S+); platform (\S+); monitor \S+ \d+x\d+; window manager (.+); "
                             r"(\S+) dpi; output scale (\S+); Qt (\S+)", header)
        self.assertIsNotNone(match, f"header: {header!r}")
        version, platform, manager, dpi, scale, qt = match.groups()
        self.assertEqual((version, platform, scale), (VERSION, "xcb", "1"))
        xft = session.run(["xrdb", "-query"], capture_output=True, text=True, check=True).stdout
        self.assertEqual(dpi, re.search(r"^Xft\.dpi:\s*(\S+)$", xft, re.M)[1])
        self.assertEqual(manager, self.manager_name(session))
        self.qt = qt

    def check_qt_loaded(self, process):
        """The header's Qt is the Qt library the running program loaded: its
        file's version, and the version of the package that installed it."""
        with open(f"/proc/{process.pid}/maps") as maps:
            loaded = {line.split()[-1] for line in maps if "/libQt6Core.so" in line}
        self.assertEqual(len(loaded), 1, loaded)
        path = loaded.pop()
        self.assertEqual(re.search(r"libQt6Core\.so\.(\d+\.\d+\.\d+)$", path)[1], self.qt, path)
        owner = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if owner.returncode != 0:  # a Qt not installed from a package
            print(f"{path}: no package owns it; its version not compared", file=sys.stderr)
            return
        package = owner.stdout.split(":")[0]
        installed = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                                   capture_output=True, text=True).stdout
        self.assertTrue(installed.split(":")[-1].startswith(self.qt), f"Qt {self.qt}, {package} {installed}")

    def manager_name(self, session):
        root = session.run(["xprop", "-root", "-notype", "_NET_SUPPORTING_WM_CHECK"],
                           capture_output=True, text=True, check=True).stdout
        check = re.search(r"window id # (0x[0-9a-f]+)", root)[1]
        name = session.run(["xprop", "-id", check, "-notype", "_NET_WM_NAME"],
                           capture_output=True, text=True, check=True).stdout
        return re.search(r'= "(.*)"', name)[1]

    def check_against_the_server(self, session, texts):
        factor = 1440 / DPI
        self.assertEqual(texts["m30"], f"twipsperpixelx= {text_of(factor)}")
        self.assertEqual(texts["m31"], f"twipsperpixely= {text_of(factor)}")
        info = session.run(["xdpyinfo"], capture_output=True, text=True, check=True).stdout
        width, height = re.search(r"dimensions:\s+(\d+)x(\d+) pixels", info).groups()
        self.assertEqual(texts["m40"], f"высота {height} x ширина{width}")

    def check_frame(self, session, wid, texts):
        """The smallest outer size: one pixel of client inside the frame the
        manager reports for the shown window."""
        extents = session.run(["xprop", "-id", str(wid), "-notype", "_NET_FRAME_EXTENTS"],
                              capture_output=True, text=True, check=True).stdout
        left, right, top, bottom = map(int, re.search(r"= (\d+), (\d+), (\d+), (\d+)", extents).groups())
        factor = 1440 / DPI
        self.assertEqual(texts["m10"], f"Высота заголовка: {text_of((top + 1 + bottom) * factor)}")
        self.assertEqual(texts["m11"], f"ширина рамки?: {text_of((left + 1 + right) * factor)}")

    @staticmethod
    def clipboard(session):
        # As UTF-8 text, or not yet: xclip falls back to Latin-1 STRING (every
        # Cyrillic letter a "?") when a request for UTF8_STRING gets no answer.
        result = session.run(["xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"], capture_output=True,
                             timeout=10)
        return result.stdout.decode() if result.returncode == 0 else None

    @staticmethod
    def press_control_c(x_input):
        xtest, X = x_input.xtest, x_input.X
        xtest.fake_input(x_input.dpy, X.KeyPress, x_input.code("Control_L"))
        xtest.fake_input(x_input.dpy, X.KeyPress, x_input.code("c"))
        xtest.fake_input(x_input.dpy, X.KeyRelease, x_input.code("c"))
        xtest.fake_input(x_input.dpy, X.KeyRelease, x_input.code("Control_L"))
        x_input.dpy.sync()

    @staticmethod
    def right_click(x_input, x, y):
        xtest, X = x_input.xtest, x_input.X
        xtest.fake_input(x_input.dpy, X.MotionNotify, x=x, y=y)
        xtest.fake_input(x_input.dpy, X.ButtonPress, 3)
        xtest.fake_input(x_input.dpy, X.ButtonRelease, 3)
        x_input.dpy.sync()


class WaylandTest(unittest.TestCase):
    """--print on a headless weston: the platform and the output scale the
    compositor was started with, and no window shown."""

    def test_print_names_wayland_and_its_scale(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                try:
                    with starter.Session(starter.Weston(scale=scale)) as session:
                        printed = session.run([PROGRAM, "--print"], capture_output=True, text=True, timeout=30)
                except starter.Missing as missing:
                    self.skipTest(str(missing))
                self.assertEqual(printed.returncode, 0, printed.stderr)
                header, lines = parse(printed.stdout)
                self.assertRegex(header, rf"; platform wayland; .*; output scale {scale}; Qt ")
                self.assertEqual(sorted(name for name, _ in lines), sorted(board.REPORT_LABELS))


# Arguments, expected exit status, and what stdout and stderr must say.
NO_DISPLAY_CASES = [
    (["--version"], 0, "version", ""),
    (["--help"], 0, "usage", ""),
    (["--version", "--print"], 0, "version", ""),
    (["--bogus"], 2, "", "coordboard: unknown option '--bogus'"),
    (["--print", "extra"], 2, "", "coordboard: unexpected argument 'extra'"),
    (["--print"], 1, "", "coordboard: cannot open display"),
]


class NoDisplayTest(unittest.TestCase):
    """What answers with no display at all, and what fails in one line."""

    def run_bare(self, arguments):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        return subprocess.run([PROGRAM, *arguments], env=env, capture_output=True, text=True, timeout=30)

    def test_options_without_a_display(self):
        for arguments, status, out, err in NO_DISPLAY_CASES:
            with self.subTest(arguments=arguments):
                result = self.run_bare(arguments)
                self.assertEqual(result.returncode, status, result.stderr)
                if out == "version":
                    self.assertEqual(result.stdout, f"coordboard {VERSION}\n")
                elif out == "usage":
                    self.assertTrue(result.stdout.startswith("Usage: coordboard"), result.stdout)
                else:
                    self.assertEqual(result.stdout, "")
                if err:
                    self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                    self.assertTrue(result.stderr.startswith(err), result.stderr)
                else:
                    self.assertEqual(result.stderr, "")

    def test_help_and_manual_name_the_same_options(self):
        usage = self.run_bare(["--help"]).stdout
        manual = Path(MANPAGE).read_text(encoding="utf-8").replace("\\-", "-")
        options = set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", usage))
        self.assertIn("--print", options)
        self.assertIn("-platform", options)
        for option in sorted(options):
            self.assertRegex(manual, rf"(?<![\w-]){re.escape(option)}(?![\w-])", f"the manual lacks {option}")

    def test_qt_platform_option_is_honoured(self):
        """-platform on the command line is what Qt uses, display check included."""
        result = self.run_bare(["-platform", "offscreen", "--print"])
        self.assertEqual(result.returncode, 0, result.stderr)
        header, lines = parse(result.stdout)
        self.assertIn("; platform offscreen;", header)
        self.assertEqual(sorted(name for name, _ in lines), sorted(board.REPORT_LABELS))


if __name__ == "__main__":
    PROGRAM, VERSION, MANPAGE = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
