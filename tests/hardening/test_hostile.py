#!/usr/bin/python3
"""The real program in a hostile desktop: thousands of random clicks and keys,
its window manager killed and restarted under it, odd locales and a missing
XDG_RUNTIME_DIR. Each runs on a private X server with openbox and a private
session bus; the labels are read over AT-SPI, as a screen reader reads them.

Usage: test_hostile.py PROGRAM TestCase [unittest arguments]"""

import contextlib
import os
import random
import shutil
import signal
import subprocess
import sys
import time
import unittest

import board
from board import starter

TITLE = "Форма1"


@contextlib.contextmanager
def watched_program(dpi):
    """The program in a session with openbox and assistive technology on:
    (session, process, its window, the board's geometry at dpi, the program
    over AT-SPI, the labels as first read). The session ends on the way out."""
    geometry = board.Geometry(dpi)
    with starter.Session(starter.X11(dpi=dpi, a11y=True)) as session:
        board.enable_accessibility(session)
        process = session.start([PROGRAM], stderr=subprocess.PIPE)
        wid = session.find_window(TITLE)
        seen = board.Accessible(process, geometry)
        yield session, process, wid, geometry, seen, seen.labels()


def close_and_wait(test, session, process, how):
    """Closes the window the way a person would and expects status 0."""
    if how == "wmctrl":
        session.run(["wmctrl", "-c", TITLE], check=True)
    try:
        status = process.wait(10)
    except subprocess.TimeoutExpired:
        test.fail(f"still running 10 s after closing with {how}")
    test.assertEqual(status, 0, f"exit status after closing with {how}: expected 0, got {status}")


def drain(process):
    """What the ended program wrote to stderr."""
    with process.stderr:
        return process.stderr.read().decode(errors="replace")


