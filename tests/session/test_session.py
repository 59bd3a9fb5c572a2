#!/usr/bin/python3
"""Checks the session starter itself: every test that runs the program on a
display trusts it to give a ready, private session and to leave nothing
behind. Run through the command line, as the tests use it, and through the
Python package where only it can show what the session owns.

Usage: test_session.py [unittest arguments]   (tests/support on PYTHONPATH)"""

import concurrent.futures
import os
import re
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import session

HERE = Path(__file__).resolve().parent
RUNNER = HERE / "with-session"
CAN_UNSHARE = True
SKIPPED = []  # cases that could not run here

# Run inside the session: notes what the session gave the command and which
# processes the runner started (its children other than this shell).
RECORD = r'''
echo "${DISPLAY-}" >"$1/display"; echo "$XDG_RUNTIME_DIR" >"$1/runtime"
echo "${WAYLAND_DISPLAY-}" >"$1/wayland"; echo "${DBUS_SESSION_BUS_ADDRESS-}" >"$1/bus"
echo "$PPID" >"$1/runner"; stat -c "%a %u" "$XDG_RUNTIME_DIR" >"$1/runtime-mode"
echo "${QT_QPA_PLATFORM-unset}" >"$1/qt"
[ "${DBUS_SESSION_BUS_ADDRESS:-disabled:}" = disabled: ] || dbus-send --session --print-reply=literal --dest=org.a11y.Bus \
    /org/a11y/bus org.a11y.Bus.GetAddress >"$1/a11y" 2>&1
ps -o pid=,comm= --ppid "$PPID" | awk -v me="$$" '$1 != me { print $1, $2 }' >"$1/children"
'''


def png_size(path):
    with open(path, "rb") as picture:
        head = picture.read(24)
    return struct.unpack(">II", head[16:24])


