#!/usr/bin/python3
"""The window manager is asked with a window of the form's kind under
whatever name the program runs. Qt names a window's class after the name
the program was started by (a link's, a renamed copy's) and its instance
after -name or RESOURCE_NAME where given; the probe mapped before Qt starts
must carry the same, or the manager is asked a second time once the form
exists. Each case, under openbox: the started board's WM_CLASS as xprop
reads it, whether the trace shows the manager asked again, and m10 and m11
of --print against what the manager keeps (reference.py). Started with an
empty name, the guess cannot match (Qt then sets no class): the manager is
asked again, the first probe is let go half-way, and the numbers still hold.

Usage: test_program_names.py PROGRAM [unittest arguments]"""

import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest

import board
import report
from board import BOARD, starter
from test_managers import number_at_end, viewable

PROGRAM = None
DPI = 96
SCREEN = "1920x1200"
# Far above what asking twice takes, far below the 30 s a probe that is
# never let go would hold the start.
PRINT_BOUND = 15
# How long the manager is stopped while a probe waits for it.
STOPPED = 3.0


# name, the name started by (None: the program's own path), made as a link
# to the program or a copy of it, the options and the environment.
CASES = [
    ("installed name", None, None, [], {}),
    ("link", "board-link", "link", [], {}),
    ("renamed copy", "coordboard.copy", "copy", [], {}),
    ("-name", None, None, ["-name", "given-name"], {}),
    ("RESOURCE_NAME", None, None, [], {"RESOURCE_NAME": "resource-name"}),
]


def expected_class(argv0, options, env):
    """What Qt names the window: the instance from -name, RESOURCE_NAME or the
    name started by, the class from the name started by."""
    started_as = os.path.basename(argv0)
    instance = started_as
    if "RESOURCE_NAME" in env:
        instance = env["RESOURCE_NAME"]
    if "-name" in options:
        instance = options[options.index("-name") + 1]
    return instance, started_as


def wm_class(session, window):
    out = session.run(["xprop", "-id", str(window), "WM_CLASS"], capture_output=True, text=True, check=True).stdout
    return tuple(re.findall(r'"([^"]*)"', out))


class Board:
    """The program in a session under openbox, and what the manager keeps
    for a 1x1 client there as m10 and m11 would say it."""

    def __init__(self, session):
        import reference
        self.session = session
        reader = reference.Reader(session.display_name)
        try:
            width, height = reader.kept_for_one_pixel(board.Geometry(DPI).client_size).outer
        finally:
            reader.close()
        factor = 1440 / DPI
        self.expected = {"m10": (BOARD.probe_prefixes["m10"], height * factor),
                         "m11": (BOARD.probe_prefixes["m11"], width * factor)}
        self.program = os.path.abspath(session.reachable(PROGRAM))
        self.folder = os.path.join(session.tmp, "names")
        os.makedirs(self.folder, 0o755, exist_ok=True)
        session.give(self.folder)

    def named(self, name, how):
        path = os.path.join(self.folder, name)
        if how == "link":
            os.symlink(self.program, path)
        else:
            shutil.copy(self.program, path)
            self.session.give(path)
        return path

    def print_report(self, test, argv, executable=None, env=None):
        """Runs --print with the trace on and checks m10 and m11; the trace."""
        started = time.monotonic()
        printed = subprocess.run([*argv, "--print"], executable=executable, capture_output=True, text=True,
                                 timeout=60, cwd=self.session.env["HOME"],
                                 env={**self.session.env, **env, "COORDBOARD_TRACE": "1"}, **self.session.as_user())
        took = time.monotonic() - started
        test.assertEqual(printed.returncode, 0, printed.stderr)
        test.assertLess(took, PRINT_BOUND, f"--print took {took:.1f} s")
        texts = report.parse(printed.stdout).texts
        for label, expected in self.expected.items():
            test.assertEqual(number_at_end(texts[label]), expected, f"{label} of --print")
        return printed.stderr


def traced(trace, step):
    """(start, end) in seconds of each time the trace names step."""
    found = re.findall(rf"coordboard-trace: {step} at_us=(\d+)(?: us=(\d+))?", trace)
    return [(int(at) / 1e6, (int(at) + int(took or 0)) / 1e6) for at, took in found]


class ProgramNameTest(unittest.TestCase):
    def session(self):
        board.skip_unless_tools()
        starter.skip_if_missing("xrandr", "xprop", "openbox")
        return starter.Session(starter.X11(wm="openbox", dpi=DPI, screen=SCREEN))

    def test_asked_once_as_the_window_qt_makes(self):
        with self.session() as session:
            runner = Board(session)
            for name, argv0, how, options, env in CASES:
                with self.subTest(name):
                    path = runner.named(argv0, how) if how else runner.program
                    argv = [path, *options]
                    self.assertFalse(traced(runner.print_report(self, argv, env=env), "manager-asked-again"),
                                     "the manager was asked again")
                    process = session.start(argv, extra_env=env)
                    try:
                        window = viewable(session, BOARD.form)
                        self.assertEqual(wm_class(session, window), expected_class(path, options, env))
                    finally:
                        process.terminate()
                        process.wait(10)

    def test_asked_again_when_started_without_a_name(self):
        with self.session() as session:
            runner = Board(session)
            self.assertTrue(traced(runner.print_report(self, [""], executable=runner.program, env={}),
                                   "manager-asked-again"),
                            "the first probe's kind matched a window Qt gave no class")

    def test_a_probe_let_go_stops_waiting_for_the_manager(self):
        """The first probe is still waiting for a manager that has not mapped
        it (openbox stopped for a while) when the form turns out to be of
        another kind: it stops waiting at once, not when the manager comes
        back; the second probe is answered once it does."""
        with self.session() as session:
            runner = Board(session)
            session.manager.send_signal(signal.SIGSTOP)
            back = threading.Timer(STOPPED, session.manager.send_signal, [signal.SIGCONT])
            back.start()
            try:
                trace = runner.print_report(self, [""], executable=runner.program, env={})
            finally:
                back.cancel()
                session.manager.send_signal(signal.SIGCONT)
            (asked_again, _), = traced(trace, "manager-asked-again")
            first_collect = traced(trace, "manager-collect")[0]
            self.assertLess(first_collect[1] - asked_again, STOPPED / 4,
                            "the first probe went on waiting for the stopped manager")


if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
