#!/usr/bin/python3
"""What a desktop and Debian see of coordboard: the desktop entry, the icons,
and the .deb that CPack makes from the build tree, unpacked and started.

Usage: test_package.py BUILD_DIR SOURCE_DIR VERSION [unittest arguments]
The .deb is made in a temporary folder and never installed on this machine."""

import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import expected
import session as starter

BUILD = SOURCE = VERSION = None
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

# What the package needs to run, whatever else dpkg-shlibdeps finds: the
# libraries by soname; their packages' names differ between releases
# (libqt6core6 became libqt6core6t64) and are asked of dpkg.
NEEDED_LIBRARIES = ("libQt6Widgets.so.6", "libQt6Gui.so.6", "libQt6Core.so.6", "libc.so.6", "libstdc++.so.6",
                    "libxcb.so.1", "libxcb-randr.so.0")


def packages_of_libraries(binary, sonames):
    """{soname: the package that installed the file the binary loads for it}."""
    ldd = subprocess.run(["ldd", str(binary)], check=True, capture_output=True, text=True).stdout
    loaded = dict(re.findall(r"^\s*(\S+) => (/\S+)", ldd, re.M))
    packages = {}
    for soname in sonames:
        path = Path(loaded[soname])
        # dpkg knows a file by the path its package ships, under /usr or not.
        candidates = {str(path), str(path.resolve())}
        candidates |= {c.removeprefix("/usr") if c.startswith("/usr/") else "/usr" + c for c in set(candidates)}
        for candidate in sorted(candidates):
            owner = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
            if owner.returncode == 0:
                packages[soname] = owner.stdout.split(":")[0]
                break
        else:
            raise AssertionError(f"no package owns {path}")
    return packages


def library_search_paths(binary):
    """The RPATH and RUNPATH entries the binary carries, as readelf reads them."""
    dynamic = subprocess.run(["readelf", "-d", str(binary)], check=True, capture_output=True, text=True).stdout
    return re.findall(r"\((?:RPATH|RUNPATH)\)\s+Library r(?:un)?path: \[(.*)\]", dynamic)


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError("not a PNG file")
    return struct.unpack(">II", data[16:24])


def rgba(path):
    return subprocess.run(["convert", str(path), "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout


def desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str  # keys are case-sensitive: Name[ru]
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


class DesktopEntryTest(unittest.TestCase):
    TOOLS = ("desktop-file-validate",)

    def setUp(self):
        self.path = Path(BUILD) / "packaging" / "coordboard.desktop"

    def test_validates_without_a_remark(self):
        # Hints count too: each one is something a menu shows wrongly.
        result = subprocess.run(["desktop-file-validate", str(self.path)], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_keys(self):
        entry = desktop_entry(self.path)
        expected = {
            "Type": "Application",
            "Version": "1.0",  # the desktop entry format's, not ours
            "Exec": "coordboard",
            "Icon": "coordboard",
            "Terminal": "false",
            "X-Coordboard-Version": VERSION,
        }
        for key, value in expected.items():
            with self.subTest(key=key):
                self.assertEqual(entry.get(key), value)
        for key in ("Name", "Name[ru]", "Comment", "Comment[ru]"):
            with self.subTest(key=key):
                self.assertTrue(entry.get(key, "").strip())
        self.assertRegex(entry["Name[ru]"] + entry["Comment[ru]"], "[а-яА-Я]")
        self.assertIn("Development", entry["Categories"].split(";"))


class IconTest(unittest.TestCase):
    TOOLS = ("rsvg-convert", "convert")

    def test_pngs_are_renderings_of_the_svg(self):
        icons = Path(SOURCE) / "packaging" / "icons"
        with tempfile.TemporaryDirectory() as tmp:
            for size in ICON_SIZES:
                with self.subTest(size=size):
                    committed = icons / f"coordboard-{size}.png"
                    self.assertEqual(png_size(committed.read_bytes()), (size, size))
                    fresh = Path(tmp) / f"{size}.png"
                    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size),
                                    str(icons / "coordboard.svg"), "-o", str(fresh)], check=True)
                    # Another renderer release may round edges differently.
                    a, b = rgba(committed), rgba(fresh)
                    self.assertEqual(len(a), len(b))
                    worst = max(abs(x - y) for x, y in zip(a, b))
                    self.assertLessEqual(worst, 24, f"re-render with: rsvg-convert -w {size} -h {size} "
                                                    f"packaging/icons/coordboard.svg -o {committed.name}")


XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"


