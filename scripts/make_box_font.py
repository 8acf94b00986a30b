#!/usr/bin/env python3
"""Makes the box test font, family "Vexa Box".

Every glyph advances one em, and every visible glyph inks the whole em square
(from the descent line to the ascent line), so that text measures and paints
as plain rectangles: at 10 px a letter is a 10 x 10 block. Ascent 0.8 em,
descent 0.2 em, no line gap, no kerning. Space and U+00A0 advance without ink.

The characters: ASCII, Latin-1, U+2010 HYPHEN, the quote marks U+2018 to
U+201D, U+2026 HORIZONTAL ELLIPSIS (the line-clamp marker), the Hebrew and Arabic letters and a few Han ideographs. No Hangul: the
font tests expect U+AC00 to be missing from every project font.

    make_box_font.py OUTPUT          writes the font
    make_box_font.py --check FONT    exits 1 unless FONT is what this script makes

The output is the same byte for byte on every run (fixed timestamps).
"""
import io
import os
import sys

try:
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen
except ImportError:
    # Debian's python3-fonttools serves the system interpreter; a python3
    # first on PATH (a virtual environment) may lack it.
    system = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(system) and os.path.exists(system):
        os.execv(system, [system] + sys.argv)
    raise

UNITS_PER_EM = 1000
ASCENT = 800
DESCENT = 200
# 2026-01-01 00:00:00 in seconds since 1904-01-01, the font's time base.
FIXED_TIMESTAMP = 3850070400

BLANK = {0x20, 0xA0}


def characters():
    chars = list(range(0x20, 0x7F))
    chars += range(0xA0, 0x100)
    chars += [0x2010]
    chars += range(0x2018, 0x201E)
    chars += [0x2026]
    chars += range(0x05D0, 0x05EB)  # Hebrew letters
    chars += range(0x0621, 0x064B)  # Arabic letters
    chars += [0x4E00, 0x4E01, 0x4E09, 0x4E2D, 0x4EBA, 0x5927, 0x6587, 0x65E5, 0x6C34, 0x7530]
    return chars


def box_glyph():
    pen = TTGlyphPen(None)
    pen.moveTo((0, -DESCENT))
    pen.lineTo((0, ASCENT))
    pen.lineTo((UNITS_PER_EM, ASCENT))
    pen.lineTo((UNITS_PER_EM, -DESCENT))
    pen.closePath()
    return pen.glyph()


def empty_glyph():
    return TTGlyphPen(None).glyph()


def build():
    glyph_order = [".notdef", "space", "box"]
    cmap = {c: ("space" if c in BLANK else "box") for c in characters()}

    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupGlyphOrder(glyph_order)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf({".notdef": empty_glyph(), "space": empty_glyph(), "box": box_glyph()})
    builder.setupHorizontalMetrics({name: (UNITS_PER_EM, 0) for name in glyph_order})
    builder.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    builder.setupNameTable({
        "familyName": "Vexa Box",
        "styleName": "Regular",
        "uniqueFontIdentifier": "Vexa Box Regular",
        "fullName": "Vexa Box",
        "psName": "VexaBox-Regular",
        "version": "Version 1.000",
    })
    builder.setupOS2(
        sTypoAscender=ASCENT,
        sTypoDescender=-DESCENT,
        sTypoLineGap=0,
        usWinAscent=ASCENT,
        usWinDescent=DESCENT,
        sxHeight=ASCENT // 2,
        sCapHeight=ASCENT,
        fsSelection=0x40 | 0x80,  # regular, use the typographic metrics
        achVendID="VEXA",
        version=4,
    )
    builder.setupPost(keepGlyphNames=False)
    builder.setupHead(unitsPerEm=UNITS_PER_EM, created=FIXED_TIMESTAMP, modified=FIXED_TIMESTAMP)
    builder.font["head"].fontRevision = 1.0

    out = io.BytesIO()
    # recalcTimestamp would put today's time into head.modified.
    builder.font.recalcTimestamp = False
    builder.font.save(out)
    return out.getvalue()


def main(argv):
    if len(argv) == 3 and argv[1] == "--check":
        with open(argv[2], "rb") as f:
            committed = f.read()
        made = build()
        if committed != made:
            print(f"{argv[2]} differs from what {argv[0]} makes "
                  f"({len(committed)} bytes committed, {len(made)} made); "
                  f"run {argv[0]} {argv[2]} and commit the result")
            return 1
        return 0
    if len(argv) == 2 and not argv[1].startswith("-"):
        with open(argv[1], "wb") as f:
            f.write(build())
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
