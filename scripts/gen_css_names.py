#!/usr/bin/env python3
"""Generates the CSS name tables of the CSS code from src/core/css/CSSNames.json.

Usage: gen_css_names.py <CSSNames.json> <output directory>

Writes <output>/core/css/CSSNamesGenerated.h (X-macro lists of the property
and value-kind enumerations) and <output>/core/css/CSSNamesGenerated.cpp (the
name lookups, the unit table, the named colours, the keyword tables of the
value kinds with the texts stored keywords are written as, the media feature
names, the pseudo-class names and the value-parser table of the plain
longhands and the table of the shorthands). The build runs this script; the generated files are never edited
by hand.

"keywordTexts" holds written forms that differ from (or are missing in) a
kind's keyword table, by keyword number. "longhandParsers" gives, for every
plain longhand, its token rule ("one" word, "one-context", a "list",
"context" for a list with the document, "any", or "none" for a refused
property), its parser and, for the shared readers, the keyword kind, length
options or number options; "landed": false marks a parser that is not part of
the engine yet, whose property is refused.

"shorthands" gives, for every shorthand, the family of its setter and
getter ("composite" for the shorthands with a setter of their own), its
longhands in storing order, their removing order when it
differs ("remove"), whether stored longhands with a physical or logical
counterpart move to the end ("reinsert") and, for the two-value family, the
length options of a one-word and of a two-word value and whether "normal"
is taken ("oneWord", "twoWords", "normal").
"""

import collections
import json
import os
import sys

from generator_support import fail, write_if_changed


def c_string(text):
    out = []
    for ch in text:
        if ch in '\\"':
            out.append("\\" + ch)
        elif 32 <= ord(ch) < 127:
            out.append(ch)
        else:
            fail("non-ASCII name %r" % text)
    return '"' + "".join(out) + '"'


def enumerator_name(css_name):
    # "background-color" -> "BackgroundColor", "mask-position-Y" -> "MaskPositionY".
    return "".join(part[:1].upper() + part[1:] for part in css_name.split("-") if part)


def camel_case(css_name):
    parts = css_name.split("-")
    return parts[0] + "".join(part[:1].upper() + part[1:] for part in parts[1:])


def emit_byte_switch(out, entries, indent, compare, on_match):
    """entries: list of (text, value). Emits a switch on length, then on the first byte."""
    by_length = collections.OrderedDict()
    for text, value in sorted(entries, key=lambda e: (len(e[0]), e[0])):
        by_length.setdefault(len(text), []).append((text, value))
    pad = " " * indent
    out.append(pad + "switch (length) {")
    for length, items in by_length.items():
        out.append(pad + "case %d:" % length)
        by_first = collections.OrderedDict()
        for text, value in items:
            by_first.setdefault(text[0], []).append((text, value))
        out.append(pad + "    switch (%s) {" % compare["first"])
        for first, group in by_first.items():
            out.append(pad + "    case '%s':" % (first if first not in "\\'" else "\\" + first))
            for text, value in group:
                if length == 1:
                    out.append(pad + "        %s" % on_match(value))
                else:
                    out.append(pad + "        if (%s)" % compare["rest"](text))
                    out.append(pad + "            %s" % on_match(value))
            out.append(pad + "        break;")
        out.append(pad + "    default:")
        out.append(pad + "        break;")
        out.append(pad + "    }")
        out.append(pad + "    break;")
    out.append(pad + "default:")
    out.append(pad + "    break;")
    out.append(pad + "}")


EXACT = {
    "first": "bytes[0]",
    "rest": lambda text: "!std::memcmp(bytes + 1, %s, %d)" % (c_string(text[1:]), len(text) - 1),
}

LOWERED = {
    "first": "lowerASCII(bytes[0])",
    "rest": lambda text: "equalsLoweredASCII(bytes + 1, %s, %d)" % (c_string(text[1:]), len(text) - 1),
}


