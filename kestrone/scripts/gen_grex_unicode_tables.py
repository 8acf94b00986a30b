#!/usr/bin/env python3
"""The regular-expression engine's Unicode tables, generated at build time.

    gen_grex_unicode_tables.py <data dir> <output dir>

reads the committed data files of kestrone/src/grex/data
(written by its extract-unicode-data.mjs from the pinned Unicode packages) and
writes:

  UnicodeClassCreators.cpp      the creators of class ids 4 to 336 and their table
  UnicodePropertyNameTables.cpp the five hashed name tables of \\p{...}
  CaseFoldTables.cpp            the legacy and the unicode case-fold tables
  CaseFoldReference.h           for the tests: the canonical form of every code
                                point that has another, as derived here
"""
import os
import sys

FIRST_CLASS_ID = 4
CREATOR_COUNT = 333
FIRST_STRINGS_CLASS_ID = 329
LAST_STRINGS_CLASS_ID = 335

UNIQUE, SET, ADD_DELTA, SUBTRACT_DELTA, ALTERNATING_EVEN, ALTERNATING_ODD = range(6)
KIND_NAMES = ["Unique", "Set", "AddDelta", "SubtractDelta", "AlternatingEven", "AlternatingOdd"]


def data_lines(path):
    with open(path, encoding="ascii") as source:
        for line in source:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                yield line


def write_if_changed(path, text):
    try:
        with open(path, encoding="ascii") as existing:
            if existing.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="ascii") as out:
        out.write(text)


def hash_string(units):
    """The 24-bit name hash of the regular-expression engine (hashString8/16)."""
    mask = 0xFFFFFFFF
    h = 0x9E3779B9
    count = len(units)
    for i in range(0, count - 1, 2):
        h = (h + units[i]) & mask
        t = ((units[i + 1] << 11) ^ h) & mask
        h = ((h << 16) ^ t) & mask
        h = (h + (h >> 11)) & mask
    if count % 2:
        h = (h + units[-1]) & mask
        h = (h ^ (h << 11)) & mask
        h = (h + (h >> 17)) & mask
    h = (h ^ (h << 3)) & mask
    h = (h + (h >> 5)) & mask
    h = (h ^ (h << 2)) & mask
    h = (h + (h >> 15)) & mask
    h = (h ^ (h << 10)) & mask
    h &= 0xFFFFFF
    return h or 0x800000


# Property classes ----------------------------------------------------------

def read_classes(path):
    classes = {}
    for line in data_lines(path):
        head, _, runs = line.partition(":")
        class_id, long_name = head.split(" ")[:2]
        classes[int(class_id)] = (long_name, parse_runs(runs))
    return classes


def parse_runs(text):
    members = []
    for run in text.split():
        first, _, last = run.partition("-")
        members.append((int(first, 16), int(last or first, 16)))
    return members


def compare_key(string):
    """Longest first, then by code points compared as numbers."""
    return (-len(string), string)


def read_string_classes(path):
    """The classes of strings: {class id: (name, runs of member code points, strings)}."""
    classes = {}
    strings = None
    for line in data_lines(path):
        if ":" in line:
            head, _, runs = line.partition(":")
            class_id, name = head.split(" ")[:2]
            strings = []
            classes[int(class_id)] = (name, parse_runs(runs), strings)
        elif strings is None:
            sys.exit("%s: a string before the first class" % path)
        else:
            strings.append(tuple(int(word, 16) for word in line.split()))
    for class_id, (name, runs, strings) in classes.items():
        for string in strings:
            if len(string) < 2 or max(string) > 0x10FFFF:
                sys.exit("class %d: bad string %s" % (class_id, string))
        for string, following in zip(strings, strings[1:]):
            if not compare_key(string) < compare_key(following):
                sys.exit("class %d: strings out of order or repeated at %s" % (class_id, following))
    return classes


def split_lists(runs):
    """The four lists of a class: singles and ranges below U+0080, then from U+0080 on."""
    lists = ([], [], [], [])
    for first, last in runs:
        for low, high, side in ((first, min(last, 0x7F), 0), (max(first, 0x80), last, 2)):
            if low > high:
                continue
            if low == high:
                lists[side].append(low)
            else:
                lists[side + 1].append((low, high))
    return lists


