"""The report as the program prints and copies it: a header line, one
"name<TAB>text" line per report label, then after an empty line where the
numbers come from, one "name: text" line each."""

import json

import expected

SOURCES_TITLE = "Where the numbers come from:"


class Report:
    def __init__(self, header, labels, sources):
        self.header = header
        self.labels = labels    # [(name, text)] in the report's order
        self.sources = sources  # {name: text}

    @property
    def texts(self):
        return dict(self.labels)


def parse(text):
    """A text report; AssertionError where it is not one."""
    lines = text.split("\n")
    if lines[-1] != "":
        raise AssertionError(f"the report does not end with a line end: {text!r}")
    names = expected.load().report_labels
    header, label_lines, rest = lines[0], lines[1:1 + len(names)], lines[1 + len(names):-1]
    labels = []
    for line in label_lines:
        if "\t" not in line:
            raise AssertionError(f"not a label line: {line!r} in {text!r}")
        labels.append(tuple(line.split("\t", 1)))
    if rest[:2] != ["", SOURCES_TITLE]:
        raise AssertionError(f"no sources after the label lines: {rest[:2]!r}")
    sources = {}
    for line in rest[2:]:
        name, colon, said = line.partition(": ")
        if not colon or name in sources:
            raise AssertionError(f"not a source line: {line!r}")
        sources[name] = said
    return Report(header, labels, sources)


def parse_json(text):
    return json.loads(text)