def emit_kind_switch(out, signature, kinds, on_kind, otherwise):
    """A function switching on a value kind: on_kind (with %(kind)s) for each listed kind."""
    out.append(signature)
    out.append("{")
    out.append("    switch (kind) {")
    for kind in kinds:
        out.append("    case CSSStyleValuePair::%s:" % kind)
        out.append("        " + on_kind % {"kind": kind})
    out.append("    default:")
    out.append("        " + otherwise)
    out.append("    }")
    out.append("}")
    out.append("")


def parse_ranges(values):
    return set(values)


def main():
    if len(sys.argv) != 3:
        fail("usage: gen_css_names.py <CSSNames.json> <output directory>")
    with open(sys.argv[1], encoding="utf-8") as f:
        data = json.load(f, object_pairs_hook=collections.OrderedDict)

    properties = data["properties"]
    if len(properties) != 248:
        fail("expected 248 properties, found %d" % len(properties))
    if len(set(properties)) != len(properties):
        fail("duplicate property name")
    not_css = set(data["notCSSNames"])
    not_camel = set(data["notCamelCaseNames"])
    animatable = set(data["animatable"])
    if len(animatable) != 86:
        fail("expected 86 animatable properties, found %d" % len(animatable))
    value_kinds = data["valueKinds"]
    if len(value_kinds) != 96:
        fail("expected 96 value kinds")
    value_kind_number = {name: i for i, name in enumerate(value_kinds)}

    # Named colours in index order.
    colors = data["namedColors"]
    rgb = collections.OrderedDict((name, value) for name, value in colors["colors"])
    if len(rgb) != 148:
        fail("expected 148 standard colour keywords, found %d" % len(rgb))
    leading = colors["leading"]
    trailing = colors["trailing"]
    middle = sorted(name for name in rgb if name not in leading and name not in trailing)
    color_order = leading + middle + trailing
    if len(color_order) != 148 or set(color_order) != set(rgb):
        fail("named colour order does not cover the keywords exactly once")

    units = data["units"]
    for index, unit in enumerate(units):
        if unit[0] != index:
            fail("unit ids must be consecutive")

    out_dir = os.path.join(sys.argv[2], "core", "css")
    os.makedirs(out_dir, exist_ok=True)

    # ---- Header: enumerations as X-macro lists ------------------------------
    h = []
    h.append("// Generated by scripts/gen_css_names.py from src/core/css/CSSNames.json. Do not edit.")
    h.append("#pragma once")
    h.append("")
    h.append("// V(enumerator, number, name): every named property in table order.")
    h.append("#define CSS_KEY_KINDS(V) \\")
    for i, name in enumerate(properties, 1):
        h.append("    V(%s, %d, %s) \\" % (enumerator_name(name), i, c_string(name)))
    h.append("")
    h.append("")
    h.append("// V(enumerator, number): the value kinds of a declared value.")
    h.append("#define CSS_VALUE_KINDS(V) \\")
    for i, name in enumerate(value_kinds):
        h.append("    V(%s, %d) \\" % (name, i))
    h.append("")
    h.append("")
    h.append("#define CSS_NAMED_COLOR_COUNT %d" % (len(color_order) + 1))
    h.append("#define CSS_MEDIA_FEATURE_COUNT %d" % len(data["mediaFeatures"]))
    h.append("#define CSS_PSEUDO_NAME_COUNT %d" % len(data["pseudoNames"]))
    h.append("")
    write_if_changed(os.path.join(out_dir, "CSSNamesGenerated.h"), "\n".join(h))

    # ---- Source ---------------------------------------------------------------
    c = []
    c.append("// Generated by scripts/gen_css_names.py from src/core/css/CSSNames.json. Do not edit.")
    c.append('#include "core/css/values/CSSColorParser.h"')
    c.append('#include "core/css/values/CSSKeywords.h"')
    c.append('#include "core/css/media/CSSMediaFeatureNames.h"')
    c.append('#include "core/css/selectors/CSSPseudoNames.h"')
    c.append('#include "core/css/values/CSSStyleValuePair.h"')
    c.append('#include "core/css/values/CSSShorthands.h"')
    c.append('#include "core/css/tokenizer/CSSUnits.h"')
    c.append('#include "core/css/values/StyleValueParsers.h"')
    c.append('#include "core/css/values/NamedColors.h"')
    c.append("")
    c.append("#include <cstring>")
    c.append("")
    c.append("namespace Quendril {")
    c.append("")
    c.append("namespace {")
    c.append("inline char lowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }")
    c.append("inline bool equalsLoweredASCII(const char* bytes, const char* lower, size_t length)")
    c.append("{")
    c.append("    for (size_t i = 0; i < length; ++i) {")
    c.append("        if (lowerASCII(bytes[i]) != lower[i])")
    c.append("            return false;")
    c.append("    }")
    c.append("    return true;")
    c.append("}")
    c.append("} // namespace")
    c.append("")

    # Property names.
    c.append("static const char* const keyKindNames[250] = {")
    c.append('    "",')
    for name in properties:
        c.append("    %s," % c_string(name))
    c.append('    "",')
    c.append("};")
    c.append("")
    c.append("const char* CSSStyleValuePair::keyKindName(uint32_t keyKind)")
    c.append("{")
    c.append("    return keyKind < 250 ? keyKindNames[keyKind] : \"\";")
    c.append("}")
    c.append("")
    css_entries = [(name, i) for i, name in enumerate(properties, 1) if i not in not_css]
    css_entries += list(data["extraCSSNames"].items())
    c.append("CSSStyleValuePair::KeyKind keyKindFromPropertyName(const char* bytes, uint32_t length)")
    c.append("{")
    c.append("    using KeyKind = CSSStyleValuePair::KeyKind;")
    emit_byte_switch(c, css_entries, 4, EXACT, lambda v: "return KeyKind(%d);" % v)
    c.append("    if (length >= 2 && bytes[0] == '-' && bytes[1] == '-')")
    c.append("        return KeyKind::Custom;")
    c.append("    return KeyKind::None;")
    c.append("}")
    c.append("")
    camel_entries = [(camel_case(name), i) for i, name in enumerate(properties, 1) if i not in not_camel]
    camel_entries += list(data["extraCamelCaseNames"].items())
    if len(set(name for name, _ in camel_entries)) != len(camel_entries):
        fail("duplicate camel-case name")
    c.append("CSSStyleValuePair::KeyKind keyKindFromCamelCaseName(const char* bytes, uint32_t length)")
    c.append("{")
    c.append("    using KeyKind = CSSStyleValuePair::KeyKind;")
    emit_byte_switch(c, camel_entries, 4, EXACT, lambda v: "return KeyKind(%d);" % v)
    c.append("    return KeyKind::None;")
    c.append("}")
    c.append("")
    bits = [0] * 4
    for value in animatable:
        bits[value // 64] |= 1 << (value % 64)
    c.append("bool isAnimatableProperty(CSSStyleValuePair::KeyKind keyKind)")
    c.append("{")
    c.append("    static const uint64_t animatable[4] = { %s };" % ", ".join("0x%016xull" % b for b in bits))
    c.append("    uint32_t value = static_cast<uint32_t>(keyKind);")
    c.append("    return value < 256 && (animatable[value / 64] >> (value % 64)) & 1;")
    c.append("}")
    c.append("")

    # Units.
    c.append("static const char* const cssUnitNames[%d] = {" % len(units))
    for unit in units:
        c.append("    %s, // %d: %s" % (c_string(unit[1] or ""), unit[0], unit[2]))
    c.append("};")
    c.append("")
    c.append("const char* cssUnitName(uint32_t unit)")
    c.append("{")
    c.append("    return unit < %d ? cssUnitNames[unit] : \"\";" % len(units))
    c.append("}")
    c.append("")
    unit_entries = [(u[1], u[0]) for u in units if u[1] and u[1] != "%"]
    c.append("CSSUnit cssUnitFromName(const char* bytes, uint32_t length)")
    c.append("{")
    emit_byte_switch(c, unit_entries, 4, EXACT, lambda v: "return CSSUnit(%d);" % v)
    c.append("    return CSSUnit::None;")
    c.append("}")
    c.append("")

    # Named colours.
    c.append("static const char* const namedColorNames[CSS_NAMED_COLOR_COUNT] = {")
    for i, name in enumerate(color_order):
        c.append("    %s, // %d" % (c_string(name), i))
    c.append("    %s, // %d" % (c_string(colors["transparent"]), len(color_order)))
    c.append("};")
    c.append("")
    c.append("static const uint32_t namedColorValues[CSS_NAMED_COLOR_COUNT] = {")
    for i, name in enumerate(color_order):
        value = rgb[name].lstrip("#")
        if len(value) != 6:
            fail("colour %s needs six hexadecimal digits" % name)
        c.append("    0x%s, // %s" % (value, name))
    c.append("    0xffffffff, // transparent (no colour bytes)")
    c.append("};")
    c.append("")
    c.append("const char* namedColorName(uint32_t index)")
    c.append("{")
    c.append("    if (index < CSS_NAMED_COLOR_COUNT)")
    c.append("        return namedColorNames[index];")
    c.append("    if (index == kNamedColorCurrentColor)")
    c.append("        return %s;" % c_string(colors["currentColor"]))
    c.append("    return nullptr;")
    c.append("}")
    c.append("")
    c.append("bool namedColorRGB(uint32_t index, uint32_t& rgb)")
    c.append("{")
    c.append("    if (index >= CSS_NAMED_COLOR_COUNT - 1)")
    c.append("        return false;")
    c.append("    rgb = namedColorValues[index];")
    c.append("    return true;")
    c.append("}")
    c.append("")
    color_entries = [(name, i) for i, name in enumerate(color_order)]
    color_entries.append((colors["transparent"], len(color_order)))
    c.append("bool namedColorFromName(const char* bytes, size_t length, uint32_t& index)")
    c.append("{")
    emit_byte_switch(c, color_entries, 4, EXACT, lambda v: "{ index = %d; return true; }" % v)
    c.append("    return false;")
    c.append("}")
    c.append("")

    # Keyword tables.
    keywords = data["keywords"]
    for kind, entries in keywords.items():
        c.append("static const CSSKeyword keywords_%s[] = {" % kind)
        for e in entries:
            c.append("    { %s, %d, %d, %s }," % (c_string(e["name"]), len(e["name"]), e["value"],
                                                  "true" if e.get("refused") else "false"))
        c.append("};")
    c.append("")
    emit_kind_switch(c, "CSSKeywordTable cssKeywordTable(CSSStyleValuePair::ValueKind kind)", keywords,
                     "return { keywords_%(kind)s, sizeof(keywords_%(kind)s) / sizeof(CSSKeyword) };",
                     "return { nullptr, 0 };")

    # Written forms of stored keyword numbers.
    overrides = data.get("keywordTexts", {})
    for kind in overrides:
        if kind not in keywords:
            fail("keywordTexts names %s, which has no keyword table" % kind)
    for kind, entries in keywords.items():
        texts = {}
        for e in entries:
            texts.setdefault(e["value"], e["name"])
        for value, text in overrides.get(kind, {}).items():
            texts[int(value)] = text
        size = max(texts) + 1
        c.append("static const char* const keywordTexts_%s[%d] = {" % (kind, size))
        for value in range(size):
            c.append("    %s," % (c_string(texts[value]) if value in texts else "nullptr"))
        c.append("};")
    c.append("")
    emit_kind_switch(c, "const char* cssKeywordText(CSSStyleValuePair::ValueKind kind, uint32_t value)", keywords,
                     "return value < sizeof(keywordTexts_%(kind)s) / sizeof(const char*) ? keywordTexts_%(kind)s[value] : nullptr;",
                     "return nullptr;")

    # The value parsers of the plain longhands.
    first, last = data["propertyGroups"]["plainLonghands"]
    number_of = {name: i for i, name in enumerate(properties, 1)}
    rows = {}
    for row in data["longhandParsers"]:
        for name in row["properties"]:
            if name not in number_of or not first <= number_of[name] <= last:
                fail("longhandParsers: %s is no plain longhand" % name)
            if number_of[name] in rows:
                fail("longhandParsers: %s has two rows" % name)
            rows[number_of[name]] = row
    if sorted(rows) != list(range(first, last + 1)):
        fail("longhandParsers must cover every plain longhand")
    rules = {"one": "One", "one-context": "OneWithContext", "list": "List", "context": "ListWithContext",
             "any": "Any", "none": "Refused"}
    c.append("static const LonghandParserRow longhandParserRows[%d] = {" % (last + 2))
    c.append('    { LonghandParserRow::Refused, 0, 0, nullptr, nullptr, nullptr, nullptr, "" },')
    for number in range(first, last + 1):
        row = rows[number]
        parser = row["parser"]
        tokens = row["tokens"]
        if tokens not in rules:
            fail("longhandParsers: unknown token rule %s" % tokens)
        fields = ["nullptr"] * 4
        kind = "0"
        options = 0
        if not row.get("landed", True) or tokens == "none":
            rule = "Refused"
        elif "keyword" in row:
            if tokens != "one" or row["keyword"] not in keywords:
                fail("longhandParsers: bad keyword row for %s" % parser)
            rule = "Keyword"
            kind = "CSSStyleValuePair::%s" % row["keyword"]
        elif "length" in row:
            rule, options = "Length", row["length"]
        elif "number" in row:
            rule, options = "Number", row["number"]
        else:
            rule = rules[tokens]
            slot = {"One": 0, "OneWithContext": 1, "List": 2, "Any": 2, "ListWithContext": 3}[rule]
            fields[slot] = parser
        c.append("    { LonghandParserRow::%s, %s, %d, %s, %s }, // %d %s" %
                 (rule, kind, options, ", ".join(fields), c_string(parser), number, properties[number - 1]))
    c.append('    { LonghandParserRow::Refused, 0, 0, nullptr, nullptr, nullptr, nullptr, "" },')
    c.append("};")
    c.append("")
    c.append("const LonghandParserRow& longhandParserRow(CSSStyleValuePair::KeyKind key)")
    c.append("{")
    c.append("    uint32_t number = static_cast<uint32_t>(key);")
    c.append("    return longhandParserRows[number <= %d ? number : 0];" % last)
    c.append("}")
    c.append("")

    # The shorthands: how each is set, its longhands in storing order and in
    # removing order.
    first_short, last_short = data["propertyGroups"]["shorthands"]
    families = {"composite": "Composite", "border": "Border", "side": "Side", "fourSide": "FourSide",
                "twoValue": "TwoValue", "borderRadius": "BorderRadius", "mask": "Mask"}
    short_rows = {}
    for row in data["shorthands"]:
        number = number_of.get(row["name"])
        if number is None or not first_short <= number <= last_short:
            fail("shorthands: %s is no shorthand" % row["name"])
        if number in short_rows:
            fail("shorthands: %s has two rows" % row["name"])
        if row["family"] not in families:
            fail("shorthands: unknown family %s" % row["family"])
        for name in row["longhands"] + row.get("remove", []):
            if name not in number_of or number_of[name] >= first_short:
                fail("shorthands: %s of %s is no longhand" % (name, row["name"]))
        if sorted(row.get("remove", row["longhands"])) != sorted(row["longhands"]):
            fail("shorthands: the removing order of %s names other longhands" % row["name"])
        if len(row["longhands"]) > 12:
            fail("shorthands: %s has more than 12 longhands" % row["name"])
        short_rows[number] = row
    if sorted(short_rows) != list(range(first_short, last_short + 1)):
        fail("shorthands must cover every shorthand")

    def key_list(names):
        values = [str(number_of[name]) for name in names] + ["0"] * (12 - len(names))
        return "{ " + ", ".join(values) + " }"

    c.append("static const ShorthandRow shorthandRows[%d] = {" % (last_short - first_short + 1))
    for number in range(first_short, last_short + 1):
        row = short_rows[number]
        c.append("    { ShorthandRow::%s, %s, %d, %d, %s, %d, %s, %s }, // %d %s" % (
            families[row["family"]], "true" if row.get("reinsert") else "false", row.get("oneWord", 0),
            row.get("twoWords", 0), "true" if row.get("normal") else "false", len(row["longhands"]),
            key_list(row["longhands"]), key_list(row.get("remove", row["longhands"])), number, row["name"]))
    c.append("};")
    c.append("")
    c.append("const ShorthandRow* shorthandRow(CSSStyleValuePair::KeyKind key)")
    c.append("{")
    c.append("    uint32_t number = static_cast<uint32_t>(key);")
    c.append("    if (number < %d || number > %d)" % (first_short, last_short))
    c.append("        return nullptr;")
    c.append("    return &shorthandRows[number - %d];" % first_short)
    c.append("}")
    c.append("")

    # Media features.
    features = data["mediaFeatures"]
    kinds = {"ratio": "Ratio", "length": "Length", "resolution": "Resolution", "integer": "Integer",
             "zero-or-one": "ZeroOrOne", "keyword": "Keyword"}
    for i, f in enumerate(features, 1):
        if f["value"] == "keyword":
            c.append("static const char* const mediaFeatureKeywords%d[] = { %s, nullptr };" %
                     (i, ", ".join(c_string(k) for k in f["keywords"])))
    c.append("static const CSSMediaFeature mediaFeatures[CSS_MEDIA_FEATURE_COUNT + 1] = {")
    c.append('    { "", CSSMediaFeatureValue::None, false, nullptr },')
    for i, f in enumerate(features, 1):
        kw = "mediaFeatureKeywords%d" % i if f["value"] == "keyword" else "nullptr"
        c.append("    { %s, CSSMediaFeatureValue::%s, %s, %s }, // %d" %
                 (c_string(f["name"]), kinds[f["value"]], "true" if f["withoutValue"] else "false", kw, i))
    c.append("};")
    c.append("")
    c.append("const CSSMediaFeature& cssMediaFeature(uint32_t id)")
    c.append("{")
    c.append("    return mediaFeatures[id <= CSS_MEDIA_FEATURE_COUNT ? id : 0];")
    c.append("}")
    c.append("")
    c.append("uint32_t cssMediaFeatureFromName(const char* bytes, size_t length)")
    c.append("{")
    emit_byte_switch(c, [(f["name"], i) for i, f in enumerate(features, 1)], 4, LOWERED,
                     lambda v: "return %d;" % v)
    c.append("    return 0;")
    c.append("}")
    c.append("")

    # Pseudo names.
    pseudo = data["pseudoNames"]
    c.append("static const CSSPseudoName pseudoNames[CSS_PSEUDO_NAME_COUNT + 1] = {")
    c.append('    { "", CSSPseudoName::Class, false },')
    for i, p in enumerate(pseudo, 1):
        c.append("    { %s, CSSPseudoName::%s, %s }, // %d" %
                 (c_string(p["name"]), "Element" if p["kind"] == "element" else "Class",
                  "true" if p["alsoAfterOneColon"] else "false", i))
    c.append("};")
    c.append("")
    c.append("const CSSPseudoName& cssPseudoName(uint32_t id)")
    c.append("{")
    c.append("    return pseudoNames[id <= CSS_PSEUDO_NAME_COUNT ? id : 0];")
    c.append("}")
    c.append("")
    c.append("uint32_t cssPseudoIdFromName(const char* bytes, size_t length)")
    c.append("{")
    emit_byte_switch(c, [(p["name"], i) for i, p in enumerate(pseudo, 1)], 4, EXACT,
                     lambda v: "return %d;" % v)
    c.append("    return 0;")
    c.append("}")
    c.append("")
    c.append("} // namespace Quendril")
    c.append("")
    write_if_changed(os.path.join(out_dir, "CSSNamesGenerated.cpp"), "\n".join(c))


if __name__ == "__main__":
    main()