def widths_of(runs):
    widths = 0
    if runs and runs[0][0] <= 0xFFFF:
        widths |= 1
    if runs and runs[-1][1] > 0xFFFF:
        widths |= 2
    return widths


def check_runs(class_id, runs):
    for (first, last), (next_first, _) in zip(runs, runs[1:]):
        if not next_first > last + 1:
            sys.exit("class %d: runs out of order or touching at U+%04X" % (class_id, next_first))
    for first, last in runs:
        if first > last or last > 0x10FFFF:
            sys.exit("class %d: bad run %X-%X" % (class_id, first, last))


def format_list(values, per_line, form):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + " ".join(form(v) + "," for v in values[i:i + per_line]))
    return "\n".join(lines)


def code_point_lists(out, class_id, runs):
    """Writes the four constant lists of a class; returns their views as builder arguments."""
    check_runs(class_id, runs)
    arguments = []
    for index, values in enumerate(split_lists(runs)):
        if not values:
            arguments.append(("nullptr", 0))
            continue
        array = "class%d_%d" % (class_id, index)
        if index % 2 == 0:
            out.append("PROPERTY_LIST const uint32_t %s[] = {" % array)
            out.append(format_list(values, 10, lambda v: "0x%X" % v))
        else:
            out.append("PROPERTY_LIST const ClassRange %s[] = {" % array)
            out.append(format_list(values, 5, lambda r: "{ 0x%X, 0x%X }" % r))
        out.append("};")
        arguments.append((array, len(values)))
    return arguments


def class_creators(classes, string_classes):
    out = ["// Generated by gen_grex_unicode_tables.py from UnicodePropertyClasses.ranges and",
           "// UnicodeStringClasses.txt; do not edit.",
           '#include "grex/UnicodeClassCreators.h"',
           "",
           '#include "grex/UnicodeClassBuilders.h"',
           "",
           "// The lists (about 215 KiB) are read only when a pattern names their",
           "// property: they go in a section of their own, away from the read-only data",
           "// that every run reads, whose pages would otherwise bring the lists' pages",
           "// in with them (the kernel maps a program's files in runs of pages).",
           '#define PROPERTY_LIST __attribute__((section("grex_property_lists")))',
           "",
           "namespace RUZ {",
           "namespace Grex {",
           "",
           "namespace {",
           ""]
    for class_id in range(FIRST_CLASS_ID, FIRST_CLASS_ID + CREATOR_COUNT):
        if FIRST_STRINGS_CLASS_ID <= class_id <= LAST_STRINGS_CLASS_ID:
            name, runs, strings = string_classes[class_id]
            lists = code_point_lists(out, class_id, runs)
            flat = [code_point for string in strings for code_point in string]
            out.append("PROPERTY_LIST const uint32_t class%dStrings[] = {" % class_id)
            out.append(format_list(flat, 10, lambda v: "0x%X" % v))
            out.append("};")
            out.append("PROPERTY_LIST const uint8_t class%dStringLengths[] = {" % class_id)
            out.append(format_list([len(string) for string in strings], 20, str))
            out.append("};")
            out.append("// %s: %d strings" % (name, len(strings)))
            out.append("std::unique_ptr<GrexCharacterClass> createClass%d()" % class_id)
            out.append("{")
            out.append("    const uint8_t widths = %d;" % widths_of(runs))
            out.append("    const uint8_t flags = 1;")
            out.append("    return createUnicodeCharacterClassWithStrings(ListView<uint32_t> { class%dStrings, %d },"
                       % (class_id, len(flat)))
            out.append("        ListView<uint8_t> { class%dStringLengths, %d }," % (class_id, len(strings)))
            out.append("        %s, widths, flags);" % ", ".join("{ %s, %d }" % view for view in lists))
            out.append("}")
            out.append("")
            continue
        long_name, runs = classes[class_id]
        lists = code_point_lists(out, class_id, runs)
        out.append("// %s" % long_name)
        out.append("std::unique_ptr<GrexCharacterClass> createClass%d()" % class_id)
        out.append("{")
        out.append("    return createUnicodeCharacterClass(%s, %d);"
                   % (", ".join("%s, %d" % view for view in lists), widths_of(runs)))
        out.append("}")
        out.append("")
    out.append("} // namespace")
    out.append("")
    out.append("const UnicodeClassCreator unicodeClassCreators[unicodeClassCreatorCount] = {")
    for class_id in range(FIRST_CLASS_ID, FIRST_CLASS_ID + CREATOR_COUNT):
        out.append("    createClass%d," % class_id)
    out.append("};")
    out.append("")
    out.append("} // namespace Grex")
    out.append("} // namespace RUZ")
    return "\n".join(out) + "\n"


