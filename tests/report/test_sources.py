#!/usr/bin/python3
"""Where the report says its numbers come from, on real sessions: for each
setup of the table, --print names the DPI's source, the monitor and the
manager that an independent reading finds (xrdb, the XSETTINGS owner's
property, `xrandr --listmonitors`, the manager's own EWMH name,
wayland-info), gives each label's pixels as its twips over the factor, and
says the same numbers in JSON and Markdown as in text. On one setup the
shown window's frame is compared with _NET_FRAME_EXTENTS and the labels'
accessible descriptions are read over AT-SPI; under a Russian locale the
menu and --help are Russian while the captions stay as they are.

Usage: test_sources.py PROGRAM TestCase [unittest arguments]"""

import dataclasses
import json
import os
import re
import subprocess
import sys
import unittest
from typing import Callable

import board
import report
from board import BOARD, starter
from session.outputs import true_scale
from session.xsettings import read_settings

PROGRAM = None


@dataclasses.dataclass
class Case:
    name: str
    setup: Callable[[], object]
    env: dict = dataclasses.field(default_factory=dict)
    # Run in the session before the program: X settings, RandR monitors.
    prepare: Callable = None
    # The DPI's source as the report words it, a pattern.
    dpi_source: str = None
    # What the desktop set, where Qt takes it otherwise (a pattern), or None
    # where the report must not say it.
    desktop_dpi: str = None


def xsettings(values):
    return lambda session: session.start_settings(values)


def split_monitors(session):
    for command in (["xrandr", "--setmonitor", "LEFT", "1280/338x1600/211+0+0", "none"],
                    ["xrandr", "--setmonitor", "*RIGHT", "1280/338x1600/211+1280+0", "screen"]):
        session.run(command, check=True, capture_output=True)


# Every desktop has a session bus: without one, each Qt program's accessibility
# would autolaunch a bus of its own through dbus-launch, which once held a
# --print for a minute under the sanitizers.
CASES = [
    Case("no Xft.dpi, openbox", lambda: starter.X11(dpi=None, wm="openbox", bus=True),
         dpi_source=r"Qt's default: the desktop sets no Xft\.dpi resource and no XSETTINGS Xft/DPI"),
    Case("xrdb Xft.dpi 120", lambda: starter.X11(dpi=120, wm="openbox", bus=True),
         dpi_source=r"the Xft\.dpi resource in RESOURCE_MANAGER"),
    Case("XSETTINGS 147456", lambda: starter.X11(dpi=96, wm="openbox", bus=True),
         prepare=xsettings({"Xft/DPI": 147456}),
         dpi_source=r"XSETTINGS Xft/DPI 147456, in 1/1024 dpi"),
    # 105.6 dpi: Qt cuts it to 105, and the board with it.
    Case("XSETTINGS 108134", lambda: starter.X11(dpi=96, wm="openbox", bus=True),
         prepare=xsettings({"Xft/DPI": 108134}),
         dpi_source=r"XSETTINGS Xft/DPI 108134, in 1/1024 dpi",
         desktop_dpi=r"XSETTINGS Xft/DPI 108134 is 105\.6 dpi; Qt takes it cut to 105"),
    Case("QT_FONT_DPI over Xft.dpi", lambda: starter.X11(dpi=120, wm="openbox", bus=True),
         env={"QT_FONT_DPI": "144"},
         dpi_source=r"QT_FONT_DPI=144"),
    Case("no manager", lambda: starter.X11(dpi=96, wm=None, bus=True)),
    Case("twm", lambda: starter.X11(dpi=96, wm="twm", bus=True)),
    Case("kwin_x11", lambda: starter.X11(dpi=96, wm="kwin_x11", bus=True)),
    Case("i3", lambda: starter.X11(dpi=96, wm="i3", bus=True)),
    Case("two monitors, the second primary", lambda: starter.X11(dpi=96, wm="openbox", screen="2560x1600", bus=True),
         prepare=split_monitors),
    Case("weston at scale 2", lambda: starter.Weston(scale=2),
         dpi_source=r"Qt's default for a Wayland output, which tells no DPI"),
    Case("sway at 1.5", lambda: starter.Sway(scale=1.5),
         dpi_source=r"Qt's default for a Wayland output, which tells no DPI"),
]


