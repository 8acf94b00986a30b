#!/usr/bin/env python3
"""Compares a layout dump with the rectangles a page should have.

    compare-layout.py DUMP EXPECTED.json [--tolerance PX]
    compare-layout.py --json DUMP

DUMP is the output of `vexa-snapshot --dump-layout`: one line per box, the
node text ("div#main") after the class name, and the border box
"x y width height" in CSS pixels from the viewport origin at the end of the
line. EXPECTED maps element ids to rectangles as getBoundingClientRect()
gives them at the same viewport size:

    {"main": {"x": 8, "y": 8, "width": 784, "height": 40}}

Per id the boxes of that element in the dump are united (an inline element
split over lines: the union of its fragments). Ids whose x, y, width or
height differ by more than the tolerance (default 1 px), and ids that are
not in the dump, are reported; ids only in the dump are ignored. A
rectangle may carry a "tolerance" field of its own (px) that replaces the
default for it:

    {"third": {"x": 266.65625, "y": 0, "width": 133.328125, "height": 10, "tolerance": 0}}

--json prints the rectangles of a dump in the EXPECTED form, to make
expectations from a reviewed dump.

Exit status: 0 when everything matches, 1 when something was reported, 2
when an input cannot be read.
"""

import argparse
import json
import math
import re
import sys

NUMBER = r"-?\d+(?:\.\d+)?"
RECTANGLE = re.compile(r" (%s) (%s) (%s) (%s)$" % (NUMBER, NUMBER, NUMBER, NUMBER))
FIELDS = ("x", "y", "width", "height")


class InputError(Exception):
    pass


def element_id(line):
    """The element id of a dump line, or None: the node text is the word
    after the class name, "tag#id" for an element with an id."""
    words = line.split(" ")
    if len(words) < 2:
        return None
    node = words[1]
    if node.startswith("#") or node.startswith(":") or node.startswith('"'):
        return None
    tag, hash_sign, ident = node.partition("#")
    if not hash_sign or not tag or not ident:
        return None
    return ident


def parse_dump(text):
    """Maps each id to the list of its boxes, (x, y, width, height), in dump
    order. Lines without a rectangle (frames that are not boxes) add none."""
    boxes = {}
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.strip()
        if not line:
            continue
        match = RECTANGLE.search(line)
        if not match:
            continue
        ident = element_id(line[: match.start()])
        if ident is None:
            continue
        boxes.setdefault(ident, []).append(tuple(float(value) for value in match.groups()))
    return boxes


def unite(rectangles):
    """The smallest rectangle holding every non-empty one; the first when all
    are empty (an empty box still has a position)."""
    filled = [r for r in rectangles if r[2] > 0 and r[3] > 0]
    if not filled:
        return rectangles[0]
    left = min(r[0] for r in filled)
    top = min(r[1] for r in filled)
    right = max(r[0] + r[2] for r in filled)
    bottom = max(r[1] + r[3] for r in filled)
    return (left, top, right - left, bottom - top)


def rectangles_of(text):
    return {ident: unite(found) for ident, found in parse_dump(text).items()}


def read_text(path):
    try:
        with open(path, encoding="utf-8") as file:
            return file.read()
    except (OSError, UnicodeDecodeError) as error:
        raise InputError("cannot read %s: %s" % (path, error))


def read_expected(path):
    try:
        data = json.loads(read_text(path))
    except ValueError as error:
        raise InputError("%s is not JSON: %s" % (path, error))
    if not isinstance(data, dict):
        raise InputError("%s: want an object of ids to rectangles" % path)
    expected = {}
    for ident, rectangle in data.items():
        if not isinstance(rectangle, dict):
            raise InputError("%s: the rectangle of %s is not an object" % (path, ident))
        values = []
        for field in FIELDS:
            value = rectangle.get(field)
            if not is_number(value):
                raise InputError("%s: %s has no number %s" % (path, ident, field))
            values.append(float(value))
        tolerance = rectangle.get("tolerance")
        if tolerance is not None and not (is_number(tolerance) and tolerance >= 0):
            raise InputError("%s: the tolerance of %s is not a number of 0 or more" % (path, ident))
        expected[ident] = Expected(values, tolerance)
    return expected


def is_number(value):
    return not isinstance(value, bool) and isinstance(value, (int, float)) and math.isfinite(value)


class Expected(tuple):
    """A rectangle (x, y, width, height) with its own tolerance, or None
    for the caller's."""

    def __new__(cls, rectangle, tolerance=None):
        expected = super().__new__(cls, rectangle)
        expected.tolerance = tolerance
        return expected


def number_text(value):
    return str(int(value)) if value == int(value) else repr(value)


def compare(actual, expected, tolerance):
    """The report lines: one per id that is missing or off."""
    report = []
    for ident, want in expected.items():
        got = actual.get(ident)
        if got is None:
            report.append("%s: missing from the dump" % ident)
            continue
        own = getattr(want, "tolerance", None)
        limit = tolerance if own is None else own
        off = [
            "%s %s (expected %s)" % (field, number_text(g), number_text(w))
            for field, g, w in zip(FIELDS, got, want)
            if abs(g - w) > limit
        ]
        if off:
            report.append("%s: %s" % (ident, ", ".join(off)))
    return report


def as_json(actual):
    return json.dumps(
        {
            ident: {field: (int(v) if v == int(v) else v) for field, v in zip(FIELDS, rectangle)}
            for ident, rectangle in actual.items()
        },
        indent=2,
        sort_keys=True,
    )


def main(argv):
    parser = argparse.ArgumentParser(
        description="Compares a layout dump (vexa-snapshot --dump-layout) with expected rectangles.")
    parser.add_argument("--json", metavar="DUMP", help="print the rectangles of DUMP as expectations")
    parser.add_argument("--tolerance", type=float, default=1.0, metavar="PX",
                        help="the largest difference that still matches (default 1)")
    parser.add_argument("files", nargs="*", metavar="DUMP EXPECTED.json")
    try:
        options = parser.parse_args(argv)
    except SystemExit as exit:
        return 0 if exit.code == 0 else 2
    try:
        if options.json:
            if options.files:
                raise InputError("--json takes only the dump")
            print(as_json(rectangles_of(read_text(options.json))))
            return 0
        if len(options.files) != 2:
            raise InputError("want DUMP and EXPECTED.json (see --help)")
        if not options.tolerance >= 0:
            raise InputError("the tolerance must be 0 or more")
        actual = rectangles_of(read_text(options.files[0]))
        expected = read_expected(options.files[1])
    except InputError as error:
        print("compare-layout: %s" % error, file=sys.stderr)
        return 2
    report = compare(actual, expected, options.tolerance)
    for line in report:
        print(line)
    return 1 if report else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
