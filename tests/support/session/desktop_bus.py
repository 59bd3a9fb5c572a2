#!/usr/bin/python3
"""What the session starter asks of mutter and KWin over their session bus
(run inside the session, as its user: a session bus admits no other).

    desktop_bus.py mutter-monitors physical|logical PRIMARY WxH@SCALE...
        the virtual monitors, each at its scale, side by side in that layout
        mode, the PRIMARY-th (from 1) primary, through
        org.gnome.Mutter.DisplayConfig, as GNOME's display settings do it
    desktop_bus.py mutter-shot FILE.ppm [CONNECTOR]
        the whole output (the primary monitor, or the monitor named) in
        device pixels, from mutter's screen cast
        (org.gnome.Mutter.ScreenCast, carried by PipeWire)
    desktop_bus.py kwin-shot FILE.ppm
        the whole output in device pixels, from org.kde.KWin.ScreenShot2
        (KWin started with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1); exit
        status 77 where KWin cannot take one (no OpenGL compositing)
    desktop_bus.py kwin-script FILE.js
        runs a KWin script once (its print() goes to KWin's own output)"""

import os
import re
import subprocess
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

STATE = "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})"
LAYOUT_MODES = {"logical": 1, "physical": 2}
UNAVAILABLE = 77  # what was asked cannot be had in this session at all


def connect():
    return Gio.DBusConnection.new_for_address_sync(
        os.environ["DBUS_SESSION_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


def call(bus, service, path, interface, method, args=None, reply=None, fds=None):
    if fds is not None:
        result, _ = bus.call_with_unix_fd_list_sync(service, path, interface, method, args,
                                                    GLib.VariantType(reply) if reply else None,
                                                    Gio.DBusCallFlags.NONE, 30000, fds, None)
    else:
        result = bus.call_sync(service, path, interface, method, args, GLib.VariantType(reply) if reply else None,
                               Gio.DBusCallFlags.NONE, 30000, None)
    return result.unpack() if result is not None else None


def owned(bus, name, timeout=30):
    """Waits until the compositor has put its service on the bus."""
    deadline = time.monotonic() + timeout
    while True:
        [has] = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                     GLib.Variant("(s)", (name,)), "(b)")
        if has:
            return
        if time.monotonic() > deadline:
            sys.exit(f"{name} is not on the session bus")
        time.sleep(0.02)


def mutter_monitors(layout, primary, wanted):
    """Every virtual monitor, each WxH@SCALE as wanted (first to last), side
    by side from the left, in that layout mode, primary the one numbered so
    (from 1)."""
    bus = connect()
    service = "org.gnome.Mutter.DisplayConfig"
    owned(bus, service)

    def display_config(method, args=None, reply=None):
        return call(bus, service, "/org/gnome/Mutter/DisplayConfig", service, method, args, reply)

    def current(monitor):
        return next(m for m in monitor[1] if m[6].get("is-current"))

    serial, monitors, _, properties = display_config("GetCurrentState", reply=STATE)
    free = list(monitors)
    logical_monitors, x = [], 0
    for number, want in enumerate(wanted, 1):
        size, scale = want.split("@")
        width, height = (int(side) for side in size.split("x"))
        scale = float(scale)
        # Monitors are told apart by their modes; of equal ones, the first left.
        monitor = next((m for m in free if current(m)[1:3] == (width, height)), None)
        if monitor is None:
            sys.exit(f"mutter has no monitor of {size} left: {[current(m)[1:3] for m in monitors]}")
        free.remove(monitor)
        [(connector, _, _, _), _, _] = monitor
        mode = current(monitor)
        # mutter takes only the scales it lists for a mode (those that give a
        # whole logical size), as exact doubles.
        supported = mode[5]
        chosen = min(supported, key=lambda s: abs(s - scale))
        if abs(chosen - scale) > 1e-6:
            sys.exit(f"mutter offers no scale {scale:g} for {mode[0]}: {supported}")
        logical_monitors.append((x, 0, chosen, 0, number == primary, [(connector, mode[0], {})]))
        # In the physical layout a monitor spans its mode, in the logical one
        # its mode over its scale; neighbours touch.
        x += width if layout == "physical" else round(width / chosen)
    options = {}
    if properties.get("supports-changing-layout-mode"):
        options["layout-mode"] = GLib.Variant("u", LAYOUT_MODES[layout])
    elif properties.get("layout-mode", LAYOUT_MODES["physical"]) != LAYOUT_MODES[layout]:
        sys.exit(f"mutter cannot change to the {layout} layout (experimental feature scale-monitor-framebuffer)")
    display_config("ApplyMonitorsConfig", GLib.Variant(
        "(uua(iiduba(ssa{sv}))a{sv})", (serial, 1, logical_monitors, options)))


def write_ppm(path, width, height, rgb):
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height))
        out.write(rgb)