class SessionTest(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="session-tests-"))
        self.addCleanup(shutil.rmtree, self.work, True)

    def unless_unshare(self, options):
        """XWayland needs mount namespaces (see session/weston.py): without them its
        cases are skipped, and the whole test says so at the end."""
        if "--xwayland" in options and not CAN_UNSHARE:
            SKIPPED.append(f"{self.id()} {' '.join(options)}")
            return False
        return True

    def session(self, *options, script="true", **kwargs):
        return subprocess.run([str(RUNNER), *options, "--", "sh", "-c", script, "sh", str(self.work)],
                              capture_output=True, text=True, timeout=60, **kwargs)

    def sessions(self, *runs):
        """Several sessions at once, each run as session() runs one: the
        starter is made for that (ctest -j), and it saves time."""
        with concurrent.futures.ThreadPoolExecutor(len(runs)) as pool:
            return list(pool.map(lambda run: self.session(*run[0], **run[1]), runs))

    def noted(self, name, where=None):
        return ((where or self.work) / name).read_text().strip()

    def children(self, where=None):
        return [line.split(" ", 1) for line in self.noted("children", where).splitlines()]

    def assert_all_gone(self, where=None):
        display = self.noted("display", where)
        ours = {int(pid) for pid, _ in self.children(where)} | {int(self.noted("runner", where))}
        if display:
            # Another server (of this test or of anyone's) may have taken the
            # number since, our processes being gone: its lock then names that
            # server, and its socket answers. Left behind is a lock naming one
            # of ours or a socket nobody answers on.
            number = display.lstrip(":")
            try:
                owner = int(Path(f"/tmp/.X{number}-lock").read_text().strip())
            except (OSError, ValueError):
                owner = None
            self.assertNotIn(owner, ours, f"the lock of {display} is still there")
            path = f"/tmp/.X11-unix/X{number}"
            if os.path.exists(path):
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
                    self.assertEqual(probe.connect_ex(path), 0, f"the socket of {display} is still there")
        for pid, name in self.children(where):
            self.assertTrue(session.gone(int(pid)), f"{name} ({pid}) still runs")
        self.assertFalse(os.path.exists(self.noted("runtime", where)), "XDG_RUNTIME_DIR is still there")

    def test_status_of_the_command_is_returned(self):
        self.assertEqual(self.session("--no-wm", script="exit 7").returncode, 7)

    # Options that do not go together are refused before anything starts.
    def test_options_that_do_not_go_together(self):
        cases = [
            (("--scale", "2"), "--scale"),                      # Xvfb has no output scale
            (("--xwayland",), "--xwayland"),                    # XWayland comes with weston
            (("--compositor", "cage", "--xwayland"), "--xwayland"),
            (("--wayland", "--scale", "1.5"), "whole scales"),
            (("--compositor", "mutter", "--scale", "1.5"), "whole scales"),  # the physical layout
            (("--compositor", "cage", "--scale", "2"), "--scale"),
            (("--compositor", "kwin", "--scale", "1.5", "--screen", "1000x1000"), "whole"),
            (("--layout", "logical"), "--layout"),
            (("--compositor", "sway", "--no-decorations"), "--no-decorations"),
            (("--compositor", "kwin", "--docked"), "--docked"),
            (("--wayland", "--dpi", "120"), "XWayland"),
            (("--screen", "640x0"), "WxH"),
            (("--dpi", "0"), "dpi"),
            (("--wayland", "--scale", "inf"), "scale"),
            (("--wm", "nowm"), "nowm"),
            (("--wayland", "--second-output", "1920x1080"), "--second-output"),  # sway's alone
            (("--compositor", "sway", "--second-scale", "2"), "second output"),
            (("--compositor", "sway", "--focus", "2"), "focus"),
            (("--compositor", "sway", "--second-output", "1920x0"), "WxH"),
            (("--compositor", "sway", "--transform", "45"), "transform"),
        ]
        for options, named in cases:
            with self.subTest(options=" ".join(options)):
                result = subprocess.run([str(RUNNER), *options, "--", "sh", "-c", 'touch "$1/ran"', "sh",
                                         str(self.work)], capture_output=True, text=True, timeout=30)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(named, result.stderr)
                self.assertFalse((self.work / "ran").exists(), "the command ran")

    # Each kind of session, started inside another one that stands for the
    # caller's own desktop: the session gets a display (and bus) of its own
    # and a private runtime folder, keeps the caller's Qt settings, starts
    # what it was asked to, and leaves nothing behind.
    def test_processes_are_stopped_afterwards(self):
        cases = [
            ((), {"Xvfb", "openbox"}),
            (("--no-wm",), {"Xvfb"}),
            (("--bus", "--a11y"), {"Xvfb", "openbox", "dbus-daemon"}),
            (("--wayland",), {"weston"}),
            (("--wayland", "--xwayland"), {"weston"}),
        ]
        cases = [case for case in cases if self.unless_unshare(case[0])]
        # All of them at once inside one outer session.
        script = ['echo "$DISPLAY" >"$1/outer"; echo "$DBUS_SESSION_BUS_ADDRESS" >"$1/outer-bus"',
                  "export WAYLAND_DISPLAY=elsewhere QT_QPA_PLATFORM=xcb"]
        for i, (options, _) in enumerate(cases):
            where = self.work / f"case{i}"
            where.mkdir()
            script.append(f"({shlex.join([str(RUNNER), *options, '--', 'sh', '-c', RECORD, 'sh', str(where)])}"
                          f" >{shlex.quote(str(where))}/out 2>&1; echo $? >{shlex.quote(str(where))}/status) &")
        script.append("wait")
        result = self.session("--no-wm", "--bus", script="\n".join(script))
        self.assertEqual(result.returncode, 0, result.stderr)
        for i, (options, started) in enumerate(cases):
            where = self.work / f"case{i}"
            with self.subTest(options=" ".join(options) or "default"):
                self.assertEqual(self.noted("status", where), "0", self.noted("out", where))
                display = self.noted("display", where)
                if "--wayland" not in options or "--xwayland" in options:
                    self.assertRegex(display, r"^:\d+$")
                    self.assertNotEqual(display, self.noted("outer"), "the caller's display was used")
                else:
                    self.assertEqual(display, "", "a Wayland session without XWayland has a DISPLAY")
                if "--wayland" in options:
                    self.assertNotIn(self.noted("wayland", where), ("", "elsewhere"))
                    socket_path = Path(self.noted("runtime", where)) / self.noted("wayland", where)
                    self.assertTrue(socket_path.is_socket() or not socket_path.exists())
                else:
                    self.assertEqual(self.noted("wayland", where), "", "the caller's WAYLAND_DISPLAY was handed on")
                bus = self.noted("bus", where)
                if "--bus" in options:
                    self.assertTrue(bus)
                    self.assertNotEqual(bus, self.noted("outer-bus"), "the caller's bus was used")
                else:
                    # None, and none to be autolaunched either.
                    self.assertEqual(bus, "disabled:", "a session bus nobody asked for")
                if "--a11y" in options:
                    self.assertRegex(self.noted("a11y", where), r"^unix:", "the accessibility bus's address")
                self.assertEqual(self.noted("runtime-mode", where), f"700 {os.getuid()}",
                                 "XDG_RUNTIME_DIR is not a folder of mode 700 owned by the user")
                self.assertEqual(self.noted("qt", where), "xcb", "the caller's QT_QPA_PLATFORM was dropped")
                names = {name for _, name in self.children(where)}
                self.assertLessEqual(started, names, f"not among the runner's children: {self.children(where)}")
                self.assert_all_gone(where)

    # A runner stopped from outside (Ctrl+C, a test timeout) still cleans up, at once.
    def test_terminated_runner_cleans_up(self):
        kinds = [options for options in ((), ("--wayland", "--xwayland")) if self.unless_unshare(options)]
        runners = []
        try:
            for i, options in enumerate(kinds):
                where = self.work / f"kind{i}"
                where.mkdir()
                runners.append(subprocess.Popen([str(RUNNER), *options, "--", "sh", "-c",
                                                 RECORD + 'touch "$1/ready"; exec sleep 30', "sh", str(where)]))
            for i, runner in enumerate(runners):
                session.wait_for("the command to start", (self.work / f"kind{i}" / "ready").exists, 15)
            for runner in runners:
                runner.send_signal(signal.SIGTERM)
            statuses = [runner.wait(5) for runner in runners]
        finally:
            for runner in runners:
                if runner.poll() is None:
                    runner.kill()
                    runner.wait()
        for i, (options, status) in enumerate(zip(kinds, statuses)):
            with self.subTest(options=" ".join(options) or "default"):
                self.assertEqual(status, 143)
                self.assert_all_gone(self.work / f"kind{i}")

    # timeout(1) signals the runner and then its whole process group (which
    # holds the command), and a terminal signals the whole foreground group:
    # a second signal can reach the runner while it is ending the session.
    # Here it comes for sure while the runner waits for the command, which
    # takes a second to end.
    SLOW_TO_END = ('sleep 60 & trap \'kill $!; touch "$1/ending"; sleep 1; exit 0\' TERM INT HUP; '
                   'touch "$1/ready"; wait')

    def test_second_signal_while_ending(self):
        runners = {}
        try:
            for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                where = self.work / sig.name
                where.mkdir()
                runners[sig] = subprocess.Popen([str(RUNNER), "--wm", "openbox", "--", "sh", "-c",
                                                 RECORD + self.SLOW_TO_END, "sh", str(where)],
                                                start_new_session=True)
            for sig, runner in runners.items():
                where = self.work / sig.name
                session.wait_for("the command to start", (where / "ready").exists, 15)
                runner.send_signal(sig)
                session.wait_for("the runner to end the command", (where / "ending").exists, 15)
                os.killpg(runner.pid, sig)
            statuses = {sig: runner.wait(15) for sig, runner in runners.items()}
        finally:
            for runner in runners.values():
                if runner.poll() is None:
                    os.killpg(runner.pid, signal.SIGKILL)
                    runner.wait()
        for sig, status in statuses.items():
            with self.subTest(signal=sig.name):
                where = self.work / sig.name
                self.assertEqual(status, 128 + sig)
                self.assert_all_gone(where)
                folder = Path(self.noted("runtime", where)).parent
                self.assertFalse(folder.exists(), f"the session folder {folder} is still there")

    # A skip says why: a tool that is not installed, or something no package
    # gives (here mount namespaces, which XWayland's display needs).
    def test_skip_gives_the_reason(self):
        bin_dir = self.work / "bin"
        bin_dir.mkdir()
        fake = bin_dir / "unshare"
        fake.write_text("#!/bin/sh\nexit 1\n")
        fake.chmod(0o755)
        result = subprocess.run([str(RUNNER), "--wayland", "--xwayland", "--", "true"], capture_output=True, text=True,
                                env=dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}"), timeout=30)
        self.assertEqual(result.returncode, 77, result.stderr)
        self.assertIn("mount namespaces", result.stderr)
        self.assertNotIn("not installed", result.stderr, "no package gives mount namespaces")

    # Run as root, a compositor and everything in its session run as
    # SESSION_USER, who cannot reach into a folder of mode 0700 such as
    # root's home, where a clone of the project may be.
    def test_command_in_a_private_folder(self):
        if os.geteuid() != 0:
            self.skipTest("only root hands the session to another user")
        if session.missing_tools("cage", "grim", "wayland-info"):
            self.skipTest("cage, grim or wayland-info is not installed")
        private = self.work / "private"
        private.mkdir(0o700)
        program = private / "program"
        program.write_text('#!/bin/sh\necho "ran as $(id -un)"\n')
        program.chmod(0o700)
        result = subprocess.run([str(RUNNER), "--compositor", "cage", "--", str(program)], capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), f"ran as {session.SESSION_USER}")
        self.assertEqual(private.stat().st_mode & 0o777, 0o700, "the caller's folder was opened up")

    # The session is a child sub-reaper: it reaps the orphans of what it
    # started, and leaves a child the caller started itself to the caller,
    # with its exit status.
    def test_reaps_only_what_it_owns(self):
        own = subprocess.Popen(["sh", "-c", "exit 3"])
        session.wait_for("the caller's child to exit", lambda: session.gone(own.pid), 10)
        noted = self.work / "orphan"
        with session.Session(session.X11(wm=None)) as s:
            s.start(["sh", "-c", 'sleep 0.2 & echo $! >"$1"', "sh", str(noted)]).wait(10)
            orphan = int(noted.read_text())
            session.wait_for("the orphan to exit", lambda: session.gone(orphan), 10)
        self.assertEqual(own.wait(5), 3, "the session took the exit status of the caller's child")
        self.assertFalse(os.path.exists(f"/proc/{orphan}"), "an orphan of the session is left a zombie")

    # Compared with what X and weston themselves report.
    def test_dpi_and_screen_size_are_set(self):
        script = 'xrdb -query | grep "^Xft.dpi:"; xwininfo -root | grep -- "-geometry"'
        # weston's screenshooter writes the whole output, in device pixels.
        shoot = 'cd "$1" && mkdir {0} && cd {0} && weston-screenshooter && ls *.png'
        xwayland = ("--wayland", "--xwayland", "--dpi", "120", "--screen", "1280x800")
        runs = [(("--dpi", "144", "--screen", "1600x1200"), {"script": script})]
        runs += [(("--wayland", "--screen", "1280x800", "--scale", str(scale)), {"script": shoot.format(f"scale{scale}")})
                 for scale in (1, 2)]
        if self.unless_unshare(xwayland):
            runs.append((xwayland, {"script": script}))
        results = self.sessions(*runs)

        self.assertEqual(results[0].returncode, 0, results[0].stderr)
        self.assertRegex(results[0].stdout, r"Xft\.dpi:\s*144\n")
        self.assertIn("-geometry 1600x1200+0+0", results[0].stdout)
        for scale, result in zip((1, 2), results[1:3]):
            with self.subTest(scale=scale):
                self.assertEqual(result.returncode, 0, result.stderr)
                shot = self.work / f"scale{scale}" / result.stdout.split()[-1]
                self.assertEqual(png_size(shot), (1280 * scale, 800 * scale))
        if len(results) > 3:
            self.assertEqual(results[3].returncode, 0, results[3].stderr)
            self.assertRegex(results[3].stdout, r"Xft\.dpi:\s*120\n")
            self.assertIn("-geometry 1280x800+0+0", results[3].stdout)

    # With the manager: it claims the screen and answers frame requests when
    # the command starts. Without: nothing claims the screen.
    def test_manager_is_ready_or_absent(self):
        ready = f'"{sys.executable}" -c "import os, session; session.wm_ready(os.environ[\'DISPLAY\'], 1)"'
        managed, unmanaged = self.sessions(((), {"script": ready}),
                                           (("--no-wm",), {"script": "xprop -root _NET_SUPPORTING_WM_CHECK"}))
        self.assertEqual(managed.returncode, 0, f"with openbox, not ready when the command started: {managed.stderr}")
        self.assertNotIn("window id", unmanaged.stdout, "with --no-wm, a manager claims the screen")

    # Another manager by name: it holds the root's SubstructureRedirect (the
    # one thing every manager does, EWMH or not) when the command starts, and
    # it is ended with the session.
    def test_other_managers_by_name(self):
        managers = [name for name in ("twm", "i3") if not session.missing_tools(session.MANAGERS[name].argv[0])]
        if not managers:
            self.skipTest("neither twm nor i3 is installed")
        for name in managers:
            with self.subTest(manager=name):
                result = self.session("--wm", name, script="xwininfo -root -events; " + RECORD)
                self.assertEqual(result.returncode, 0, result.stderr)
                wanted = result.stdout.split("Someone wants these events:", 1)[-1]
                self.assertIn("SubstructureRedirect", wanted.split("Do not propagate")[0])
                self.assertIn(name, {child for _, child in self.children()})
                self.assert_all_gone()

    def test_missing_tool_is_a_skip(self):
        cases = [((), "Xvfb"), (("--wayland",), "weston")]
        bin_dir = self.work / "bin"
        bin_dir.mkdir()
        (bin_dir / "dirname").symlink_to(shutil.which("dirname"))
        for options, tool in cases:
            with self.subTest(tool=tool):
                result = subprocess.run([str(RUNNER), *options, "--", "true"], capture_output=True, text=True,
                                        env=dict(os.environ, PATH=str(bin_dir)), timeout=30)
                self.assertEqual(result.returncode, 77, result.stderr)
                self.assertRegex(result.stderr, rf"\b{re.escape(tool)}\b.*not installed")


if __name__ == "__main__":
    session.skip_if_missing("Xvfb", "openbox", "xrdb", "xprop", "xwininfo", "dbus-daemon", "dbus-send",
                            "weston", "weston-screenshooter", "Xwayland", "unshare")
    CAN_UNSHARE = session.can_unshare()
    result = unittest.main(exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if SKIPPED:
        print("SKIP: no mount namespaces here (unshare -m), so no XWayland; not run:", *SKIPPED,
              sep="\n  ", file=sys.stderr)
        sys.exit(77)
