#!/usr/bin/env python3
"""Prints pixels of a PNG file.

Usage: png-pixel.py FILE x,y [x,y ...]

Prints one line per point, "x,y R G B A" (whole numbers 0-255; pixels of
a file without alpha read A 255). Reads non-interlaced PNGs of 8 bits per
sample in every colour type (grey, RGB, palette, grey with alpha, RGBA),
with the Python standard library only. Exits 1 with a message on standard
error for a file it cannot read or a point outside the image, 2 for bad
arguments.
"""

import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Samples per pixel of each colour type.
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


class PNGError(Exception):
    pass


def read_chunks(data):
    if not data.startswith(SIGNATURE):
        raise PNGError("not a PNG file")
    offset = len(SIGNATURE)
    while offset + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        if len(body) != length:
            raise PNGError("truncated %s chunk" % kind.decode("latin-1"))
        yield kind, body
        if kind == b"IEND":
            return
        offset += 12 + length
    raise PNGError("no IEND chunk")


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, bpp):
    """The scanlines without their filter bytes."""
    stride = width * bpp
    rows = []
    previous = bytearray(stride)
    position = 0
    for _ in range(height):
        if position + 1 + stride > len(raw):
            raise PNGError("image data too short")
        kind = raw[position]
        line = bytearray(raw[position + 1:position + 1 + stride])
        position += 1 + stride
        if kind > 4:
            raise PNGError("unknown filter %d" % kind)
        for i in range(stride if kind else 0):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            upper_left = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            else:
                line[i] = (line[i] + paeth(left, up, upper_left)) & 0xFF
        rows.append(line)
        previous = line
    return rows


class Image:
    def __init__(self, path):
        with open(path, "rb") as handle:
            data = handle.read()
        header = None
        palette = b""
        transparency = b""
        compressed = []
        for kind, body in read_chunks(data):
            if kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", body)
            elif kind == b"PLTE":
                palette = body
            elif kind == b"tRNS":
                transparency = body
            elif kind == b"IDAT":
                compressed.append(body)
        if not header:
            raise PNGError("no IHDR chunk")
        self.width, self.height, depth, self.color_type, _, _, interlace = header
        if depth != 8 or self.color_type not in CHANNELS:
            raise PNGError("unsupported: bit depth %d, colour type %d" % (depth, self.color_type))
        if interlace:
            raise PNGError("unsupported: interlaced image")
        self.palette = palette
        self.transparency = transparency
        self.channels = CHANNELS[self.color_type]
        try:
            raw = zlib.decompress(b"".join(compressed))
        except zlib.error as error:
            raise PNGError("bad image data: %s" % error)
        self.rows = unfilter(raw, self.width, self.height, self.channels)

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise PNGError("%d,%d is outside the %dx%d image" % (x, y, self.width, self.height))
        samples = self.rows[y][x * self.channels:(x + 1) * self.channels]
        if self.color_type == 0:
            return (samples[0],) * 3 + (255,)
        if self.color_type == 2:
            return tuple(samples) + (255,)
        if self.color_type == 3:
            index = samples[0]
            if 3 * index + 3 > len(self.palette):
                raise PNGError("palette index %d out of range" % index)
            alpha = self.transparency[index] if index < len(self.transparency) else 255
            return tuple(self.palette[3 * index:3 * index + 3]) + (alpha,)
        if self.color_type == 4:
            return (samples[0],) * 3 + (samples[1],)
        return tuple(samples)


def parse_point(text):
    parts = text.split(",")
    if len(parts) != 2 or not all(part.strip().isdigit() for part in parts):
        raise ValueError(text)
    return int(parts[0]), int(parts[1])


def main(argv):
    if len(argv) < 3:
        sys.stderr.write("usage: png-pixel.py FILE x,y [x,y ...]\n")
        return 2
    try:
        points = [parse_point(text) for text in argv[2:]]
    except ValueError as error:
        sys.stderr.write("png-pixel.py: not a point: %s\n" % error)
        return 2
    try:
        image = Image(argv[1])
        for x, y in points:
            print("%d,%d %d %d %d %d" % ((x, y) + image.pixel(x, y)))
    except (OSError, PNGError) as error:
        sys.stderr.write("png-pixel.py: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