def mutter_shot(path, connector=""):
    bus = connect()
    service = "org.gnome.Mutter.ScreenCast"
    owned(bus, service)
    [session] = call(bus, service, "/org/gnome/Mutter/ScreenCast", service, "CreateSession",
                     GLib.Variant("(a{sv})", ({},)), "(o)")
    [stream] = call(bus, service, session, service + ".Session", "RecordMonitor",
                    GLib.Variant("(sa{sv})", (connector, {"cursor-mode": GLib.Variant("u", 0)})), "(o)")
    loop = GLib.MainLoop()
    node = []

    def added(_bus, _sender, _path, _interface, _signal, parameters):
        node.append(parameters.unpack()[0])
        loop.quit()

    bus.signal_subscribe(None, service + ".Stream", "PipeWireStreamAdded", stream, None,
                         Gio.DBusSignalFlags.NONE, added)
    call(bus, service, session, service + ".Session", "Start")
    GLib.timeout_add_seconds(20, loop.quit)
    loop.run()
    if not node:
        sys.exit("mutter's screen cast gave no PipeWire stream")
    raw = path + ".rgb"
    try:
        # -v prints the negotiated caps, which hold the frame's size.
        grab = subprocess.run(["gst-launch-1.0", "-v", "pipewiresrc", f"path={node[0]}", "num-buffers=1", "!",
                               "videoconvert", "!", "video/x-raw,format=RGB", "!", "filesink", f"location={raw}"],
                              capture_output=True, text=True, timeout=60)
    finally:
        call(bus, service, session, service + ".Session", "Stop")
    size = re.search(r"filesink0\.GstPad:sink: caps = video/x-raw, .*width=\(int\)(\d+), height=\(int\)(\d+)",
                     grab.stdout)
    if grab.returncode != 0 or not size:
        sys.exit("gst-launch-1.0 took no frame: " + grab.stderr.strip())
    width, height = int(size.group(1)), int(size.group(2))
    with open(raw, "rb") as frame:
        rgb = frame.read()
    os.unlink(raw)
    if len(rgb) != width * height * 3:
        sys.exit(f"a frame of {len(rgb)} bytes is no {width} x {height} picture")
    write_ppm(path, width, height, rgb)


def kwin_shot(path):
    bus = connect()
    owned(bus, "org.kde.KWin")
    read_end, write_end = os.pipe()
    fds = Gio.UnixFDList.new_from_array([write_end])
    try:
        [meta] = call(bus, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                      "CaptureWorkspace",
                      GLib.Variant("(a{sv}h)", ({"native-resolution": GLib.Variant("b", True)}, 0)), "(a{sv})", fds)
    except GLib.Error as error:
        # KWin 6 takes screenshots with OpenGL only, and its virtual output
        # composes with OpenGL only where a DRM render node exists.
        [supported] = call(bus, "org.kde.KWin", "/Effects", "org.kde.kwin.Effects", "isEffectSupported",
                           GLib.Variant("(s)", ("screenshot",)), "(b)")
        if not supported:
            print("KWin takes no screenshot here: its screenshot effect needs OpenGL compositing "
                  "(a DRM render node), and KWin composes with QPainter", file=sys.stderr)
            sys.exit(UNAVAILABLE)
        raise error
    os.close(write_end)
    chunks = []
    while True:
        chunk = os.read(read_end, 1 << 20)
        if not chunk:
            break
        chunks.append(chunk)
    os.close(read_end)
    data = b"".join(chunks)
    width, height, stride = meta["width"], meta["height"], meta["stride"]
    # QImage::Format_RGB32, _ARGB32 or _ARGB32_Premultiplied: B, G, R, A in memory.
    if meta.get("type") != "raw" or meta.get("format") not in (4, 5, 6) or len(data) < stride * height:
        sys.exit(f"KWin sent a picture this reader does not know: {meta}, {len(data)} bytes")
    rows = b"".join(data[y * stride:y * stride + width * 4] for y in range(height))
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = rows[2::4], rows[1::4], rows[0::4]
    write_ppm(path, width, height, bytes(rgb))


def kwin_script(path):
    bus = connect()
    owned(bus, "org.kde.KWin")
    name = f"coordboard-{os.getpid()}"
    [number] = call(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                    GLib.Variant("(ss)", (path, name)), "(i)")
    if number < 0:
        sys.exit(f"KWin did not load the script {path}")
    try:
        call(bus, "org.kde.KWin", f"/Scripting/Script{number}", "org.kde.kwin.Script", "run")
    finally:
        call(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
             GLib.Variant("(s)", (name,)), "(b)")


def main(argv):
    if len(argv) >= 4 and argv[0] == "mutter-monitors" and argv[1] in LAYOUT_MODES:
        mutter_monitors(argv[1], int(argv[2]), argv[3:])
    elif len(argv) == 3 and argv[0] == "mutter-shot":
        mutter_shot(argv[1], argv[2])
    elif len(argv) == 2 and argv[0] == "mutter-shot":
        mutter_shot(argv[1])
    elif len(argv) == 2 and argv[0] == "kwin-shot":
        kwin_shot(argv[1])
    elif len(argv) == 2 and argv[0] == "kwin-script":
        kwin_script(argv[1])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
