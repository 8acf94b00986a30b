#!/usr/bin/env python3
"""The lexer's tables of non-ASCII identifier characters.

Two steps, one data file in between:

  gen_identifier_tables.py extract <ranges file>
      Writes the data file from this machine's Unicode data (Python's
      unicodedata module, which must report Unicode 14.0.0). Run by hand when
      the data file is to be remade; the file is kept in the repository.

  gen_identifier_tables.py header <ranges file> <output header>
      Turns the data file into C++ range tables. Run by the build.

The data file lists, for code points above U+007F, the ranges of
IdentifierStart (the ID_Start property) and IdentifierPart (ID_Continue
together with U+200C and U+200D), one range per line:
"<first>..<last> ; <property>" or "<code point> ; <property>".
"""
import sys

UNICODE_VERSION = "14.0.0"

# The small fixed lists of PropList.txt that the derivations of ID_Start and
# ID_Continue use besides the general categories. Pattern_Syntax and
# Pattern_White_Space never change; the Other_* lists exist only to keep
# earlier identifier characters valid.
OTHER_ID_START = [(0x1885, 0x1886), (0x2118, 0x2118), (0x212E, 0x212E), (0x309B, 0x309C)]
OTHER_ID_CONTINUE = [(0x00B7, 0x00B7), (0x0387, 0x0387), (0x1369, 0x1371), (0x19DA, 0x19DA)]
PATTERN_WHITE_SPACE = [(0x0009, 0x000D), (0x0020, 0x0020), (0x0085, 0x0085), (0x200E, 0x200F),
                       (0x2028, 0x2029)]
PATTERN_SYNTAX = [
    (0x0021, 0x002F), (0x003A, 0x0040), (0x005B, 0x005E), (0x0060, 0x0060), (0x007B, 0x007E),
    (0x00A1, 0x00A7), (0x00A9, 0x00A9), (0x00AB, 0x00AC), (0x00AE, 0x00AE), (0x00B0, 0x00B1),
    (0x00B6, 0x00B6), (0x00BB, 0x00BB), (0x00BF, 0x00BF), (0x00D7, 0x00D7), (0x00F7, 0x00F7),
    (0x2010, 0x2027), (0x2030, 0x203E), (0x2041, 0x2053), (0x2055, 0x205E), (0x2190, 0x245F),
    (0x2500, 0x2775), (0x2794, 0x2BFF), (0x2E00, 0x2E7F), (0x3001, 0x3003), (0x3008, 0x3020),
    (0x3030, 0x3030), (0xFD3E, 0xFD3F), (0xFE45, 0xFE46),
]


def in_ranges(code_point, ranges):
    return any(first <= code_point <= last for first, last in ranges)


def to_ranges(code_points):
    ranges = []
    for code_point in code_points:
        if ranges and ranges[-1][1] + 1 == code_point:
            ranges[-1][1] = code_point
        else:
            ranges.append([code_point, code_point])
    return ranges


def extract(path):
    import unicodedata
    if unicodedata.unidata_version != UNICODE_VERSION:
        sys.exit(f"unicodedata reports Unicode {unicodedata.unidata_version}, expected {UNICODE_VERSION}")
    starts, parts = [], []
    for code_point in range(0x80, 0x110000):
        category = unicodedata.category(chr(code_point))
        excluded = in_ranges(code_point, PATTERN_SYNTAX) or in_ranges(code_point, PATTERN_WHITE_SPACE)
        is_start = not excluded and (category in ("Lu", "Ll", "Lt", "Lm", "Lo", "Nl")
                                     or in_ranges(code_point, OTHER_ID_START))
        is_part = is_start or (not excluded and (category in ("Mn", "Mc", "Nd", "Pc")
                                                 or in_ranges(code_point, OTHER_ID_CONTINUE)))
        if code_point in (0x200C, 0x200D):
            is_part = True
        if is_start:
            starts.append(code_point)
        if is_part:
            parts.append(code_point)
    with open(path, "w", encoding="ascii") as out:
        out.write("# Non-ASCII identifier characters of the JavaScript lexer, Unicode %s.\n" % UNICODE_VERSION)
        out.write("# IdentifierStart: ID_Start. IdentifierPart: ID_Continue, U+200C and U+200D.\n")
        out.write("# Made by third_party/kestrone/scripts/gen_identifier_tables.py extract.\n")
        for name, points in (("IdentifierStart", starts), ("IdentifierPart", parts)):
            for first, last in to_ranges(points):
                text = "%04X" % first if first == last else "%04X..%04X" % (first, last)
                out.write("%s ; %s\n" % (text, name))


def read_ranges(path):
    tables = {"IdentifierStart": [], "IdentifierPart": []}
    with open(path, encoding="ascii") as data:
        for number, line in enumerate(data, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            span, _, name = (part.strip() for part in line.partition(";"))
            if name not in tables:
                sys.exit(f"{path}:{number}: unknown property {name!r}")
            first, _, last = span.partition("..")
            first = int(first, 16)
            last = int(last, 16) if last else first
            if first < 0x80 or last < first or last > 0x10FFFF:
                sys.exit(f"{path}:{number}: bad range {span}")
            ranges = tables[name]
            if ranges and first <= ranges[-1][1]:
                sys.exit(f"{path}:{number}: ranges out of order")
            ranges.append((first, last))
    return tables


def write_table(out, name, ranges):
    bmp = [r for r in ranges if r[1] <= 0xFFFF]
    supplementary = [r for r in ranges if r[0] > 0xFFFF]
    if len(bmp) + len(supplementary) != len(ranges):
        sys.exit(f"{name}: a range crosses U+FFFF")
    out.write("static const BMPRange %sBMP[%d] = {\n" % (name, len(bmp)))
    for first, last in bmp:
        out.write("    { 0x%04X, 0x%04X },\n" % (first, last))
    out.write("};\n\n")
    out.write("static const SupplementaryRange %sSupplementary[%d] = {\n" % (name, len(supplementary)))
    for first, last in supplementary:
        out.write("    { 0x%05X, 0x%05X },\n" % (first, last))
    out.write("};\n\n")


def header(path, output):
    tables = read_ranges(path)
    with open(output, "w", encoding="ascii") as out:
        out.write("// Generated by gen_identifier_tables.py from IdentifierCharacters.ranges; do not edit.\n")
        out.write("// Included by the lexer's identifier-character lookup only.\n\n")
        write_table(out, "identifierStart", tables["IdentifierStart"])
        write_table(out, "identifierPart", tables["IdentifierPart"])


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "extract":
        extract(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "header":
        header(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