class MetainfoTest(unittest.TestCase):
    """The AppStream file as `cmake --install` puts it, checked by appstreamcli
    and against the files it speaks of."""
    TOOLS = ("appstreamcli", "cmake")

    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="coordboard-install-"))
        subprocess.run(["cmake", "--install", BUILD, "--prefix", str(cls.tmp)], check=True, capture_output=True)
        found = list((cls.tmp / "share" / "metainfo").glob("*.metainfo.xml"))
        assert len(found) == 1, found
        cls.path = found[0]
        cls.root = ElementTree.parse(cls.path).getroot()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_validates(self):
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", str(self.path)],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        issues = re.findall(r"^[EWIP]: .*$", result.stdout, re.M)
        version = subprocess.run(["appstreamcli", "--version"], capture_output=True, text=True).stdout
        if tuple(map(int, re.search(r"(\d+)\.(\d+)", version).groups())) < (1, 0):
            # <developer id><name> replaced <developer_name> in AppStream 1.0,
            # which warns of the old tag; 0.16 only says it knows no such tag.
            issues = [line for line in issues if not re.fullmatch(r"I: [^:]+:\d+: unknown-tag developer", line)]
        self.assertEqual(issues, [], result.stdout)

    def test_names_what_is_installed(self):
        self.assertEqual(self.path.name, self.root.findtext("id") + ".metainfo.xml")
        launchable = self.root.find("launchable[@type='desktop-id']").text
        self.assertTrue((self.tmp / "share" / "applications" / launchable).is_file(), launchable)
        self.assertTrue((self.tmp / "bin" / self.root.findtext("provides/binary")).is_file())
        self.assertEqual(self.root.find("releases/release").get("version"), VERSION, "the newest release")
        image = self.root.find("screenshots/screenshot/image")
        self.assertTrue(image.text.endswith("/docs/screenshot.png"), image.text)
        self.assertEqual((int(image.get("width")), int(image.get("height"))),
                         png_size((Path(SOURCE) / "docs" / "screenshot.png").read_bytes()))

    def test_licence_and_rating(self):
        licence = (Path(SOURCE) / "LICENSE").read_text().splitlines()[0]
        self.assertEqual(f"{self.root.findtext('project_license')} License", licence)
        self.assertIsNotNone(self.root.find("content_rating[@type='oars-1.1']"))

    def test_english_and_russian(self):
        for element in ("name", "summary", "description/p"):
            with self.subTest(element=element):
                languages = {item.get(XML_LANG) for item in self.root.findall(element)}
                self.assertEqual(languages, {None, "ru"})
                russian = "".join(item.text for item in self.root.findall(element) if item.get(XML_LANG) == "ru")
                self.assertRegex(russian, "[а-яА-Я]")


