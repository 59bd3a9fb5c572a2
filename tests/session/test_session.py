#!/usr/bin/python3
"""Checks the session starter itself: every test that runs the program on a
display trusts it to give a ready, private session and to leave nothing
behind. Run through the command line, as the tests use it.

Usage: test_session.py [unittest arguments]"""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import session  # noqa: E402

RUNNER = HERE / "with-session"
CAN_UNSHARE = True
SKIPPED = []  # cases that could not run here
# The old name, which the Wine tests still call.
ALIAS = HERE.parent / "x11" / "with-x-server"

# Run inside the session: notes what the session gave the command and which
# processes the runner started (its children other than this shell).
RECORD = r'''
echo "${DISPLAY-}" >"$1/display"; echo "$XDG_RUNTIME_DIR" >"$1/runtime"
echo "${WAYLAND_DISPLAY-}" >"$1/wayland"; echo "${DBUS_SESSION_BUS_ADDRESS-}" >"$1/bus"
awk -v runner="$PPID" -v me="$$" '$4 == runner && $1 != me { print $1, substr($2, 2, length($2) - 2) }' \
    /proc/[0-9]*/stat 2>/dev/null >"$1/children"
: a process that ended during the listing is no failure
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
        """XWayland needs mount namespaces (see session.py): without them its
        cases are skipped, and the whole test says so at the end."""
        if "--xwayland" in options and not CAN_UNSHARE:
            SKIPPED.append(f"{self.id()} {' '.join(options)}")
            return False
        return True

    def session(self, *options, script="true", runner=RUNNER, **kwargs):
        return subprocess.run([str(runner), *options, "--", "sh", "-c", script, "sh", str(self.work)],
                              capture_output=True, text=True, timeout=60, **kwargs)

    def noted(self, name):
        return (self.work / name).read_text().strip()

    def children(self):
        return [line.split(" ", 1) for line in self.noted("children").splitlines()]

    def assert_all_gone(self):
        display = self.noted("display")
        if display:
            number = display.lstrip(":")
            self.assertFalse(os.path.exists(f"/tmp/.X11-unix/X{number}"), f"the socket of {display} is still there")
            self.assertFalse(os.path.exists(f"/tmp/.X{number}-lock"), f"the lock of {display} is still there")
        for pid, name in self.children():
            self.assertTrue(session.gone(int(pid)), f"{name} ({pid}) still runs")
        self.assertFalse(os.path.exists(self.noted("runtime")), "XDG_RUNTIME_DIR is still there")

    def test_status_of_the_command_is_returned(self):
        for runner in (RUNNER, ALIAS):
            with self.subTest(runner=runner.name):
                self.assertEqual(self.session("--no-wm", script="exit 7", runner=runner).returncode, 7)

    # Each kind of session, started inside another one that stands for the
    # caller's own desktop: the session gets a display (and bus) of its own,
    # starts what it was asked to, and leaves nothing behind.
    def test_processes_are_stopped_afterwards(self):
        cases = [
            ((), {"Xvfb", "openbox"}),
            (("--no-wm",), {"Xvfb"}),
            (("--bus", "--a11y"), {"Xvfb", "openbox", "dbus-daemon"}),
            (("--wayland",), {"weston"}),
            (("--wayland", "--xwayland"), {"weston"}),
        ]
        for options, started in filter(lambda case: self.unless_unshare(case[0]), cases):
            with self.subTest(options=" ".join(options) or "default"):
                for name in ("display", "runtime", "wayland", "bus", "children"):
                    (self.work / name).unlink(missing_ok=True)
                outer = ('echo "$DISPLAY" >"$1/outer"; echo "$DBUS_SESSION_BUS_ADDRESS" >"$1/outer-bus"; '
                         'shift; exec "$@"')
                result = subprocess.run(
                    [str(RUNNER), "--no-wm", "--bus", "--", "sh", "-c", outer, "sh", str(self.work),
                     str(RUNNER), *options, "--", "sh", "-c", RECORD, "sh", str(self.work)],
                    capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                if "--wayland" not in options or "--xwayland" in options:
                    self.assertRegex(self.noted("display"), r"^:\d+$")
                    self.assertNotEqual(self.noted("display"), self.noted("outer"), "the caller's display was used")
                else:
                    self.assertEqual(self.noted("display"), "", "a Wayland session without XWayland has a DISPLAY")
                if "--wayland" in options:
                    self.assertTrue(self.noted("wayland"))
                    socket_path = Path(self.noted("runtime")) / self.noted("wayland")
                    self.assertTrue(socket_path.is_socket() or not socket_path.exists())
                if "--bus" in options:
                    self.assertTrue(self.noted("bus"))
                    self.assertNotEqual(self.noted("bus"), self.noted("outer-bus"), "the caller's bus was used")
                else:
                    self.assertEqual(self.noted("bus"), "", "a session bus nobody asked for")
                names = {name for _, name in self.children()}
                self.assertLessEqual(started, names, f"not among the runner's children: {self.children()}")
                self.assert_all_gone()

    # A runner stopped from outside (Ctrl+C, a test timeout) still cleans up, at once.
    def test_terminated_runner_cleans_up(self):
        for options in filter(self.unless_unshare, ((), ("--wayland", "--xwayland"))):
            with self.subTest(options=" ".join(options) or "default"):
                ready = self.work / "ready"
                ready.unlink(missing_ok=True)
                runner = subprocess.Popen([str(RUNNER), *options, "--", "sh", "-c",
                                           RECORD + 'touch "$1/ready"; exec sleep 30', "sh", str(self.work)])
                try:
                    session.wait_for("the command to start", ready.exists, 15)
                    runner.send_signal(signal.SIGTERM)
                    status = runner.wait(5)
                finally:
                    if runner.poll() is None:
                        runner.kill()
                        runner.wait()
                self.assertEqual(status, 143)
                self.assert_all_gone()

    # Compared with what X and weston themselves report.
    def test_dpi_and_screen_size_are_set(self):
        script = 'xrdb -query | grep "^Xft.dpi:"; xwininfo -root | grep -- "-geometry"'
        result = self.session("--dpi", "144", "--screen", "1600x1200", script=script)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"Xft\.dpi:\s*144\n")
        self.assertIn("-geometry 1600x1200+0+0", result.stdout)

        xwayland = ("--wayland", "--xwayland", "--dpi", "120", "--screen", "1280x800")
        if self.unless_unshare(xwayland):
            result = self.session(*xwayland, script=script)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertRegex(result.stdout, r"Xft\.dpi:\s*120\n")
            self.assertIn("-geometry 1280x800+0+0", result.stdout)

        # weston's screenshooter writes the whole output, in device pixels.
        for scale in (1, 2):
            with self.subTest(scale=scale):
                result = self.session("--wayland", "--screen", "1280x800", "--scale", str(scale),
                                      script='cd "$1" && rm -f *.png && weston-screenshooter && ls *.png')
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(png_size(self.work / result.stdout.split()[-1]), (1280 * scale, 800 * scale))

    # With the manager: it claims the screen and answers frame requests when
    # the command starts. Without: nothing claims the screen.
    def test_manager_is_ready_or_absent(self):
        ready = f'"{sys.executable}" -c "import os, session; session.wm_ready(os.environ[\'DISPLAY\'], 1)"'
        env = dict(os.environ, PYTHONPATH=str(HERE))
        result = self.session(script=ready, env=env)
        self.assertEqual(result.returncode, 0, f"with openbox, not ready when the command started: {result.stderr}")
        result = self.session("--no-wm", script='xprop -root _NET_SUPPORTING_WM_CHECK')
        self.assertNotIn("window id", result.stdout, "with --no-wm, a manager claims the screen")

    # The caller's display and bus never reach the command; its Qt settings do.
    def test_environment_of_the_command(self):
        env = dict(os.environ, DISPLAY=":4242", WAYLAND_DISPLAY="elsewhere", DBUS_SESSION_BUS_ADDRESS="unix:path=/x",
                   QT_QPA_PLATFORM="xcb")
        result = self.session("--no-wm", env=env, script=(
            'echo "$DISPLAY|${WAYLAND_DISPLAY-unset}|${DBUS_SESSION_BUS_ADDRESS-unset}|$QT_QPA_PLATFORM"'))
        display, wayland, bus, platform = result.stdout.strip().split("|")
        self.assertRegex(display, r"^:\d+$")
        self.assertNotEqual(display, ":4242")
        self.assertEqual((wayland, bus, platform), ("unset", "unset", "xcb"))

    def test_runtime_folder_is_private(self):
        for options in (("--no-wm",), ("--wayland",)):
            with self.subTest(options=" ".join(options)):
                result = self.session(*options, script='stat -c "%a %u" "$XDG_RUNTIME_DIR"')
                self.assertEqual(result.stdout.strip(), f"700 {os.getuid()}")

    def test_accessibility_bus_answers(self):
        result = self.session("--no-wm", "--a11y", script=(
            "dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout.strip(), r"^unix:")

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
    CAN_UNSHARE = session._can_unshare()
    result = unittest.main(exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if SKIPPED:
        print("SKIP: no mount namespaces here (unshare -m), so no XWayland; not run:", *SKIPPED,
              sep="\n  ", file=sys.stderr)
        sys.exit(77)
