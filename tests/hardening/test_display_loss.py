#!/usr/bin/python3
"""Displays that go away under the running program, or never were usable:
the X server killed while the window is up or while the program starts, a TCP
display nobody listens on, and servers that hang up, answer garbage or never
answer; and the report written into a pipe whose reader has gone, the same
broken pipe a display that went away leaves. Every time: one line on stderr
that starts "coordboard: ", exit status 1, and never an abort or a core file
(each run has core files allowed and a working folder of its own to leave one
in).

Usage: test_display_loss.py PROGRAM [unittest arguments]"""

import os
import resource
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import board
from board import starter

TITLE = "Форма1"
# Longer than the program may take to give up on a display that never answers.
EXIT_WITHIN = 30


def allow_core_files():
    # Up to the hard limit only: raising that needs a privilege containers,
    # CI runners and a shell after `ulimit -c 0` do not have.
    hard = resource.getrlimit(resource.RLIMIT_CORE)[1]
    resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))


def why_no_core_file_lands_in_cwd():
    """Why a crash here would leave no core file in its working folder; None if it would."""
    with open("/proc/sys/kernel/core_pattern") as pattern:
        if pattern.read().startswith("|"):
            return "the kernel hands core files to a program (core_pattern)"
    if resource.getrlimit(resource.RLIMIT_CORE)[1] == 0:
        return "the hard limit on core files is 0"
    return None


class DisplayLossTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.no_core_file = why_no_core_file_lands_in_cwd()
        if cls.no_core_file:
            print(f"core file check skipped: {cls.no_core_file}; exit status and stderr still checked",
                  file=sys.stderr)

    def setUp(self):
        self.folders = []

    def tearDown(self):
        for folder in self.folders:
            shutil.rmtree(folder, ignore_errors=True)

    def start(self, env, session=None, arguments=(), stdout=subprocess.DEVNULL):
        # A folder of its own for every run, so one core file fails one case.
        self.cwd = tempfile.mkdtemp(prefix="coordboard-cwd-")
        self.folders.append(self.cwd)
        process = subprocess.Popen([PROGRAM, *arguments], env=env, cwd=self.cwd, stdout=stdout,
                                   stderr=subprocess.PIPE, preexec_fn=allow_core_files)
        if session:
            session.adopt(process)  # ended with the session, whatever happens
        return process

    def expect_one_line_and_status_1(self, process, what, first_words=("coordboard: ",)):
        try:
            status = process.wait(EXIT_WITHIN)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            self.fail(f"{what}: still running {EXIT_WITHIN} s later (expected exit status 1)")
        with process.stderr:
            lines = process.stderr.read().decode(errors="replace").splitlines()
        left = os.listdir(self.cwd)
        self.assertEqual(status, 1, f"{what}: exit status (a negative one is a signal); stderr: {lines}")
        self.assertEqual(len(lines), 1, f"{what}: expected one line on stderr, got {lines}")
        self.assertTrue(lines[0].startswith(first_words), f"{what}: expected a line starting with "
                        f"{' or '.join(map(repr, first_words))}, got {lines[0]!r}")
        if not self.no_core_file:
            self.assertEqual(left, [], f"{what}: left behind in its working folder")
        return lines[0]

    # -- a reader that goes away ------------------------------------------------

    def test_report_into_a_pipe_nobody_reads(self):
        with starter.Session(starter.X11(dpi=96, bus=True)) as session:
            reader, writer = os.pipe()
            os.close(reader)
            try:
                process = self.start(session.env, session, ["--print"], stdout=writer)
            finally:
                os.close(writer)
            self.expect_one_line_and_status_1(process, "--print into a pipe nobody reads",
                                              ("coordboard: error: the report could not be written",))

    # -- a server that goes away ------------------------------------------------

    def server_of(self, session):
        return session.server

    def test_server_ends_while_the_window_is_up(self):
        for sig in (signal.SIGKILL, signal.SIGTERM):
            with self.subTest(signal=sig.name), starter.Session(starter.X11(dpi=96, bus=True)) as session:
                process = self.start(session.env, session)
                session.find_window(TITLE)
                os.killpg(self.server_of(session).pid, sig)
                line = self.expect_one_line_and_status_1(process, f"X server ended by {sig.name}",
                                                         ("coordboard: lost the display",))
                print(f"\n  {sig.name}: {line}", file=sys.stderr, end="")

    def test_server_ends_while_the_program_starts(self):
        # Steps told apart by what the server itself sees, not by timing: the
        # form's window made (the load runs next: reads, probes, labels), and
        # its window mapped (first paint). Killing the server while Qt itself
        # still sets up its connection can crash Qt 6.4 inside
        # QXcbScreen::updateColorSpaceAndEdid, a fault of Qt's the program
        # cannot reach; no step here falls in that window.
        from Xlib import X
        size = board.Geometry(96).client_size
        steps = {
            "the window is made": lambda e: e.type == X.CreateNotify and (e.width, e.height) == size,
            "the window is mapped": lambda e: e.type == X.MapNotify,
        }
        for step, reached in steps.items():
            with self.subTest(step=step), starter.Session(starter.X11(dpi=96, bus=True)) as session:
                watcher = starter.xdisplay.Display(session.display_name)
                watcher.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
                watcher.sync()
                process = self.start(session.env, session)
                made = False
                deadline = time.monotonic() + 15
                while True:
                    self.assertLess(time.monotonic(), deadline, f"the server never saw: {step}")
                    if not watcher.pending_events():
                        select.select([watcher.fileno()], [], [], 0.1)
                        continue
                    event = watcher.next_event()
                    made = made or steps["the window is made"](event)
                    if made and reached(event):
                        break
                os.killpg(self.server_of(session).pid, signal.SIGKILL)
                try:
                    watcher.close()
                except Exception:
                    pass  # its server is gone too
                # Qt's xcb plugin also talks through Xlib; when Xlib is the
                # first to see the loss, its own line ends the process.
                line = self.expect_one_line_and_status_1(process, f"X server killed when {step}",
                                                         ("coordboard: lost the display", "X connection to "))
                print(f"\n  when {step}: {line}", file=sys.stderr, end="")

    # -- displays that never were usable -----------------------------------------

    def test_tcp_display_nobody_listens_on(self):
        port = free_port()
        line = self.expect_one_line_and_status_1(
            self.start(display_env(port)), f"DISPLAY=127.0.0.1:{port - 6000}", ("coordboard: cannot open display",))
        print(f"\n  {line}", file=sys.stderr, end="")

    def test_tcp_server_that_misbehaves(self):
        for behaviour in ("hangs up", "answers garbage", "never answers"):
            with self.subTest(server=behaviour), FakeServer(behaviour) as server:
                started = time.monotonic()
                line = self.expect_one_line_and_status_1(self.start(display_env(server.port)),
                                                         f"a server that {behaviour}",
                                                         ("coordboard: cannot open display",))
                print(f"\n  {behaviour}: {line} ({time.monotonic() - started:.1f} s)", file=sys.stderr, end="")


