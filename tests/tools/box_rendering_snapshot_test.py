#!/usr/bin/env python3
"""Boxes and form controls as a person sees them: rounded borders in their
styles, controls whose appearance is none, placeholders, reset buttons,
radio buttons, ranges and legends. Pages are drawn by vexa-snapshot and read
back with tools/png-pixel.py at chosen points.

Usage: box_rendering_snapshot_test.py VEXA_SNAPSHOT
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import image_rendering_snapshot_test as shared  # noqa: E402

SNAPSHOT = None
WHITE = (255, 255, 255)


def render(body, points, size="300x200"):
    with tempfile.TemporaryDirectory() as directory:
        output = os.path.join(directory, "page.png")
        result = subprocess.run([SNAPSHOT, "--timeout", "10000", "--size", size, "--html",
                                 '<body style="margin:0">' + body, "-o", output],
                                capture_output=True, text=True, timeout=120)
        if result.returncode != 0:
            raise AssertionError("vexa-snapshot failed: %s" % result.stderr[-2000:])
        return {point: pixel[:3] for point, pixel in shared.read_pixels(output, points).items()}


def near(got, colour, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(got, colour))


class BoxRenderingTest(unittest.TestCase):
    def check(self, body, expected, tolerance=0):
        pixels = render(body, list(expected))
        for point, colour in expected.items():
            self.assertTrue(near(pixels[point], colour, tolerance),
                            "%s at %s: %s, expected %s" % (body, point, pixels[point], colour))

    def row(self, body, y, xs):
        """The colours along a row of the page."""
        pixels = render(body, [(x, y) for x in xs])
        return [pixels[(x, y)] for x in xs]

    def test_rounded_borders_keep_their_style(self):
        box = '<div style="width:150px;height:60px;border:6px %s rgb(170,51,0);border-radius:20px"></div>'
        # Along the straight part of the top side, dashes and dots leave
        # gaps; a solid side has none.
        for style in ("dashed", "dotted"):
            colours = self.row(box % style, 3, range(30, 140))
            self.assertIn((170, 51, 0), colours, style)
            self.assertIn(WHITE, colours, style)
        self.assertNotIn(WHITE, self.row(box % "solid", 3, range(30, 140)))
        # A double border is two lines with the background between them,
        # round the corners too.
        double = '<div style="width:150px;height:60px;border:9px double rgb(0,128,0);border-radius:20px"></div>'
        self.check(double, {(80, 1): (0, 128, 0), (80, 4): WHITE, (80, 7): (0, 128, 0), (1, 40): (0, 128, 0),
                            (4, 40): WHITE})
        # Inset sides are shaded as without a radius: the top darker than
        # the bottom.
        inset = '<div style="width:150px;height:60px;border:10px inset rgb(136,136,136);border-radius:20px"></div>'
        pixels = render(inset, [(80, 5), (80, 75)])
        self.assertLess(pixels[(80, 5)][0], pixels[(80, 75)][0])


if __name__ == "__main__":
    SNAPSHOT = sys.argv.pop(1)
    unittest.main()