# Name tables ---------------------------------------------------------------

def read_name_tables(path):
    tables = []
    for line in data_lines(path):
        if line.startswith("["):
            name, buckets = line.strip("[]").split()
            tables.append((name, int(buckets), []))
            continue
        words = line.split()
        class_id = int(words[0])
        for name in words[1:]:
            tables[-1][2].append((name, class_id))
    return tables


def lay_out(bucket_count, entries):
    heads = [[-1, -1] for _ in range(bucket_count)]
    overflow = []
    tails = {}
    for value_index, (name, _) in enumerate(entries):
        bucket = hash_string([ord(c) for c in name]) & (bucket_count - 1)
        if heads[bucket][0] == -1:
            heads[bucket][0] = value_index
            tails[bucket] = bucket
            continue
        slot = bucket_count + len(overflow)
        overflow.append([value_index, -1])
        tail = tails[bucket]
        (heads[tail] if tail < bucket_count else overflow[tail - bucket_count])[1] = slot
        tails[bucket] = slot
    slots = heads + overflow
    if len(slots) > 0x7FFF:
        sys.exit("name table too large")
    return slots


def name_tables(tables):
    out = ["// Generated by gen_grex_unicode_tables.py from UnicodePropertyNames.txt; do not edit.",
           '#include "grex/UnicodePropertyNameTables.h"',
           "",
           "namespace RUZ {",
           "namespace Grex {",
           "",
           "namespace {",
           ""]
    for name, bucket_count, entries in tables:
        for entry_name, _ in entries:
            if not entry_name.isascii() or not entry_name.replace("_", "").isalnum():
                sys.exit("bad property name %r" % entry_name)
        slots = lay_out(bucket_count, entries)
        out.append("const UnicodePropertyNameEntry %sValues[] = {" % name)
        out.append(format_list(entries, 4, lambda e: '{ "%s", %d }' % (e[0], e[1] - FIRST_CLASS_ID)))
        out.append("};")
        out.append("const UnicodePropertyNameSlot %sIndex[] = {" % name)
        out.append(format_list(slots, 8, lambda s: "{ %d, %d }" % tuple(s)))
        out.append("};")
        out.append("")
    out.append("} // namespace")
    out.append("")
    for name, bucket_count, entries in tables:
        out.append("const UnicodePropertyNameTable %s = { %sValues, %sIndex, %d, %d, %d };"
                   % (name, name, name, bucket_count, len(entries), len(lay_out(bucket_count, entries))))
    out.append("")
    out.append("} // namespace Grex")
    out.append("} // namespace RUZ")
    return "\n".join(out) + "\n"


# Case folding --------------------------------------------------------------

def read_mappings(path):
    mappings = {}
    for line in data_lines(path):
        words = line.split()
        mappings.setdefault(words[0], {})[int(words[1], 16)] = [int(w, 16) for w in words[2:]]
    return mappings


def legacy_canonical(path):
    """Canonicalize without the u and v flags, from the Unicode 11.0 mappings:
    the full upper-case mapping when it is one code point and does not take a
    code point from U+0080 on below U+0080; otherwise the code point itself."""
    mappings = read_mappings(path)
    simple, full = mappings["U"], mappings["F"]
    canonical = {}
    for code_point in range(0x10000):
        upper = full.get(code_point) or simple.get(code_point) or [code_point]
        if len(upper) != 1:
            continue
        if code_point >= 0x80 and upper[0] < 0x80:
            continue
        if upper[0] != code_point:
            canonical[code_point] = upper[0]
    return canonical, 0xFFFF


def unicode_canonical(path):
    """Canonicalize with the u or v flag: simple case folding (common and simple
    mappings) of Unicode 15.1."""
    mappings = read_mappings(path)
    canonical = {}
    for tag in ("C", "S"):
        for code_point, target in mappings[tag].items():
            canonical[code_point] = target[0]
    return canonical, 0x10FFFF