class DebianPackageTest(unittest.TestCase):
    TOOLS = ("cpack", "dpkg", "dpkg-deb", "dpkg-shlibdeps", "ldd", "readelf", "fakeroot", "lintian", "Xvfb",
             "openbox", "xrdb", "dbus-daemon", "wmctrl", "import")

    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="coordboard-deb-"))
        result = subprocess.run(["cpack", "-G", "DEB", "--config", str(Path(BUILD) / "CPackConfig.cmake"),
                                 "-B", str(cls.tmp / "out")], capture_output=True, text=True)
        if result.returncode != 0:
            shutil.rmtree(cls.tmp)
            raise AssertionError("cpack failed:\n" + result.stdout + result.stderr)
        debs = list((cls.tmp / "out").glob("*.deb"))
        assert len(debs) == 1, debs
        cls.deb = debs[0]
        cls.root = cls.tmp / "root"
        subprocess.run(["dpkg-deb", "-x", str(cls.deb), str(cls.root)], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", str(self.deb), name], check=True, capture_output=True,
                              text=True).stdout.strip()

    def test_file_name_and_fields(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True,
                              text=True).stdout.strip()
        version = self.field("Version")
        self.assertRegex(version, rf"^{re.escape(VERSION)}-\d+$")
        self.assertEqual(self.deb.name, f"coordboard_{version}_{arch}.deb")
        for name, wanted in (("Package", "coordboard"), ("Architecture", arch), ("Section", "utils")):
            with self.subTest(field=name):
                self.assertEqual(self.field(name), wanted)
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^<>@]+@[^<>@]+>$")
        self.assertNotIn("Homepage", subprocess.run(["dpkg-deb", "-f", str(self.deb)], capture_output=True,
                                                    text=True).stdout)
        description = self.field("Description").splitlines()
        self.assertGreater(len(description), 1, "an extended description")

    def test_depends_are_computed_and_name_the_font(self):
        depends = {re.sub(r"\s*\(.*\)", "", item.strip()): item.strip()
                   for item in self.field("Depends").split(",")}
        self.assertIn("fonts-liberation2", depends)
        packages = packages_of_libraries(self.root / "usr/bin/coordboard", NEEDED_LIBRARIES)
        for library, package in packages.items():
            with self.subTest(library=library, package=package):
                # dpkg-shlibdeps writes a lowest version; a hand-written list rarely does.
                self.assertRegex(depends.get(package, ""), rf"^{re.escape(package)}( \(>= [^)]+\))?$")
        self.assertRegex(depends[packages["libQt6Widgets.so.6"]], r"\(>= 6\.")

    def test_recommends_the_wayland_plugin(self):
        # Loaded by Qt at run time: no library dependency names it.
        recommends = [item.strip() for item in self.field("Recommends").split(",")]
        self.assertIn("qt6-wayland", recommends)

    def test_contents(self):
        listing = subprocess.run(["dpkg-deb", "-c", str(self.deb)], check=True, capture_output=True,
                                 text=True).stdout
        entries = {}
        for line in listing.splitlines():
            mode, owner, *_, name = line.split(None, 5)
            entries[name.removeprefix(".")] = (mode, owner)
        expected = {
            "/usr/bin/coordboard": "-rwxr-xr-x",
            "/usr/share/applications/coordboard.desktop": "-rw-r--r--",
            "/usr/share/icons/hicolor/scalable/apps/coordboard.svg": "-rw-r--r--",
            "/usr/share/doc/coordboard/copyright": "-rw-r--r--",
            "/usr/share/doc/coordboard/changelog.Debian.gz": "-rw-r--r--",
            "/usr/share/man/man1/coordboard.1.gz": "-rw-r--r--",
        }
        metainfo = [path for path in entries if path.startswith("/usr/share/metainfo/")
                    and path.endswith(".metainfo.xml")]
        self.assertEqual(len(metainfo), 1, metainfo)
        expected.update({f"/usr/share/icons/hicolor/{n}x{n}/apps/coordboard.png": "-rw-r--r--" for n in ICON_SIZES})
        for path, mode in expected.items():
            with self.subTest(path=path):
                self.assertEqual(entries.get(path), (mode, "root/root"))
        for path, (mode, owner) in entries.items():
            with self.subTest(path=path):
                self.assertTrue(path.startswith("/usr/"), "everything under /usr")
                self.assertEqual(owner, "root/root")
                if mode.startswith("d"):
                    self.assertEqual(mode, "drwxr-xr-x")

    def test_unpacked_files(self):
        for size in ICON_SIZES:
            with self.subTest(icon=size):
                png = self.root / f"usr/share/icons/hicolor/{size}x{size}/apps/coordboard.png"
                self.assertEqual(png_size(png.read_bytes()), (size, size))
        binary = self.root / "usr/bin/coordboard"
        kind = subprocess.run(["file", "-b", str(binary)], capture_output=True, text=True).stdout
        self.assertIn("ELF 64-bit", kind)
        self.assertIn("stripped", kind)
        self.assertNotIn("not stripped", kind)
        # Its libraries are the system's: a search path of its own would make
        # the loader look elsewhere first, and an empty entry in one means the
        # current directory. The build tree's program is the one ./run starts.
        for program in (binary, Path(BUILD) / "coordboard"):
            with self.subTest(program=str(program)):
                self.assertEqual(library_search_paths(program), [])
        entry = desktop_entry(self.root / "usr/share/applications/coordboard.desktop")
        self.assertTrue((self.root / "usr/bin" / entry["Exec"].split()[0]).is_file())
        self.assertEqual(subprocess.run(["gzip", "-t", str(self.root / "usr/share/doc/coordboard/changelog.Debian.gz")]
                                        ).returncode, 0)

    def test_lintian_finds_no_error(self):
        result = subprocess.run(["lintian", "--no-tag-display-limit", str(self.deb)], capture_output=True, text=True)
        tags = [line for line in result.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
        for line in tags:
            print("lintian:", line, file=sys.stderr)
        errors = [line for line in tags if line.startswith("E: ")]
        self.assertEqual(errors, [])
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_unpacked_program_opens_and_closes_its_window(self):
        with starter.Session(starter.X11(dpi=96, bus=True)) as session:
            program = session.start([str(self.root / "usr/bin/coordboard")])
            window = session.find_window("Форма1")
            shot = Path(BUILD) / "tests" / "packaging" / "package-window.png"
            width, height = starter.screenshot(session, window, str(shot))
            with session.x() as dpy:
                left, right, top, bottom = dpy.create_resource_object("window", window).get_full_property(
                    dpy.intern_atom("_NET_FRAME_EXTENTS"), 0).value
            # The client area is the layout's size in twips at 15 per pixel.
            client_width, client_height = expected.load().startup(96).client_size
            self.assertEqual((width, height), (client_width + left + right, client_height + top + bottom))
            self.assertEqual(png_size(shot.read_bytes()), (width, height))
            session.run(["wmctrl", "-c", "Форма1"], check=True)
            try:
                status = program.wait(10)
            except subprocess.TimeoutExpired:
                self.fail("the program still runs 10 s after its window was closed")
            self.assertEqual(status, 0)


def skip_without_tools(names):
    for case in (DesktopEntryTest, IconTest, MetainfoTest, DebianPackageTest):
        if not names or any(name.split(".")[0] == case.__name__ for name in names):
            starter.skip_if_missing(*case.TOOLS)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    BUILD, SOURCE, VERSION = sys.argv[1:4]
    del sys.argv[1:4]
    skip_without_tools([arg for arg in sys.argv[1:] if not arg.startswith("-")])
    unittest.main(verbosity=2)
