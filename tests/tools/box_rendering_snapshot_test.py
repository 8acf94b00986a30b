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

    def test_controls_without_their_own_look_keep_their_box(self):
        # A submit button with appearance none: its background, border and
        # label, as the page styled them.
        button = ('<input type=submit value=Go style="appearance:none;margin:0;background:rgb(0,255,0);'
                  'border:2px solid rgb(255,0,0);font:20px Vexa Box">')
        self.check(button, {(0, 10): (255, 0, 0), (3, 3): (0, 255, 0)})
        self.assertTrue(any(r < 100 for r, g, b in self.row(button, 13, range(4, 60))))
        # A checked checkbox keeps its box but drops the check mark.
        box = ('<input type=checkbox checked style="appearance:none;margin:0;padding:0;border:0;'
               'width:20px;height:20px;background:rgb(0,0,255)">')
        self.assertEqual(set(self.row(box, 10, range(1, 19))), {(0, 0, 255)})

    def test_form_controls_show_their_parts(self):
        # A placeholder is grey, not the text colour.
        field = '<input placeholder=MM style="margin:0;border:0;font:20px Vexa Box">'
        darkest = min(r for r, g, b in self.row(field, 14, range(3, 37)))
        self.assertTrue(105 <= darkest <= 130, darkest)
        # A reset button is as wide as its label, which it shows.
        reset = '<input type=reset style="margin:0;font:20px Vexa Box">'
        self.assertTrue(any(r < 100 for r, g, b in self.row(reset, 13, range(22, 78))))
        # A radio button is 13 px across, round, with a dot when checked.
        radio = '<input type=radio checked style="margin:0;vertical-align:top">'
        self.check(radio, {(6, 6): (0, 0, 0), (6, 1): (171, 171, 171), (0, 0): WHITE, (16, 6): WHITE}, 40)
        # A range is 129 by 16 px: a track filled up to the thumb, which
        # stands at the value.
        blue = (0, 117, 255)
        self.check('<input type=range style="margin:0;vertical-align:top">',
                   {(64, 8): blue, (64, 1): blue, (20, 8): blue, (110, 8): (239, 239, 239), (110, 1): WHITE}, 2)
        self.check('<input type=range value=0 style="margin:0;vertical-align:top">', {(8, 8): blue, (64, 8): (239, 239, 239)}, 2)

    def test_a_legend_stands_on_the_fieldset_border(self):
        # The 4 px border runs through the middle of the 20 px legend, with
        # a gap behind it; the content starts below the legend.
        page = ('<fieldset style="margin:0;width:200px;border:4px solid rgb(255,0,0)">'
                '<legend style="padding:0;font:20px Vexa Box">xx</legend>'
                '<div style="height:20px;background:rgb(0,0,255)"></div></fieldset>')
        red = (255, 0, 0)
        self.check(page, {(150, 3): WHITE, (150, 10): red, (2, 10): red, (60, 10): red, (150, 21): (0, 0, 255),
                          (150, 38): (0, 0, 255), (150, 42): red})
        self.assertNotIn(red, self.row(page, 10, range(6, 42)))

if __name__ == "__main__":
    SNAPSHOT = sys.argv.pop(1)
    unittest.main()
