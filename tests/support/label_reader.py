#!/usr/bin/python3
"""Prints [text, x, y] of every label of the program (the application
named coordboard on the accessibility bus), as JSON, once the load has
filled them.

Run inside a session, as the session's user (a session bus admits no
other): session.run([sys.executable, session.reachable(label_reader.PATH)]).
It imports nothing of the tests, since that user may not reach them."""

import json
import os
import sys
import time
import warnings

PATH = os.path.abspath(__file__)


def main():
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    import pyatspi
    from gi.repository import Atspi

    deadline = time.monotonic() + 20
    while True:
        apps = [app for app in pyatspi.Registry.getDesktop(0)
                if app is not None and app.name == "coordboard" and app.childCount > 0]
        if apps:
            break
        if time.monotonic() > deadline:
            sys.exit("timed out after 20 s waiting for the program on the accessibility bus")
        time.sleep(0.02)
    app = apps[0]
    app.set_cache_mask(Atspi.Cache.NONE)
    found = []

    def walk(node):
        for child in node:
            if child.getRole() == pyatspi.ROLE_LABEL:
                box = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                found.append([child.name, box.x, box.y])
            walk(child)

    walk(app)
    print(json.dumps(found, ensure_ascii=False))


if __name__ == "__main__":
    main()
