#!/usr/bin/env python3
"""Generates the byte-code instruction set's code from its one data file
(src/bytecode/ByteCode.opcodes): the record structs with their sizes and
names, the relocation switch, the disassembler, the retained-pointer check,
the stop handlers of opcodes the loop does not run yet, and the expectations
the tests walk over.

Usage: gen_bytecode.py ByteCode.opcodes <output directory>
"""
import os
import sys

TYPES = {
    # type: (C++ type, width)
    "reg": ("uint16_t", 2),
    "opreg": ("uint16_t", 2),
    "u8": ("uint8_t", 1),
    "u16": ("uint16_t", 2),
    "u32": ("uint32_t", 4),
    "u64": ("uint64_t", 8),
    "target": ("size_t", 8),
    "position": ("size_t", 8),
    "literal": ("Value", 8),
    "name": ("String*", 8),
    "string": ("String*", 8),
    "ptr": ("void*", 8),
    "gcache": ("GlobalVariableCacheRecord*", 8),
    "text": ("const char*", 8),
    "tail": ("uint64_t", 8),
    "reglist": ("uint16_t", 2),
}
OPCODE_COUNT = 215


class Field:
    def __init__(self, name, kind, offset, capacity=1, count_field=None):
        self.name, self.kind, self.offset = name, kind, offset
        self.capacity, self.count_field = capacity, count_field
        self.ctype, self.width = TYPES[kind]
        # An optional field is the constructor's last argument, 0 by default.
        self.optional = False
        # A run-time field is no argument of the constructor: it starts 0,
        # and the interpreter keeps what it learns about the record there.
        self.runtime = False
        self.end = offset + self.width * capacity


class Form:
    def __init__(self, struct, condition):
        self.struct, self.condition, self.fields = struct, condition, []


class Opcode:
    def __init__(self, number, name, size, routine, status):
        self.number, self.name, self.size = number, name, size
        self.routine, self.status = routine, status
        self.common, self.forms = [], []

    def all_forms(self):
        """(struct name, condition, fields) for every form, common fields first."""
        if not self.forms:
            return [(self.name, None, list(self.common))]
        return [(f.struct, f.condition, self.common + f.fields) for f in self.forms]


def fail(path, number, message):
    sys.exit(f"{path}:{number}: {message}")


def parse_condition(path, number, words):
    if words == ["otherwise"]:
        return None
    if words[0] != "when" or len(words) < 4 or words[2] not in ("in", "notin"):
        fail(path, number, "expected: when <field>[&mask] in|notin <values>")
    field, _, mask = words[1].partition("&")
    return {"field": field, "mask": int(mask, 0) if mask else None, "negated": words[2] == "notin",
            "values": [int(v, 0) for v in words[3:]]}