def number_of(caption):
    last = caption.rsplit(" ", 1)[-1]
    return float("nan") if last == "NaN" else float(last)


class SourcesTest(unittest.TestCase):

    def test_sources_table(self):
        board.skip_unless_tools()
        starter.skip_if_missing("xrdb", "xrandr", "xsettingsd", "wayland-info")
        summary = []
        for case in CASES:
            with self.subTest(case=case.name):
                try:
                    with starter.Session(case.setup()) as session:
                        if case.prepare:
                            case.prepare(session)
                        printed = {form: self.print(session, case, form) for form in ("text", "json", "markdown")}
                        self.check(session, case, printed)
                        summary.append((case.name, printed["text"]))
                except starter.Missing as missing:
                    print(f"{case.name}: skipped, {missing}", file=sys.stderr)
        for name, text in summary:
            parsed = report.parse(text)
            print(f"\n{name}: {parsed.header}\n  DPI: {parsed.sources['DPI']}\n  Monitor: {parsed.sources['Monitor']}"
                  f"\n  m10: {parsed.sources['m10']}", file=sys.stderr)

    def print(self, session, case, form):
        result = session.run(["env", *(f"{k}={v}" for k, v in case.env.items()), session.reachable(PROGRAM),
                              "--print", "--format", form], capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def check(self, session, case, printed):
        text = report.parse(printed["text"])
        sources, texts = text.sources, text.texts
        on_x = isinstance(session.setup, starter.X11)

        # The DPI and its source.
        factor = number_of(texts["m31"])
        dpi = 1440 / factor
        if case.dpi_source:
            self.assertRegex(sources["DPI"], rf"^\S+ dpi \({case.dpi_source}\)", sources["DPI"])
        if case.desktop_dpi:
            self.assertRegex(sources["Desktop's DPI"], case.desktop_dpi)
        else:
            self.assertNotIn("Desktop's DPI", sources)
        if on_x:
            self.assertEqual(round(dpi), self.x_dpi(session, case), sources["DPI"])

        # The monitor m40 measured, as xrandr or wayland-info names it.
        height, width = map(int, re.findall(r"\d+", texts["m40"]))
        if on_x:
            name, x, y, w, h, mm = self.primary_monitor(session)
            self.assertEqual((width, height), (w, h))
            self.assertTrue(sources["Monitor"].startswith(f"{name} {w}x{h}+{x}+{y} ("), sources["Monitor"])
            self.assertIn(f"; monitor {name} {w}x{h};", text.header)
            physical = re.search(r"; physical (\S+)(?: x (\S+))? dpi$", sources["DPI"])
            self.assertIsNotNone(physical, sources["DPI"])
            across, down = float(physical[1]), float(physical[2] or physical[1])
            self.assertAlmostEqual(across, w * 25.4 / mm[0], places=3)
            self.assertAlmostEqual(down, h * 25.4 / mm[1], places=3)
        else:
            outputs = session.outputs()
            self.assertEqual(len(outputs), 1, outputs)
            output = outputs[0]
            mode = f"{output.mode[0]}x{output.mode[1]}"
            self.assertEqual((width, height), tuple(output.mode))
            self.assertTrue(sources["Monitor"].startswith(f"{output.name} {mode} ("), sources["Monitor"])
            self.assertIn(f"; output {output.name} {mode};", text.header)
            scale = float(sources["Output scale"].split(" ", 1)[0])
            self.assertAlmostEqual(scale, true_scale(output), places=6)

        # The manager by its own name.
        if on_x:
            running = session.setup.wm is not None
            said = board.manager_name(session) if running else None
            expected = said or ("unnamed" if running else "none")
            self.assertEqual(sources["Window manager"], expected)
            self.assertIn(f"; window manager {expected};", text.header)
        else:
            self.assertEqual(sources["Compositor"], "unnamed")

        # Pixels beside twips: the label's number over the factor of its axis.
        axis_factor = {"m1": factor, "m3": factor, "m5": factor, "m7": factor, "m10": factor,
                       "m2": number_of(texts["m30"]), "m4": number_of(texts["m30"]), "m6": number_of(texts["m30"]),
                       "m8": number_of(texts["m30"]), "m11": number_of(texts["m30"])}
        for name, per_pixel in axis_factor.items():
            value = number_of(texts[name])
            if value != value:  # NaN: an unknown frame
                self.assertIn(": unknown: ", sources[name])
                continue
            pixels = re.search(r": (\S+) twips = (\S+) px", sources[name])
            self.assertIsNotNone(pixels, sources[name])
            self.assertEqual(float(pixels[1]), value)
            self.assertAlmostEqual(float(pixels[2]), round(value / per_pixel, 2), places=2, msg=sources[name])

        # The same numbers in JSON and Markdown.
        data = json.loads(printed["json"])
        self.assertEqual(data["header"], text.header)
        self.assertEqual([(label["name"], label["text"]) for label in data["labels"]], text.labels)
        for label in data["labels"]:
            if "value" in label and label["value"] is not None:
                self.assertEqual(label["value"], number_of(label["text"]))
            if label.get("pixels") is not None:
                self.assertIn(f" = {label['pixels']:g} px", sources[label["name"]])
        self.assertEqual((data["monitor"]["width"], data["monitor"]["height"]), (width, height))
        self.assertAlmostEqual(data["twipsPerPixel"]["dpiY"], dpi, places=3)
        markdown = printed["markdown"].split("\n")
        self.assertEqual(markdown[0], "**" + re.sub(r"([\\`*_\[\]<>|#])", r"\\\1", text.header) + "**")
        rows = [row for row in markdown if row.startswith("| m")]
        self.assertEqual([re.sub(r"\\(.)", r"\1", row.split(" | ")[1]) for row in rows], [t for _, t in text.labels])

    @staticmethod
    def x_dpi(session, case):
        """The DPI the desktop sets, read as a desktop's programs read it:
        QT_FONT_DPI over XSETTINGS Xft/DPI (whole dpi, as Qt takes it) over
        the Xft.dpi resource (rounded, as Qt rounds it); Qt's 96 without any."""
        if "QT_FONT_DPI" in case.env:
            return int(case.env["QT_FONT_DPI"])
        with session.x() as dpy:
            owner = dpy.get_selection_owner(dpy.intern_atom("_XSETTINGS_S0"))
            if owner != starter.X.NONE:
                prop = owner.get_full_property(dpy.intern_atom("_XSETTINGS_SETTINGS"), starter.X.AnyPropertyType)
                dpi = read_settings(bytes(prop.value)).get("Xft/DPI")
                if dpi:
                    return dpi // 1024
        resources = session.run(["xrdb", "-query"], capture_output=True, text=True, check=True).stdout
        found = re.search(r"^Xft\.dpi:\s*(\S+)$", resources, re.M)
        return round(float(found[1])) if found else 96

    @staticmethod
    def primary_monitor(session):
        """(name, x, y, width, height, (width, height) in mm) of the monitor
        `xrandr --listmonitors` stars, or its first when none is starred."""
        listed = session.run(["xrandr", "--listmonitors"], capture_output=True, text=True, check=True).stdout
        monitors = []
        for line in listed.splitlines()[1:]:
            flags, name, w, w_mm, h, h_mm, x, y = re.fullmatch(
                r"\s*\d+: ([+*]*)(\S+) (\d+)/(\d+)x(\d+)/(\d+)\+(\d+)\+(\d+).*", line).groups()
            monitors.append(("*" in flags, (name, int(x), int(y), int(w), int(h), (int(w_mm), int(h_mm)))))
        starred = [monitor for star, monitor in monitors if star]
        return (starred or [m for _, m in monitors])[0]


class ShownWindowTest(unittest.TestCase):
    """openbox: the frame the report says is the one the manager sets on the
    shown window, and each report label's accessible description says its
    meaning and pixels."""

    def test_frame_and_descriptions(self):
        board.skip_unless_tools()
        starter.skip_if_missing("xprop")
        with starter.Session(starter.X11(dpi=120, a11y=True)) as session:
            board.enable_accessibility(session)
            printed = session.run([PROGRAM, "--print"], capture_output=True, text=True, timeout=30)
            self.assertEqual(printed.returncode, 0, printed.stderr)
            sources = report.parse(printed.stdout).sources
            process = session.start([PROGRAM])
            wid = session.find_window("Форма1")
            extents = session.run(["xprop", "-id", str(wid), "-notype", "_NET_FRAME_EXTENTS"],
                                  capture_output=True, text=True, check=True).stdout
            left, right, top, bottom = map(int, re.search(r"= (\d+), (\d+), (\d+), (\d+)", extents).groups())
            self.assertTrue(sources["Frame"].startswith(f"left {left}, top {top}, right {right}, bottom {bottom} px"),
                            (sources["Frame"], extents))
            accessible = board.Accessible(process, board.Geometry(120))
            described = starter.wait_for("the labels' descriptions", lambda: (lambda d: all(d.values()) and d)(
                accessible.descriptions()))
            for name in board.REPORT_LABELS:
                self.assertEqual(described[name], sources[name], name)


class LocaleTest(unittest.TestCase):
    """The program's own words follow the locale; the window's captions and
    the report's label lines do not. (The menu's entries, which AT-SPI does
    not show for Qt's popup, are checked in process: tst_words.)"""

    def test_help_and_captions_by_locale(self):
        board.skip_unless_tools()
        starter.skip_if_missing("locale")
        if "ru_RU.utf8" not in subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout:
            self.skipTest("no ru_RU.UTF-8 locale")
        cases = [("C.UTF-8", "Options:", "unknown option '-x'"),
                 ("ru_RU.UTF-8", "Параметры:", "неизвестный параметр '-x'")]
        with starter.Session(starter.X11(dpi=96, a11y=True)) as session:
            board.enable_accessibility(session)
            printed, shown = {}, {}
            for lang, options, misuse in cases:
                with self.subTest(lang=lang):
                    env = {**os.environ, "LANG": lang, "LC_ALL": lang}
                    usage = subprocess.run([PROGRAM, "--help"], env=env, capture_output=True, text=True)
                    self.assertIn(f"\n{options}\n", usage.stdout)
                    wrong = subprocess.run([PROGRAM, "-x"], env=env, capture_output=True, text=True)
                    self.assertEqual((wrong.returncode, wrong.stderr.count("\n")), (2, 1), wrong.stderr)
                    self.assertTrue(wrong.stderr.startswith(f"coordboard: {misuse} (coordboard --help "),
                                    wrong.stderr)
                    run = session.run(["env", f"LANG={lang}", f"LC_ALL={lang}", PROGRAM, "--print"],
                                      capture_output=True, text=True, timeout=30)
                    printed[lang] = report.parse(run.stdout).labels
                    process = session.start([PROGRAM], extra_env={"LANG": lang, "LC_ALL": lang})
                    session.find_window("Форма1")
                    accessible = board.Accessible(process, board.Geometry(96))
                    shown[lang] = starter.wait_for("the labels", lambda: (lambda t: all(
                        not v.startswith("<") for v in t.values()) and t)(accessible.labels()))
                    process.terminate()
                    process.wait(10)
            self.assertEqual(printed["C.UTF-8"], printed["ru_RU.UTF-8"])
            self.assertEqual(shown["C.UTF-8"], shown["ru_RU.UTF-8"])
            for name, control in BOARD.controls.items():
                if control.kind == "Label" and name not in board.REPORT_LABELS:
                    self.assertEqual(shown["ru_RU.UTF-8"][name], control.caption)


if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