def display_env(port):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["DISPLAY"] = f"127.0.0.1:{port - 6000}"
    return env


def free_port():
    """An X display port on the loopback interface that nothing listens on."""
    for display in range(77, 200):
        with socket.socket() as probe:
            if probe.connect_ex(("127.0.0.1", 6000 + display)) != 0:
                return 6000 + display
    raise AssertionError("no free X display port between :77 and :199 on 127.0.0.1")


class FakeServer:
    """A TCP "X server" on a free display port that accepts one client and
    then misbehaves."""

    def __init__(self, behaviour):
        self.behaviour = behaviour
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        for display in range(77, 200):
            try:
                self.listener.bind(("127.0.0.1", 6000 + display))
                break
            except OSError:
                continue
        else:
            raise AssertionError("no free X display port between :77 and :199 on 127.0.0.1")
        self.port = self.listener.getsockname()[1]
        self.listener.listen(4)
        self.clients = []
        self.thread = threading.Thread(target=self.serve, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def serve(self):
        try:
            client, _ = self.listener.accept()
        except OSError:
            return  # closed
        self.clients.append(client)
        if self.behaviour == "hangs up":
            client.close()
        elif self.behaviour == "answers garbage":
            client.recv(4096)
            client.sendall(bytes(range(256)) * 4)
            client.close()
        # "never answers": keeps the connection open and silent until the end

    def __exit__(self, *_):
        self.listener.close()
        for client in self.clients:
            client.close()
        self.thread.join(5)
        return False


if __name__ == "__main__":
    starter.skip_if_missing("Xvfb", "openbox", "xrdb", "dbus-daemon")
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
