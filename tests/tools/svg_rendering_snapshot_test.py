#!/usr/bin/env python3
"""SVG content as a person sees it: pages drawn 200x120 by vexa-snapshot and
read back with tools/png-pixel.py at points away from edges. Shapes with
fill and stroke, the viewBox with preserveAspectRatio, fill-rule, group
opacity, transforms, gradient fills (also from another svg element, with
evenodd and spreadMethod), clip paths, masks (luminance and alpha), an
svg with display none, an a element, and bad input that must still draw.

Usage: svg_rendering_snapshot_test.py VEXA_SNAPSHOT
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
RED = (255, 0, 0)
BLUE = (0, 0, 255)
BLACK = (0, 0, 0)


def svg(content, attributes="width=100 height=100"):
    return "<svg %s>%s</svg>" % (attributes, content)


def render(body, points):
    with tempfile.TemporaryDirectory() as directory:
        output = os.path.join(directory, "page.png")
        result = subprocess.run([SNAPSHOT, "--timeout", "10000", "--size", "200x120", "--html",
                                 '<body style="margin:0">' + body, "-o", output],
                                capture_output=True, text=True, timeout=120)
        if result.returncode != 0:
            raise AssertionError("vexa-snapshot failed: %s" % result.stderr[-2000:])
        return {point: pixel[:3] for point, pixel in shared.read_pixels(output, points).items()}


class SVGRenderingTest(unittest.TestCase):
    def check(self, body, expected, tolerance=0):
        pixels = render(body, list(expected))
        for point, colour in expected.items():
            got = pixels[point]
            close = all(abs(a - b) <= tolerance for a, b in zip(got, colour))
            self.assertTrue(close, "%s at %s: %s, expected %s" % (body, point, got, colour))

    def test_shapes_fill_and_stroke(self):
        self.check(svg('<rect x=10 y=10 width=40 height=40 fill="rgb(255,0,0)" />'
                       '<circle cx=75 cy=75 r=20 fill="rgb(0,0,255)" stroke="rgb(0,128,0)" stroke-width=4 />'),
                   {(20, 20): RED, (5, 5): WHITE, (75, 75): BLUE, (75, 55): (0, 128, 0), (150, 50): WHITE})

    def test_view_box_and_aspect_ratio(self):
        rect = '<rect width=100 height=100 fill="rgb(255,0,0)" />'
        size = 'style="width:200px;height:100px" viewBox="0 0 100 100"'
        self.check(svg(rect, size), {(40, 50): WHITE, (100, 50): RED, (160, 50): WHITE})
        self.check(svg(rect, size + ' preserveAspectRatio="none"'), {(10, 50): RED, (190, 50): RED})
        self.check(svg(rect, size + ' preserveAspectRatio="xMinYMin"'), {(10, 50): RED, (160, 50): WHITE})
        self.check(svg(rect, size + ' preserveAspectRatio="xMaxYMax"'), {(40, 50): WHITE, (160, 50): RED})
        # slice fills the viewport and is clipped to it.
        self.check(svg('<rect width=100 height=50 fill="rgb(255,0,0)" /><rect y=50 width=100 height=50 fill=blue />',
                       size + ' preserveAspectRatio="xMidYMid slice"'),
                   {(10, 10): RED, (190, 40): RED, (10, 60): BLUE, (190, 90): BLUE, (100, 110): WHITE})

    def test_fill_rule(self):
        path = '<path d="M0 0H60V60H0Z M20 20H40V40H20Z"%s />'
        self.check(svg(path % " fill-rule=evenodd"), {(10, 10): BLACK, (30, 30): WHITE})
        self.check(svg(path % ""), {(30, 30): BLACK})

    def test_group_opacity(self):
        self.check(svg('<g opacity=0.5><rect width=50 height=50 fill=red /></g>'), {(25, 25): (255, 127, 127)}, 1)

    def test_transforms(self):
        self.check(svg('<rect transform="translate(30,40)" width=10 height=10 fill=red />'),
                   {(35, 45): RED, (5, 5): WHITE})
        self.check(svg('<rect transform="scale(0)" width=100 height=100 fill=red />'), {(5, 5): WHITE, (50, 50): WHITE})
        self.check(svg('<rect width=40 height=20 fill=red transform="rotate(90)" style="transform-origin:20px 10px" />'),
                   {(20, 25): RED, (5, 5): WHITE})
        # The attribute takes user units without a unit.
        self.check(svg('<rect width=40 height=20 fill=red transform="rotate(90)" transform-origin="20 10" />'),
                   {(20, 25): RED, (5, 5): WHITE})

    def test_linear_gradient(self):
        stops = '<stop offset=0 stop-color="rgb(255,0,0)" /><stop offset=1 stop-color="rgb(0,0,255)" />'
        ramp = {(0, 5): RED, (50, 5): (127, 0, 128), (99, 5): BLUE}
        self.check(svg('<linearGradient id=g>%s</linearGradient><rect width=100 height=10 fill="url(#g)" />' % stops),
                   ramp, 3)
        # A gradient of another svg element of the page.
        self.check(svg('<linearGradient id=g>%s</linearGradient>' % stops, "width=0 height=0 style='position:absolute'")
                   + svg('<rect width=100 height=10 fill="url(#g)" />'), ramp, 3)
        # evenodd holds with a gradient fill, and spreadMethod repeats.
        self.check(svg('<linearGradient id=g>%s</linearGradient>'
                       '<path d="M0 0H60V60H0Z M20 20H40V40H20Z" fill-rule=evenodd fill="url(#g)" />' % stops),
                   {(30, 30): WHITE, (10, 30): (210, 0, 45)}, 3)
        self.check(svg('<linearGradient id=g x2=0.5 spreadMethod=repeat>%s</linearGradient>'
                       '<rect width=100 height=10 fill="url(#g)" />' % stops),
                   {(1, 5): RED, (51, 5): RED, (98, 5): BLUE}, 8)
        # A missing server falls back to the paint's own colour: none.
        self.check(svg('<rect width=100 height=10 fill="url(#missing)" />'), {(50, 5): WHITE})

    def test_radial_gradient(self):
        self.check(svg('<radialGradient id=g><stop offset=0 stop-color="rgb(255,0,0)" />'
                       '<stop offset=1 stop-color="rgb(0,0,255)" /></radialGradient>'
                       '<rect width=100 height=100 fill="url(#g)" />'),
                   {(50, 50): RED, (99, 50): BLUE, (2, 2): BLUE}, 8)

    def test_clip_path(self):
        self.check(svg('<clipPath id=c><circle cx=50 cy=50 r=20 /></clipPath>'
                       '<rect width=100 height=100 fill=red clip-path="url(#c)" />'),
                   {(50, 50): RED, (10, 10): WHITE})

    def test_masks(self):
        body = svg('<mask id=m><rect width=50 height=100 fill="%s" /></mask>'
                   '<rect width=100 height=100 fill="rgb(0,0,255)" mask="url(#m)" />')
        self.check(body % "white", {(25, 50): BLUE, (75, 50): WHITE})
        self.check(body % "red", {(25, 50): (201, 201, 255)}, 1)
        # mask-type alpha takes the content's alpha: opaque red shows fully.
        self.check(svg('<mask id=m style="mask-type:alpha"><rect width=50 height=100 fill=red /></mask>'
                       '<rect width=100 height=100 fill="rgb(0,0,255)" mask="url(#m)" />'),
                   {(25, 50): BLUE, (75, 50): WHITE})

    def test_positioned_svg_paints_its_content_once(self):
        # A positioned svg has a stacking context of its own; its shapes are
        # drawn where they stand and nowhere else.
        for style in ("position:absolute;top:0;left:0", "position:relative"):
            self.check(svg('<rect x=40 y=10 width=20 height=20 fill="rgb(255,0,0)" />',
                           'width=150 height=100 style="%s"' % style),
                       {(50, 20): RED, (90, 30): WHITE})

    def test_display_none_and_anchor(self):
        self.check('<svg style="display:none"><rect width=100 height=100 fill=red /></svg>'
                   + svg('<a href="#"><rect x=50 width=50 height=50 fill=red /></a>'),
                   {(75, 25): RED, (25, 25): WHITE})

    def test_bad_input_still_renders(self):
        self.check(svg('<clipPath id=c clip-path="url(#c)"><rect width=50 height=50 clip-path="url(#c)" /></clipPath>'
                       '<mask id=m><rect width=100 height=100 fill=white mask="url(#m)" /></mask>'
                       '<rect width=100 height=100 fill=red clip-path="url(#c)" mask="url(#m)" />'
                       '<svg x=100 viewBox="0 0 0 0"><rect width=10 height=10 fill=blue /></svg>'
                       '<line x1=0 y1=90 x2=10 y2=90 stroke=blue stroke-width=1e30 />'),
                   {(5, 25): BLUE, (25, 25): RED, (75, 75): WHITE, (150, 50): WHITE})


if __name__ == "__main__":
    SNAPSHOT = sys.argv.pop(1)
    unittest.main()
