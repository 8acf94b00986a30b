#!/usr/bin/env python3
"""SVG content that shows other content, as a person sees it: use elements
(href and xlink:href, references to themselves or an ancestor, a copy that
follows its referenced element, a use inside a clip path), text in the box
font with text-anchor, image elements, transform lists written without
spaces or with commas between the functions, gradientTransform and patternTransform (with
font-relative lengths). Pages are drawn 200x120
by vexa-snapshot and read back at points away from edges.

Usage: svg_content_snapshot_test.py VEXA_SNAPSHOT
"""

import base64
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import svg_rendering_snapshot_test as rendering  # noqa: E402

WHITE = (255, 255, 255)
RED = (255, 0, 0)
BLUE = (0, 0, 255)


def red_png_data_url():
    """A 2x2 opaque red PNG as a data URL."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
    rows = b"".join(b"\x00" + b"\xff\x00\x00" * 2 for _ in range(2))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    return "data:image/png;base64," + base64.b64encode(png).decode("ascii")


ICON = ('<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">'
        '<rect width="20" height="20" fill="rgb(0,128,0)"/></svg>')
GREEN = (0, 128, 0)


def render_files(files, points):
    """Draws page.html of the given files (name: text), all in one folder."""
    with tempfile.TemporaryDirectory() as directory:
        for name, text in files.items():
            with open(os.path.join(directory, name), "w") as out:
                out.write(text)
        output = os.path.join(directory, "page.png")
        result = subprocess.run([rendering.SNAPSHOT, "--timeout", "10000", "--size", "200x120", "-o", output,
                                 os.path.join(directory, "page.html")],
                                capture_output=True, text=True, timeout=120)
        if result.returncode != 0:
            raise AssertionError("vexa-snapshot failed: %s" % result.stderr[-2000:])
        return {point: pixel[:3] for point, pixel in rendering.shared.read_pixels(output, points).items()}


def svg(content, attributes="width=100 height=100"):
    return '<svg xmlns:xlink="http://www.w3.org/1999/xlink" %s>%s</svg>' % (attributes, content)


class SVGContentTest(unittest.TestCase):
    check = rendering.SVGRenderingTest.check

    def test_use(self):
        for attribute in ("href", "xlink:href"):
            self.check(svg('<defs><rect id=r width=10 height=10 fill="rgb(255,0,0)" /></defs>'
                           '<use %s="#r" x=20 y=30 />' % attribute),
                       {(25, 35): RED, (5, 5): WHITE})

    def test_use_cycles_paint_nothing(self):
        self.check(svg('<use id=u href="#u" fill=red />'
                       '<g id=g><rect width=10 height=10 fill=blue /><use href="#g" x=50 /></g>'),
                   {(55, 5): WHITE, (5, 5): BLUE})

    def test_use_copy_follows_its_target(self):
        self.check(svg('<rect id=r width=10 height=10 fill=red /><use href="#r" x=50 />')
                   + '<script>requestAnimationFrame(function () {'
                     ' document.getElementById("r").setAttribute("fill", "blue"); });</script>',
                   {(55, 5): BLUE, (5, 5): BLUE})

    def test_use_inside_clip_path(self):
        self.check(svg('<defs><rect id=r width=20 height=20 /></defs>'
                       '<clipPath id=c><use href="#r" x=40 y=40 /></clipPath>'
                       '<rect width=100 height=100 fill=red clip-path="url(#c)" />'),
                   {(50, 50): RED, (10, 10): WHITE})

    def test_text_anchor(self):
        text = '<text x=10 y=50 font-family="Vexa Box" font-size=10 fill="rgb(0,0,255)"%s>ab</text>'
        self.check(svg(text % ""), {(15, 46): BLUE, (35, 46): WHITE, (15, 40): WHITE})
        self.check(svg(text % " text-anchor=middle"), {(5, 46): BLUE, (25, 46): WHITE})
        self.check(svg(text % " text-anchor=end"), {(15, 46): WHITE, (5, 46): BLUE})

    def test_image(self):
        self.check(svg('<image href="%s" x=30 y=30 width=20 height=20 />' % red_png_data_url()),
                   {(40, 40): RED, (25, 25): WHITE})
        # A missing side follows the picture's ratio; slice fills the box.
        self.check(svg('<image href="%s" x=30 y=30 width=20 />' % red_png_data_url()), {(40, 45): RED, (40, 55): WHITE})
        self.check(svg('<image href="%s" width=60 height=20 preserveAspectRatio="xMidYMid slice" />'
                       % red_png_data_url()), {(5, 10): RED, (55, 10): RED, (5, 30): WHITE})

    def test_transform_functions_without_spaces(self):
        self.check(svg('<rect transform="translate(10)scale(2)" width=10 height=10 fill=red />'),
                   {(25, 15): RED, (5, 5): WHITE})
        # Commas may stand between the functions, never before or after them.
        for transform in ("translate(10), scale(2)", "translate(10) ,scale(2)", "translate(10),scale(2)"):
            self.check(svg('<rect transform="%s" width=10 height=10 fill=red />' % transform),
                       {(25, 15): RED, (5, 5): WHITE})
        for transform in (",translate(10)", "translate(10),", "translate(10),,scale(2)"):
            self.check(svg('<rect transform="%s" width=10 height=10 fill=red />' % transform),
                       {(5, 5): RED, (25, 15): WHITE})

    def test_gradient_transform(self):
        self.check(svg('<linearGradient id=g gradientTransform="rotate(90)">'
                       '<stop offset=0 stop-color="rgb(255,0,0)" /><stop offset=1 stop-color="rgb(0,0,255)" />'
                       '</linearGradient><rect width=100 height=100 fill="url(#g)" />'),
                   {(50, 0): RED, (50, 99): BLUE}, 3)

    def test_gradient_href_inheritance(self):
        # Stops from the named gradient, the direction from the naming one.
        self.check(svg('<linearGradient id=base><stop offset=0 stop-color="rgb(255,0,0)" />'
                       '<stop offset=1 stop-color="rgb(0,0,255)" /></linearGradient>'
                       '<linearGradient id=g href="#base" x2=0 y2=1 />'
                       '<linearGradient id=loop1 href="#loop2" /><linearGradient id=loop2 href="#loop1" />'
                       '<rect width=100 height=100 fill="url(#g)" /><rect x=100 width=10 height=10 fill="url(#loop1)" />'),
                   {(50, 0): RED, (50, 99): BLUE, (105, 5): WHITE}, 3)

    def test_patterns(self):
        tile = ('<pattern id=p patternUnits=userSpaceOnUse width=20 height=20>'
                '<rect width=10 height=20 fill="rgb(255,0,0)" /></pattern>')
        self.check(svg(tile + '<rect width=100 height=40 fill="url(#p)" />'),
                   {(5, 5): RED, (15, 5): WHITE, (85, 35): RED, (95, 35): WHITE})
        # Inherited through href, moved by patternTransform; a pattern inside
        # its own tile paints nothing there.
        self.check(svg(tile + '<pattern id=q href="#p" patternTransform="translate(10)" />'
                       '<pattern id=self patternUnits=userSpaceOnUse width=10 height=10>'
                       '<rect width=10 height=10 fill="url(#self)" /></pattern>'
                       '<rect width=100 height=40 fill="url(#q)" /><rect y=50 width=10 height=10 fill="url(#self)" />'),
                   {(5, 5): WHITE, (15, 5): RED, (5, 55): WHITE})

    def test_pattern_and_gradient_transforms_measure_font_lengths(self):
        # 1em is the pattern's and the gradient's font size (20 px here).
        size = "width=100 height=100 style='font-size:20px'"
        self.check(svg('<pattern id=p patternUnits=userSpaceOnUse width=100 height=100 patternTransform="translateX(1em)">'
                       '<rect width=20 height=100 fill="rgb(0,0,255)" /></pattern>'
                       '<rect width=100 height=100 fill="url(#p)" />', size),
                   {(10, 50): WHITE, (30, 50): BLUE, (50, 50): WHITE})
        self.check(svg('<linearGradient id=g gradientUnits=userSpaceOnUse x2=100 gradientTransform="translate(2em)">'
                       '<stop offset=0.5 stop-color="rgb(255,0,0)" /><stop offset=0.5 stop-color="rgb(0,0,255)" />'
                       '</linearGradient><rect width=100 height=100 fill="url(#g)" />', size),
                   {(70, 50): RED, (95, 50): BLUE}, 3)

    def test_clip_and_mask_units(self):
        # The clip's unit square spans the clipped rect's box.
        self.check(svg('<clipPath id=c clipPathUnits=objectBoundingBox><rect width=0.5 height=0.5 /></clipPath>'
                       '<rect x=20 y=20 width=60 height=60 fill="rgb(255,0,0)" clip-path="url(#c)" />'),
                   {(30, 30): RED, (70, 70): WHITE, (70, 30): WHITE})
        # evenodd leaves the inner square out.
        self.check(svg('<clipPath id=c><path clip-rule=evenodd d="M0 0H60V60H0Z M20 20H40V40H20Z" /></clipPath>'
                       '<rect width=100 height=100 fill="rgb(255,0,0)" clip-path="url(#c)" />'),
                   {(10, 10): RED, (30, 30): WHITE})
        # Each child keeps its own rule beside one of the other rule.
        self.check(svg('<clipPath id=c><path clip-rule=evenodd d="M0 0H60V60H0Z M20 20H40V40H20Z" />'
                       '<path d="M70 0H90V60H70Z M75 20H85V40H75Z" /></clipPath>'
                       '<rect width=100 height=100 fill="rgb(255,0,0)" clip-path="url(#c)" />'),
                   {(10, 10): RED, (30, 30): WHITE, (80, 10): RED, (80, 30): RED, (95, 30): WHITE})
        # The mask region: by default 10% around the box; in user space as
        # given.
        white = '<rect x=-50 y=-50 width=300 height=300 fill=white />'
        self.check(svg('<mask id=m maskUnits=userSpaceOnUse x=0 y=0 width=50 height=100>%s</mask>'
                       '<rect width=100 height=100 fill="rgb(255,0,0)" mask="url(#m)" />' % white),
                   {(25, 50): RED, (75, 50): WHITE})
        self.check(svg('<mask id=m x=0 y=0 width=0.5 height=1>%s</mask>'
                       '<rect x=20 width=80 height=100 fill="rgb(255,0,0)" mask="url(#m)" />' % white),
                   {(40, 50): RED, (80, 50): WHITE})

    def test_long_use_chains_and_copies(self):
        uses = "".join('<use id=u%d href="#u%d" />' % (i, i + 1) for i in range(1000))
        rects = "<rect width=9 height=9 />" + "<rect/>" * 9999
        # The page is drawn within the snapshot's time limit.
        self.check(svg(uses + '<g id=big>%s</g><use href="#big" x=50 />' % rects), {(55, 5): (0, 0, 0)})


class SVGImageTest(unittest.TestCase):
    def check(self, files, expected):
        files = dict(files)
        files["page.html"] = '<body style="margin:0">' + files["page.html"]
        pixels = render_files(files, list(expected))
        for point, colour in expected.items():
            self.assertEqual(pixels[point], colour, "%s at %s" % (files["page.html"], point))

    def test_img_and_css_images(self):
        self.check({"icon.svg": ICON, "page.html": "<img src=icon.svg>"}, {(10, 10): GREEN, (25, 10): WHITE})
        self.check({"icon.svg": ICON, "page.html": "<img src=icon.svg width=40>"}, {(35, 35): GREEN})
        self.check({"icon.svg": ICON, "page.html": '<div style="width:40px;height:40px;background:url(icon.svg)">'},
                   {(30, 30): GREEN, (50, 30): WHITE})
        self.check({"icon.svg": ICON, "page.html": "<ul><li style='list-style-image:url(icon.svg)'>x</ul>"},
                   {(150, 100): WHITE})
        self.check({"icon.svg": ICON, "page.html": svg('<image href="icon.svg" width=40 height=40 />')},
                   {(30, 30): GREEN, (50, 50): WHITE})

    def test_no_scripts_run_in_an_image(self):
        looping = ICON.replace("</svg>", "<script>while (true) {}</script></svg>")
        looping = looping.replace("<rect", "<rect onload='while (true) {}'")
        self.check({"icon.svg": looping, "page.html": "<img src=icon.svg>"}, {(10, 10): GREEN})

    def test_bad_images(self):
        page = ('<img src=bad.svg onerror="document.body.style.background=\'rgb(0,0,255)\'">'
                '<img src=cut.svg><img src=icon.svg>')
        self.check({"bad.svg": "<?xml version='1.0'?><html>no picture</html>", "cut.svg": ICON[:60],
                    "icon.svg": ICON, "page.html": page},
                   {(150, 100): BLUE})
        # A very wide picture is drawn only where it shows.
        wide = ICON.replace('width="20"', 'width="100000"').replace('<rect width="20"', '<rect width="100000"')
        self.check({"wide.svg": wide, "page.html": "<img src=wide.svg style='width:200px;height:20px;display:block'>"},
                   {(100, 10): GREEN, (100, 30): WHITE})


if __name__ == "__main__":
    rendering.SNAPSHOT = sys.argv.pop(1)
    unittest.main()