def sanitized(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return "libasan" in maps.read()


class RandomInputTest(unittest.TestCase):
    """Random clicks and keys over the window never end the program, never
    change what a label says and never make it grow. The exit button is never
    clicked, and Space or Return go only to a widget the driver just clicked,
    so nothing random may close the window."""

    EVENTS = 2000
    WARM_UP = 200  # first use of fonts, pixmaps, focus frames and the bus
    SEED = int(os.environ.get("COORDBOARD_RANDOM_SEED", "20260613"))
    TIME_LIMIT = 120.0
    GROWTH_LIMIT_KIB = 1024
    LETTERS = [chr(c) for c in range(ord("a"), ord("z") + 1)]
    MOVING_KEYS = [("Tab", False), ("Tab", True), ("Up", False), ("Down", False), ("Left", False), ("Right", False)]

    def test_random_clicks_and_keys(self):
        with watched_program(96) as (session, process, wid, geometry, seen, before):
            x_input = board.Input(session)
            try:
                size = x_input.size(wid)
                corner = x_input.client_corner(wid)
                plan = self.plan(geometry, size)
                focusable = seen.focusable()
                started = time.monotonic()
                self.send(x_input, corner, plan[:self.WARM_UP], seen, focusable)
                baseline = board.resident_kib(process.pid)
                self.send(x_input, corner, plan[self.WARM_UP:], seen, focusable)
                duration = time.monotonic() - started
                final = board.resident_kib(process.pid)
                self.assertIsNone(process.poll(), "the program ended during the random input")
                after = seen.labels()
                self.assertEqual(x_input.size(wid), size, "client size after the random input")
            finally:
                x_input.close()
            print(f"\n{self.EVENTS} events (seed {self.SEED}) in {duration:.1f} s; resident after "
                  f"{self.WARM_UP} events of warm-up {baseline} KiB, at the end {final} KiB "
                  f"(growth {final - baseline} KiB)", file=sys.stderr)
            for name in before:
                with self.subTest(label=name):
                    self.assertEqual(after[name], before[name], f"{name}: expected {before[name]!r}, got {after[name]!r}")
            self.assertLess(duration, self.TIME_LIMIT)
            if sanitized(process.pid):
                # AddressSanitizer holds freed memory in quarantine (up to
                # 256 MB): resident size says nothing there; LeakSanitizer does.
                print("  AddressSanitizer build: resident growth not checked", file=sys.stderr)
            else:
                self.assertLess(final - baseline, self.GROWTH_LIMIT_KIB,
                                f"resident memory grew by {final - baseline} KiB over "
                                f"{self.EVENTS - self.WARM_UP} events (limit {self.GROWTH_LIMIT_KIB} KiB)")
            # The exit button still works after all that.
            board_input = board.Input(session)
            try:
                x, y = geometry.centre("Комманда3")
                cx, cy = board_input.client_corner(wid)
                board_input.click(cx + x, cy + y)
            finally:
                board_input.close()
            close_and_wait(self, session, process, "a click on Выход")
            self.assertNotIn("coordboard:", drain(process))

    def plan(self, geometry, size):
        """The whole sequence, fixed by the seed: (kind, argument, widget the
        focus must be on first) triples."""
        rng = random.Random(self.SEED)
        exit_x, exit_y, exit_w, exit_h = geometry.rect("Комманда3")
        margin = 4
        focusable = [name for name, c in board.LAYOUT.items()
                     if c.kind in ("Button", "PictureBox") and name != "Комманда3"]

        def inside(name, x, y, inset):
            rx, ry, rw, rh = geometry.rect(name)
            return rx + inset <= x < rx + rw - inset and ry + inset <= y < ry + rh - inset

        def innermost(names):
            # A box inside another is above it; otherwise the layout lists the topmost first.
            inner = [n for n in names if board.LAYOUT[n].container in names]
            return (inner or names)[0]

        plan = []
        focus = None  # the widget a click surely gave the focus, while it surely has it
        while len(plan) < self.EVENTS:
            choice = rng.random()
            if choice < 0.45:
                if rng.random() < 0.4:
                    # Aimed at a button or picture box, so that the report
                    # handlers run often, not only where chance puts a click.
                    rx, ry, rw, rh = geometry.rect(rng.choice(focusable))
                    x, y = rx + rng.randrange(rw), ry + rng.randrange(rh)
                else:
                    x, y = rng.randrange(size[0]), rng.randrange(size[1])
                if (exit_x - margin <= x < exit_x + exit_w + margin
                        and exit_y - margin <= y < exit_y + exit_h + margin):
                    continue
                # Well inside a widget's edges the click surely focuses it;
                # anywhere else the focus is no longer sure.
                hits = [name for name in focusable if inside(name, x, y, 3)]
                near = [name for name in focusable if inside(name, x, y, -3)]
                focus = innermost(hits) if hits and set(near) == set(hits) else None
                plan.append(("click", (x, y), None))
            elif choice < 0.65:
                key, shift = rng.choice(self.MOVING_KEYS)
                plan.append(("key", (key, shift), None))
                focus = None
            elif choice < 0.85:
                plan.append(("key", (rng.choice(self.LETTERS), rng.random() < 0.3), None))
            elif focus:
                plan.append(("key", (rng.choice(["space", "Return"]), False), focus))
        return plan

    def send(self, x_input, corner, actions, seen, focusable):
        for i, (kind, argument, focus) in enumerate(actions):
            if focus:
                # Under a window manager a click waits in its grab until the
                # manager lets it through, while keys go straight on: a key
                # can overtake the click before it. So the click must have
                # landed before a key that presses whatever has the focus.
                starter.wait_for(f"{focus} to take the focus from a click",
                                  lambda: seen.has_focus(focusable[focus]), timeout=20, interval=0.002)
            if kind == "click":
                x_input.click(corner[0] + argument[0], corner[1] + argument[1], sync=False)
            else:
                x_input.key(*argument, sync=False)
            x_input.dpy.sync()
            if i % 100 == 99:
                # A round trip through the program's event loop: it has caught up.
                seen.frame().name
        seen.frame().name


class WindowManagerRestartTest(unittest.TestCase):
    """openbox killed under the running program and started again: the window
    stays, the buttons still work and closing still ends with status 0."""

    def test_killed_and_restarted(self):
        with watched_program(96) as (session, process, wid, geometry, seen, before):
            x_input = board.Input(session)
            try:
                session.stop_manager(signal.SIGKILL)
                # The server hands the window back to the root through the save-set.
                starter.wait_for("the window to be back on the root, viewable",
                                  lambda: x_input.parent(wid) == x_input.root() and x_input.viewable(wid))
                self.assertIsNone(process.poll(), "the program ended with its window manager")
                # The dead manager leaves the keyboard wherever the server
                # reverts it, at times nowhere, and Qt moves the focus on a
                # click only in an active window; with no manager nobody
                # else will hand the window the keyboard.
                x_input.focus(wid)
                self.press(process, x_input, wid, geometry, seen, before, "Комманда1", managed=False)

                session.start_manager()
                starter.wait_for("the new manager to frame the window",
                                  lambda: x_input.parent(wid) != x_input.root() and x_input.viewable(wid))
                for button in ("Комманда2", "Комманда4", "Комманда1"):
                    self.press(process, x_input, wid, geometry, seen, before, button, managed=True)
                self.assertEqual(x_input.size(wid), geometry.client_size)
            finally:
                x_input.close()
            close_and_wait(self, session, process, "wmctrl")
            self.assertNotIn("coordboard:", drain(process))

    def press(self, process, x_input, wid, geometry, seen, before, button, managed):
        with self.subTest(button=button, manager="restarted" if managed else "none"):
            cx, cy = x_input.client_corner(wid)
            x, y = geometry.centre(button)
            x_input.click(cx + x, cy + y)
            # The focus moving to the button shows the click arrived.
            starter.wait_for(f"{button} to take the focus", lambda: seen.focused(button), timeout=20)
            self.assertIsNone(process.poll(), f"the program ended after a click on {button}")
            after = seen.labels()
            for name in board.REPORT_LABELS:
                self.assertEqual(after[name], before[name], f"{name}: expected {before[name]!r}, got {after[name]!r}")


class EnvironmentTest(unittest.TestCase):
    """Locales with a decimal comma, the C locale and no XDG_RUNTIME_DIR give the
    same texts: a point in numbers, Cyrillic captions and title intact. At 108
    dpi twips per pixel is no whole number, so the decimal separator shows."""

    DPI = 108
    RU = "ru_RU.UTF-8"

    @classmethod
    def setUpClass(cls):
        cls.ru_problem = ensure_locale(cls.RU)
        cls.geometry = board.Geometry(cls.DPI)
        cls.session = cls.enterClassContext(starter.Session(starter.X11(dpi=cls.DPI, a11y=True)))
        board.enable_accessibility(cls.session)
        cls.reference = cls.observe({})

    @classmethod
    def observe(cls, changes, removed=()):
        """Starts the program with the environment changed, reads everything
        a person reads, closes it; returns what was read."""
        env = {k: v for k, v in cls.session.env.items() if k not in removed}
        env.update(changes)
        # Qt's fallback runtime folder goes into the session's own temporary folder.
        tmp = os.path.join(cls.session.tmp, "tmp")
        os.makedirs(tmp, exist_ok=True)
        env["TMPDIR"] = tmp
        process = subprocess.Popen([PROGRAM], env=env, stderr=subprocess.PIPE)
        cls.session.adopt(process)
        wid = cls.session.find_window(TITLE)
        seen = board.Accessible(process, cls.geometry)
        with cls.session.x() as dpy:
            window = dpy.create_resource_object("window", wid)
            title = window.get_full_property(dpy.intern_atom("_NET_WM_NAME"), dpy.intern_atom("UTF8_STRING"))
            geometry = window.get_geometry()
        read = {
            "labels": seen.labels(),
            "buttons": sorted(seen.buttons()),
            "frame": seen.frame().name,
            "title": title.value.decode() if title else None,
            "size": (geometry.width, geometry.height),
        }
        cls.session.run(["wmctrl", "-c", TITLE], check=True)
        try:
            read["status"] = process.wait(10)
        except subprocess.TimeoutExpired:
            read["status"] = "still running 10 s after closing"
        read["stderr"] = drain(process)
        return read

    def check(self, read, what):
        self.assertEqual(read["status"], 0, f"{what}: exit status")
        self.assertNotIn("coordboard:", read["stderr"], f"{what}: stderr")
        self.assertEqual(read["title"], TITLE, f"{what}: _NET_WM_NAME")
        self.assertEqual(read["frame"], TITLE, f"{what}: accessible window name")
        self.assertEqual(read["buttons"], sorted(board.BUTTON_CAPTIONS.values()), f"{what}: button captions")
        self.assertEqual(read["size"], self.geometry.client_size, f"{what}: client size")
        labels = read["labels"]
        self.assertEqual(labels["m30"], "twipsperpixelx= 13.333333", f"{what}: m30")
        self.assertEqual(labels["m31"], "twipsperpixely= 13.333333", f"{what}: m31")
        for name, control in board.LAYOUT.items():
            if control.kind == "Label" and name not in board.REPORT_LABELS:
                self.assertEqual(labels[name], control.caption, f"{what}: fixed caption of {name}")
        for name in board.REPORT_LABELS:
            self.assertFalse(labels[name].startswith("Метка"), f"{what}: {name} still reads {labels[name]!r}")
            self.assertNotIn(",", labels[name], f"{what}: {name} reads {labels[name]!r}")
        # Every other environment must read exactly what the plain one reads.
        self.assertEqual(labels, self.reference["labels"], what)

    def test_plain_environment(self):
        self.check(self.reference, "the test's own environment")

    def test_decimal_comma_locale(self):
        if self.ru_problem:
            self.skipTest(self.ru_problem)
        # The locale really does write numbers with a comma here (asked of a
        # new process: this one mapped the locale archive before it was made).
        point = subprocess.run(["locale", "decimal_point"], env=dict(os.environ, LC_ALL=self.RU),
                               capture_output=True, text=True).stdout.strip()
        self.assertEqual(point, ",", f"decimal point of {self.RU}")
        for variables in ({"LANG": self.RU, "LC_ALL": self.RU}, {"LANG": "C", "LC_NUMERIC": self.RU}):
            with self.subTest(env=variables):
                self.check(self.observe(variables, removed=("LC_ALL", "LANGUAGE")), f"with {variables}")

    def test_c_locale(self):
        for variables in ({"LANG": "C", "LC_ALL": "C"}, {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}):
            with self.subTest(env=variables):
                self.check(self.observe(variables), f"with {variables}")

    def test_no_xdg_runtime_dir(self):
        read = self.observe({}, removed=("XDG_RUNTIME_DIR",))
        self.check(read, "without XDG_RUNTIME_DIR")


def ensure_locale(name):
    """None when the locale can be used; otherwise why not. Made here when
    missing, which needs root and the locales package."""
    def available():
        wanted = name.lower().replace("-", "")
        listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
        return any(entry.lower().replace("-", "") == wanted for entry in listed)

    if available():
        return None
    language, charset = name.split(".")
    if os.geteuid() != 0:
        return f"{name} is not generated and making it needs root (localedef -i {language} -f {charset} {name})"
    if not shutil.which("localedef") or not os.path.exists(f"/usr/share/i18n/locales/{language}"):
        return f"{name} cannot be made: the locales package is not installed (scripts/install-deps test)"
    made = subprocess.run(["localedef", "-i", language, "-f", charset, name], capture_output=True, text=True)
    if made.returncode not in (0, 1) or not available():  # 1: made, with warnings
        return f"localedef could not make {name}: {made.stderr.strip()}"
    return None


if __name__ == "__main__":
    board.skip_unless_tools()
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