def fold_table(canonical, last_code_point):
    classes = {}
    for code_point, target in canonical.items():
        classes.setdefault(target, {target}).add(code_point)
    members_of = {}
    for members in classes.values():
        for member in members:
            members_of[member] = sorted(members)
    # Sets of three or more, numbered in ascending order of their canonical form.
    set_index = {}
    sets = []
    for target in sorted(classes):
        members = sorted(classes[target])
        if len(members) > 2:
            for member in members:
                set_index[member] = len(sets)
            sets.append(members)

    def row_of(code_point):
        members = members_of.get(code_point)
        if not members:
            return (UNIQUE, 0)
        if len(members) > 2:
            return (SET, set_index[code_point])
        other = members[0] if members[1] == code_point else members[1]
        if abs(other - code_point) == 1:
            return (ALTERNATING_EVEN, 0) if min(other, code_point) % 2 == 0 else (ALTERNATING_ODD, 0)
        if other > code_point:
            return (ADD_DELTA, other - code_point)
        return (SUBTRACT_DELTA, code_point - other)

    rows = []
    for code_point in range(last_code_point + 1):
        kind, value = row_of(code_point)
        if rows and rows[-1][2] == value and rows[-1][3] == kind:
            rows[-1][1] = code_point
        else:
            rows.append([code_point, code_point, value, kind])
    return rows, sets


def fold_tables(legacy, unicode):
    out = ["// Generated by gen_grex_unicode_tables.py from CaseMapping-11.txt and CaseFolding.txt; do not edit.",
           '#include "grex/GrexCanonicalize.h"',
           "",
           "namespace RUZ {",
           "namespace Grex {",
           ""]
    for prefix, (rows, sets) in (("legacy", legacy), ("unicode", unicode)):
        out.append("const CaseFoldRange %sCaseFoldRanges[] = {" % prefix)
        for first, last, value, kind in rows:
            out.append("    { 0x%04X, 0x%04X, %d, CaseFoldKind::%s }," % (first, last, value, KIND_NAMES[kind]))
        out.append("};")
        out.append("const size_t %sCaseFoldRangeCount = %d;" % (prefix, len(rows)))
        out.append("const uint32_t %sCaseFoldSets[][caseFoldSetSize] = {" % prefix)
        for members in sets:
            out.append("    { %s, 0 }," % ", ".join("0x%04X" % m for m in members))
        out.append("};")
        out.append("const size_t %sCaseFoldSetCount = %d;" % (prefix, len(sets)))
        out.append("")
    out.append("} // namespace Grex")
    out.append("} // namespace RUZ")
    return "\n".join(out) + "\n"


def fold_reference(legacy, unicode):
    out = ["// Generated by gen_grex_unicode_tables.py; do not edit. For the tests only: every code point",
           "// whose canonical form is another code point, with that form, in ascending order.",
           "#pragma once",
           "",
           "#include <cstdint>",
           "",
           "namespace GrexCaseFoldReference {",
           ""]
    for prefix, canonical in (("legacy", legacy), ("unicode", unicode)):
        pairs = sorted(canonical.items())
        out.append("const uint32_t %sCanonical[][2] = {" % prefix)
        out.append(format_list(pairs, 6, lambda p: "{ 0x%X, 0x%X }" % p))
        out.append("};")
        out.append("")
    out.append("} // namespace GrexCaseFoldReference")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data, output = sys.argv[1], sys.argv[2]
    os.makedirs(output, exist_ok=True)
    classes = read_classes(os.path.join(data, "UnicodePropertyClasses.ranges"))
    string_classes = read_string_classes(os.path.join(data, "UnicodeStringClasses.txt"))
    write_if_changed(os.path.join(output, "UnicodeClassCreators.cpp"), class_creators(classes, string_classes))
    tables = read_name_tables(os.path.join(data, "UnicodePropertyNames.txt"))
    write_if_changed(os.path.join(output, "UnicodePropertyNameTables.cpp"), name_tables(tables))
    legacy, legacy_last = legacy_canonical(os.path.join(data, "CaseMapping-11.txt"))
    unicode, unicode_last = unicode_canonical(os.path.join(data, "CaseFolding.txt"))
    write_if_changed(os.path.join(output, "CaseFoldTables.cpp"),
                     fold_tables(fold_table(legacy, legacy_last), fold_table(unicode, unicode_last)))
    write_if_changed(os.path.join(output, "CaseFoldReference.h"), fold_reference(legacy, unicode))


if __name__ == "__main__":
    main()
