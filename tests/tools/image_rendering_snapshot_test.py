#!/usr/bin/env python3
"""image-rendering as a person sees it: a 2x2 PNG drawn 100x100 by
vexa-snapshot, read back with tools/png-pixel.py. pixelated keeps the
source pixels' edges (the pixels either side of the middle are exactly the
two source colours); auto smooths across them. Also checks png-pixel.py on
images of every filter and colour type it reads.

Usage: image_rendering_snapshot_test.py VEXA_SNAPSHOT
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PNG_PIXEL = os.path.join(ROOT, "tools", "png-pixel.py")
SNAPSHOT = None

RED = (255, 0, 0, 255)
GREEN = (0, 255, 0, 255)
BLUE = (0, 0, 255, 255)
WHITE = (255, 255, 255, 255)


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def filtered(line, previous, bpp, kind):
    """One scanline encoded with the filter kind."""
    out = bytearray([kind])
    for i, value in enumerate(line):
        left = line[i - bpp] if i >= bpp else 0
        up = previous[i]
        upper_left = previous[i - bpp] if i >= bpp else 0
        predictor = [0, left, up, (left + up) >> 1, 0][kind]
        if kind == 4:
            p = left + up - upper_left
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
            predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else upper_left)
        out.append((value - predictor) & 0xFF)
    return bytes(out)


def write_png(path, rows, color_type=6, palette=b"", transparency=b""):
    """rows: lists of per-pixel sample tuples; row i uses filter i % 5."""
    bpp = len(rows[0][0])
    raw = b""
    previous = bytes(len(rows[0]) * bpp)
    for index, row in enumerate(rows):
        line = bytes(sample for pixel in row for sample in pixel)
        raw += filtered(line, previous, bpp, index % 5)
        previous = line
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, color_type, 0, 0, 0))
    if palette:
        data += chunk(b"PLTE", palette)
    if transparency:
        data += chunk(b"tRNS", transparency)
    data += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    with open(path, "wb") as handle:
        handle.write(data)


def read_pixels(path, points):
    """{(x, y): (r, g, b, a)} through the command as a user runs it."""
    result = subprocess.run([sys.executable, PNG_PIXEL, path] + ["%d,%d" % point for point in points],
                            capture_output=True, text=True, check=True)
    pixels = {}
    for line in result.stdout.splitlines():
        where, *values = line.split()
        x, y = where.split(",")
        pixels[(int(x), int(y))] = tuple(int(value) for value in values)
    return pixels


class PNGPixelTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.directory.name, "image.png")

    def tearDown(self):
        self.directory.cleanup()

    def test_every_filter_and_colour_type(self):
        # Seven rows of varied pixels, so each filter kind meets left, up
        # and upper-left neighbours that differ.
        rgba = [[((x * 37 + y * 11) % 256, (x * 5 + y * 90) % 256, (x * y * 13) % 256, (255 - x * 20) % 256)
                 for x in range(6)] for y in range(7)]
        cases = [
            (6, rgba, lambda p: p, {}),
            (2, [[p[:3] for p in row] for row in rgba], lambda p: p[:3] + (255,), {}),
            (0, [[p[:1] for p in row] for row in rgba], lambda p: (p[0],) * 3 + (255,), {}),
            (4, [[p[:1] + p[3:] for p in row] for row in rgba], lambda p: (p[0],) * 3 + (p[3],), {}),
        ]
        points = [(x, y) for y in range(7) for x in range(6)]
        for color_type, rows, expected, extra in cases:
            with self.subTest(color_type=color_type):
                write_png(self.path, rows, color_type, **extra)
                pixels = read_pixels(self.path, points)
                for x, y in points:
                    self.assertEqual(pixels[(x, y)], expected(rgba[y][x]), (x, y))
        # A palette with a transparency entry for its first colour only.
        write_png(self.path, [[(0,), (1,)], [(1,), (0,)]], 3, palette=bytes([10, 20, 30, 40, 50, 60]),
                  transparency=bytes([128]))
        self.assertEqual(read_pixels(self.path, [(0, 0), (1, 0)]),
                         {(0, 0): (10, 20, 30, 128), (1, 0): (40, 50, 60, 255)})

    def test_errors(self):
        write_png(self.path, [[RED, GREEN]])
        outside = subprocess.run([sys.executable, PNG_PIXEL, self.path, "2,0"], capture_output=True, text=True)
        self.assertEqual(outside.returncode, 1)
        self.assertIn("outside", outside.stderr)
        with open(self.path, "wb") as handle:
            handle.write(b"not an image")
        self.assertEqual(subprocess.run([sys.executable, PNG_PIXEL, self.path, "0,0"], capture_output=True).returncode, 1)
        self.assertEqual(subprocess.run([sys.executable, PNG_PIXEL, self.path, "0;0"], capture_output=True).returncode, 2)


class ImageRenderingTest(unittest.TestCase):
    def snapshot(self, rendering):
        with tempfile.TemporaryDirectory() as directory:
            write_png(os.path.join(directory, "source.png"), [[RED, GREEN], [BLUE, WHITE]])
            page = os.path.join(directory, "page.html")
            with open(page, "w") as handle:
                handle.write("<!DOCTYPE html><body style='margin:0'><img src='source.png' "
                             "style='display:block;width:100px;height:100px;image-rendering:%s'>" % rendering)
            output = os.path.join(directory, "out.png")
            subprocess.run([SNAPSHOT, "--size", "200x120", "--timeout", "10000", "-o", output, page],
                           check=True, capture_output=True)
            return read_pixels(output, [(49, 10), (50, 10), (10, 90), (90, 90)])

    def test_pixelated_keeps_the_source_pixels(self):
        pixels = self.snapshot("pixelated")
        self.assertEqual(pixels[(49, 10)], RED)
        self.assertEqual(pixels[(50, 10)], GREEN)
        self.assertEqual(pixels[(10, 90)], BLUE)
        self.assertEqual(pixels[(90, 90)], WHITE)

    def test_crisp_edges_keeps_the_source_pixels(self):
        pixels = self.snapshot("crisp-edges")
        self.assertEqual((pixels[(49, 10)], pixels[(50, 10)]), (RED, GREEN))

    def test_auto_blends_across_the_middle(self):
        pixel = self.snapshot("auto")[(49, 10)]
        self.assertNotIn(pixel, (RED, GREEN))
        # Mostly red with some green mixed in.
        self.assertGreater(pixel[0], 64)
        self.assertGreater(pixel[1], 0)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SNAPSHOT = sys.argv.pop(1)
    unittest.main()
