"""What the tests expect of the window, as tests/expected/expected.cpp wrote
it from the layout table at build time. The build's expected.json is found
through the COORDBOARD_EXPECTED environment variable, which CTest sets.

    import expected                      # tests/support on PYTHONPATH
    board = expected.load()
    board.controls["pic2"].left          # twips, in its container
    board.startup(96).client_size        # (1026, 669) pixels
    board.startup(96).positions["m1"]    # "Top= 120"
    board.probe_prefixes["m10"]          # the words m10 shows before its size

From a shell: expected.py client-size DPI | rect NAME | caption NAME
"""

import json
import os
import sys
from types import SimpleNamespace


class Board:
    def __init__(self, data):
        self.form = data["form"]
        self.controls = {c["name"]: SimpleNamespace(**c) for c in data["controls"]}
        self.tab_order = data["tabOrder"]
        self.report_labels = data["reportLabels"]
        self.position_labels = data["positionLabels"]
        self.probe_prefixes = data["probePrefixes"]  # the words before the size, by label
        self._startup = data["startup"]

    def of_kind(self, kind):
        return [c for c in self.controls.values() if c.kind == kind]

    def startup(self, dpi):
        """Client size in pixels and the position labels' texts once the window is up."""
        if str(dpi) not in self._startup:
            raise KeyError(f"no expected values for {dpi} dpi: add it to COORDBOARD_TEST_DPIS")
        values = self._startup[str(dpi)]
        return SimpleNamespace(client_size=tuple(values["clientSize"]), positions=values["positions"])


def load(path=None):
    path = path or os.environ.get("COORDBOARD_EXPECTED")
    if not path:
        raise SystemExit("COORDBOARD_EXPECTED names no file: run the test through ctest, "
                         "or set it to the build's tests/expected/expected.json")
    with open(path, encoding="utf-8") as file:
        return Board(json.load(file))


def main(argv):
    board = load()
    if len(argv) == 3 and argv[1] == "client-size":
        print(*board.startup(int(argv[2])).client_size)
    elif len(argv) == 3 and argv[1] == "rect":
        c = board.controls[argv[2]]
        print(c.left, c.top, c.width, c.height)
    elif len(argv) == 3 and argv[1] == "caption":
        print(board.controls[argv[2]].caption)
    else:
        sys.exit("usage: expected.py client-size DPI | rect NAME | caption NAME")


if __name__ == "__main__":
    main(sys.argv)