def read_opcodes(path):
    opcodes = []
    with open(path, encoding="utf-8") as data:
        for number, line in enumerate(data, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "op":
                if len(words) != 6 or words[5] not in ("loop", "stub", "reserved"):
                    fail(path, number, "expected: op <number> <Name> <size> <routine> <loop|stub|reserved>")
                opcodes.append(Opcode(int(words[1]), words[2], int(words[3]), words[4], words[5]))
            elif not opcodes:
                fail(path, number, "field before the first opcode")
            elif words[0] == "form":
                opcodes[-1].forms.append(Form(words[1], parse_condition(path, number, words[2:])))
            else:
                if words[1] not in TYPES:
                    fail(path, number, f"unknown field type {words[1]}")
                if words[1] == "reglist":
                    field = Field(words[0], "reglist", int(words[2]), int(words[3]), words[4])
                else:
                    field = Field(words[0], words[1], int(words[2]))
                    field.optional = words[3:] == ["optional"]
                    field.runtime = words[3:] == ["runtime"]
                target = opcodes[-1].forms[-1].fields if opcodes[-1].forms else opcodes[-1].common
                target.append(field)
    check(opcodes)
    return opcodes


def check(opcodes):
    if [op.number for op in opcodes] != list(range(OPCODE_COUNT)):
        sys.exit(f"the opcodes must be numbered 0 to {OPCODE_COUNT - 1} in order")
    names = [op.name for op in opcodes]
    structs = [s for op in opcodes for s, _, _ in op.all_forms()]
    if len(set(structs)) != len(structs) or len(set(names)) != len(names):
        sys.exit("duplicate opcode or record names")
    for op in opcodes:
        if op.size % 8 or not 8 <= op.size <= 56:
            sys.exit(f"{op.name}: the size must be a multiple of 8 from 8 to 56")
        if op.forms and op.forms[-1].condition is not None:
            sys.exit(f"{op.name}: the last form must be 'otherwise'")
        for struct, condition, fields in op.all_forms():
            taken = [False] * op.size
            for i in range(8):
                taken[i] = True
            for field in fields:
                if field.offset % field.width or field.end > op.size:
                    sys.exit(f"{struct}.{field.name}: misplaced field")
                for i in range(field.offset, field.end):
                    if taken[i]:
                        sys.exit(f"{struct}.{field.name}: overlaps another field")
                    taken[i] = True
            if condition and not find_field(fields, condition["field"]):
                sys.exit(f"{struct}: no selector field {condition['field']}")


def find_field(fields, name):
    return next((f for f in fields if f.name == name), None)


def condition_expression(condition, fields, record):
    field = find_field(fields, condition["field"])
    value = f"read<{field.ctype}>({record} + {field.offset})"
    if condition["mask"] is not None:
        value = f"({value} & {condition['mask']})"
    tests = " || ".join(f"selector == {v}" for v in condition["values"])
    return value, f"(!({tests}))" if condition["negated"] else f"({tests})"


def form_dispatch(op, record, body):
    """Code that runs body(fields) for the form the record holds."""
    forms = op.all_forms()
    if len(forms) == 1:
        return body(forms[0][2])
    selector, _ = condition_expression(forms[0][1], forms[0][2], record)
    out = [f"uint64_t selector = {selector};"]
    for index, (struct, condition, fields) in enumerate(forms):
        if condition is None:
            out.append("{" if index == 0 else "else {")
        else:
            _, test = condition_expression(condition, fields, record)
            out.append(("if " if index == 0 else "else if ") + test + " {")
        out.extend("    " + line for line in body(fields))
        out.append("}")
    return out


def header(comment):
    return f"// Generated by scripts/gen_bytecode.py from src/bytecode/ByteCode.opcodes: {comment}. Do not edit.\n"


def generate_opcodes_header(opcodes):
    out = [header("opcode numbers, record sizes and names, and the record structs"), "#pragma once", "",
           '#include "kestrone/Value.h"', "", "#include <cstddef>", "#include <cstdint>", "",
           "namespace Kestrone {", "", "class String;", "struct GlobalVariableCacheRecord;", "",
           f"constexpr size_t opcodeCount = {OPCODE_COUNT};", "",
           "enum class Opcode : uint32_t {"]
    out += [f"    {op.name} = {op.number}," for op in opcodes]
    out += ["};", "", "// F(Name, number, size)", "#define KESTRONE_FOR_EACH_OPCODE(F) \\"]
    out += [f"    F({op.name}, {op.number}, {op.size})" + (" \\" if op.number < OPCODE_COUNT - 1 else "")
            for op in opcodes]
    out += ["", "// Record size in bytes by opcode number.", f"constexpr uint8_t opcodeRecordSizes[{OPCODE_COUNT}] = {{"]
    out += ["    " + ", ".join(str(op.size) for op in opcodes[i:i + 16]) + "," for i in range(0, OPCODE_COUNT, 16)]
    out += ["};", "", "extern const char* const opcodeNames[opcodeCount];", "",
            "// One struct per record form: the header word (the opcode number until",
            "// relocation) and the operands at their fixed offsets.", "namespace Record {", ""]
    for op in opcodes:
        for struct, condition, fields in op.all_forms():
            out += record_struct(op, struct, fields)
    out += ["} // namespace Record", "", "} // namespace Kestrone", ""]
    return "\n".join(out)


def record_struct(op, struct, fields):
    fields = sorted(fields, key=lambda f: f.offset)
    out = [f"struct {struct} {{", f"    static constexpr Opcode opcode = Opcode::{op.name};",
           f"    static constexpr size_t size = {op.size};", ""]
    params = [f for f in fields if f.kind != "reglist" and not f.runtime]
    out.append(f"    {struct}() = default;")
    if params:
        if any(f.optional for f in params[:-1]):
            sys.exit(f"{struct}: only the field at the highest offset may be optional")
        args = ", ".join(f"{f.ctype} {f.name}Value" + (" = 0" if f.optional else "") for f in params)
        inits = "".join(f"\n        , {f.name}({f.name}Value)" for f in params)
        out.append(f"    {'explicit ' if len(params) == 1 else ''}{struct}({args})\n        : header({op.number}){inits}\n    {{\n    }}")
    out.append("")
    out.append(f"    uint64_t header = {op.number};")
    position, pad = 8, 0
    for f in fields:
        if f.offset > position:
            out.append(f"    uint8_t padding{pad}[{f.offset - position}] = {{}};")
            pad += 1
        default = "{}" if f.kind in ("literal",) else ("nullptr" if f.ctype.endswith("*") else "0")
        if f.kind == "reglist":
            out.append(f"    uint16_t {f.name}[{f.capacity}] = {{}};")
        elif f.kind == "literal":
            out.append(f"    Value {f.name};")
        else:
            out.append(f"    {f.ctype} {f.name} = {default};")
        position = f.end
    if position < op.size:
        out.append(f"    uint8_t padding{pad}[{op.size - position}] = {{}};")
    out.append("};")
    out.append(f'static_assert(sizeof({struct}) == {op.size}, "{struct} is {op.size} bytes");')
    for f in fields:
        out.append(f'static_assert(offsetof({struct}, {f.name}) == {f.offset}, "{struct}.{f.name} at +{f.offset}");')
    out.append("")
    return out


def generate_names(opcodes):
    out = [header("the opcode names")]
    out += [f'"{op.name}",' for op in opcodes]
    out += [""]
    return "\n".join(out)


def generate_relocation(opcodes):
    """Switch cases: relocateRegister(address), makeAbsolute(address),
    relocateRegisterList(address, count) and skipTail(length) come from the
    including file, as does read<T>(address)."""
    out = [header("the relocation switch's cases")]

    def body(fields):
        lines = []
        for f in sorted(fields, key=lambda f: f.offset):
            if f.kind == "reg":
                lines.append(f"relocateRegister(record + {f.offset});")
            elif f.kind == "target":
                lines.append(f"makeAbsolute(record + {f.offset});")
            elif f.kind == "reglist":
                count = find_field(fields, f.count_field)
                lines.append(f"relocateRegisterList(record + {f.offset}, "
                             f"read<{count.ctype}>(record + {count.offset}));")
            elif f.kind == "tail":
                lines.append(f"skipTail(read<uint64_t>(record + {f.offset}));")
        return lines

    for op in opcodes:
        lines = form_dispatch(op, "record", body)
        out.append(f"case {op.number}: {{ // {op.name}")
        out += ["    " + line for line in lines]
        out += ["    break;", "}"]
    return "\n".join(out) + "\n"


def generate_disassembly(opcodes):
    """Switch cases: field(text, kind, address) comes from the including file."""
    out = [header("the disassembler's cases")]

    def body(fields):
        lines = []
        for f in sorted(fields, key=lambda f: f.offset):
            if f.kind == "reglist":
                count = find_field(fields, f.count_field)
                lines.append(f'registerList("{f.name}", record + {f.offset}, '
                             f"read<{count.ctype}>(record + {count.offset}));")
            else:
                lines.append(f'field("{f.name}", FieldKind::{f.kind.capitalize()}, record + {f.offset});')
        return lines

    for op in opcodes:
        out.append(f"case {op.number}: {{ // {op.name}")
        out += ["    " + line for line in form_dispatch(op, "record", body)]
        out += ["    break;", "}"]
    return "\n".join(out) + "\n"


def generate_retained(opcodes):
    """Switch cases over the fields that hold heap values the block must keep:
    retainedValue(address) and retainedString(address) come from the including file."""
    out = [header("the retained-pointer check's cases")]

    def body(fields):
        lines = []
        for f in sorted(fields, key=lambda f: f.offset):
            if f.kind == "literal":
                lines.append(f"retainedValue(record + {f.offset});")
            elif f.kind == "string":
                lines.append(f"retainedString(record + {f.offset});")
        return lines

    for op in opcodes:
        lines = form_dispatch(op, "record", body)
        if any("retained" in line for line in lines):
            out.append(f"case {op.number}: {{ // {op.name}")
            out += ["    " + line for line in lines]
            out += ["    break;", "}"]
    return "\n".join(out) + "\n"


def generate_record_lengths(opcodes):
    """Switch cases for the records followed by a tail: the record size plus
    the tail's length; read<T>(address) comes from the including file."""
    out = [header("the lengths of records with a tail")]
    for op in opcodes:
        if not any(f.kind == "tail" for _, _, fields in op.all_forms() for f in fields):
            continue

        def body(fields, op=op):
            tail = next((f for f in fields if f.kind == "tail"), None)
            if tail:
                return [f"return {op.size} + read<uint64_t>(record + {tail.offset});"]
            return [f"return {op.size};"]

        out.append(f"case {op.number}: {{ // {op.name}")
        out += ["    " + line for line in form_dispatch(op, "record", body)]
        out.append("}")
    return "\n".join(out) + "\n"


def generate_handlers(opcodes):
    """The handler-table entries and the stop handlers of the opcodes the loop
    does not run yet. KESTRONE_HANDLER_ADDRESS(Name) and
    KESTRONE_DEFINE_OPCODE(Name) come from the loop."""
    table = [header("the handler-table entries")]
    table += [f"KESTRONE_HANDLER_ADDRESS({op.name})," for op in opcodes]
    stubs = [header("handlers of the opcodes the loop does not run yet")]
    for op in opcodes:
        if op.status == "stub":
            routine = "" if op.routine == "-" else op.routine
            stubs.append(f'KESTRONE_DEFINE_OPCODE({op.name}) ByteCodeInterpreter::notYetSupported("{op.name}", "{routine}");')
    return "\n".join(table) + "\n", "\n".join(stubs) + "\n"


def selector_value(op, index):
    """A selector value that picks form `index` of `op`."""
    forms = op.all_forms()
    condition = forms[index][1]
    if condition and not condition["negated"]:
        return condition["values"][0]
    for value in range(256):
        for struct, other, fields in forms:
            if other is None:
                return value if struct == forms[index][0] else None
            masked = value & other["mask"] if other["mask"] is not None else value
            if (masked in other["values"]) != other["negated"]:
                if struct == forms[index][0]:
                    return value
                break
    sys.exit(f"{op.name}: no selector value for form {forms[index][0]}")


def generate_expectations(opcodes):
    out = [header("what relocation and disassembly should do with every record form"), "#pragma once", "",
           "#include <cstddef>", "#include <cstdint>", "", "namespace KestroneTest {", "",
           "struct RecordFormExpectation {",
           "    unsigned opcode;", "    const char* name;", "    const char* structName;", "    unsigned size;",
           "    // The selector field that picks the form (-1: the opcode has one form).",
           "    int selectorOffset;", "    unsigned selectorWidth;", "    uint64_t selectorValue;",
           "    // Offsets of the fields the relocation pass renumbers or makes absolute.",
           "    unsigned registerOffsets[8];", "    unsigned registerCount;",
           "    unsigned targetOffsets[2];", "    unsigned targetCount;",
           "    // A counted register list (-1: none) and its count field.",
           "    int listOffset;", "    unsigned listCapacity;", "    int countOffset;",
           "    // The tail-length field (-1: no tail).", "    int tailOffset;",
           "    // Fields holding heap values the block must retain (literals, strings).",
           "    unsigned heapValueOffsets[4];", "    unsigned heapValueCount;",
           "    // Field names in offset order, space separated.", "    const char* fieldNames;", "};", "",
           "constexpr RecordFormExpectation recordFormExpectations[] = {"]
    for op in opcodes:
        for index, (struct, condition, fields) in enumerate(op.all_forms()):
            fields = sorted(fields, key=lambda f: f.offset)
            if len(op.all_forms()) > 1:
                sel = find_field(fields, op.all_forms()[0][1]["field"])
                selector = (sel.offset, sel.width, selector_value(op, index))
            else:
                selector = (-1, 0, 0)
            regs = [f.offset for f in fields if f.kind == "reg"]
            targets = [f.offset for f in fields if f.kind == "target"]
            lst = next((f for f in fields if f.kind == "reglist"), None)
            tail = next((f.offset for f in fields if f.kind == "tail"), -1)
            reg_text = "{ " + ", ".join(map(str, regs)) + " }" if regs else "{}"
            tgt_text = "{ " + ", ".join(map(str, targets)) + " }" if targets else "{}"
            list_text = (f"{lst.offset}, {lst.capacity}, {find_field(fields, lst.count_field).offset}"
                         if lst else "-1, 0, -1")
            names = " ".join(f.name for f in fields)
            heap = [f.offset for f in fields if f.kind in ("literal", "string")]
            heap_text = "{ " + ", ".join(map(str, heap)) + " }" if heap else "{}"
            out.append(f'    {{ {op.number}, "{op.name}", "{struct}", {op.size}, {selector[0]}, {selector[1]}, '
                       f"{selector[2]}, {reg_text}, {len(regs)}, {tgt_text}, {len(targets)}, {list_text}, {tail}, "
                       f'{heap_text}, {len(heap)}, "{names}" }},')
    out += ["};", "", "} // namespace KestroneTest", ""]
    return "\n".join(out)


def write(path, text):
    # Leave an unchanged file alone so that nothing rebuilds for nothing.
    if os.path.exists(path):
        with open(path, encoding="utf-8") as old:
            if old.read() == text:
                return
    with open(path, "w", encoding="utf-8") as new:
        new.write(text)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    opcodes = read_opcodes(sys.argv[1])
    directory = sys.argv[2]
    os.makedirs(directory, exist_ok=True)
    table, stubs = generate_handlers(opcodes)
    outputs = {
        "ByteCodeOpcodes.h": generate_opcodes_header(opcodes),
        "ByteCodeOpcodeNames.inc": generate_names(opcodes),
        "ByteCodeRelocationCases.inc": generate_relocation(opcodes),
        "ByteCodeDisassemblyCases.inc": generate_disassembly(opcodes),
        "ByteCodeRetainedFieldCases.inc": generate_retained(opcodes),
        "ByteCodeHandlerTable.inc": table,
        "ByteCodeRecordLengthCases.inc": generate_record_lengths(opcodes),
        "ByteCodeStubHandlers.inc": stubs,
        "ByteCodeOpcodeExpectations.h": generate_expectations(opcodes),
    }
    for name, text in outputs.items():
        write(os.path.join(directory, name), text)


if __name__ == "__main__":
    main()
