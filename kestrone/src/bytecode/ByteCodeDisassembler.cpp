/*
 * Turns the records of a byte-code block into text and leaves the block as it is.
 * disassembleByteCode() walks the records, writes position and opcode name, and then runs the
 * included case for that opcode with two lambdas in scope: field for a single operand and
 * registerList for a packed run of registers. Both append to the same string, through the small
 * append helpers where a value needs formatting. Each record is tested for relocation by itself,
 * since relocate() changes what its first word and its jump targets hold.
 */
#include "bytecode/ByteCodeDisassembler.h"

#include "bytecode/ByteCodeBlock.h"
#include "bytecode/ByteCodeRecordAccess.h"
#include "runtime/String.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace Kestrone {

using RecordField::read;

// Indexed by opcode number, so the included list has to keep the order of the opcodes. An entry
// missing at the end would be a null pointer, which must not be appended to a std::string.
const char* const opcodeNames[opcodeCount] = {
#include "bytecode/ByteCodeOpcodeNames.inc"
};

namespace {

enum class FieldKind {
    Reg,
    Opreg,
    U8,
    U16,
    U32,
    U64,
    Target,
    Position,
    Literal,
    Name,
    String,
    Ptr,
    Gcache,
    Text,
    Tail,
};

// The format must hold exactly one 64-bit conversion: narrower fields are widened by the
// parameter. A 64-bit number has at most 20 digits, so 32 bytes leave room for a short prefix;
// snprintf cuts off anything longer.
void appendFormat(std::string& out, const char* format, uint64_t value)
{
    char text[32];
    snprintf(text, sizeof(text), format, value);
    out += text;
}

void appendQuoted(std::string& out, Kestrone::String* string)
{
    if (!string) {
        out += "null";
        return;
    }
    out += '"';
    out += string->toUTF8StdString();
    out += '"';
}

void appendValue(std::string& out, const Value& value)
{
    // Tested before isNumber(), so that the suffix marks numbers not held as int32: an int32 1
    // gives 1, a 1 held as a double gives 1(double).
    if (value.isInt32()) {
        out += std::to_string(value.asInt32());
    } else if (value.isNumber()) {
        double number = value.asDouble();
        // Zero needs the sign bit as well, because -0 == 0 and ECMAScript's number-to-string
        // conversion writes both as 0.
        if (std::isnan(number))
            out += "NaN";
        else if (std::isinf(number))
            out += number > 0 ? "Infinity" : "-Infinity";
        else
            out += (number == 0 && std::signbit(number)) ? "-0" : doubleToECMAScriptString(number);
        out += "(double)";
    } else if (value.isEmpty()) {
        out += "<empty>";
    } else if (value.isUndefined()) {
        out += "undefined";
    } else if (value.isNull()) {
        out += "null";
    } else if (value.isBoolean()) {
        out += value.isTrue() ? "true" : "false";
    } else if (value.isString()) {
        appendQuoted(out, value.asString());
    } else {
        out += "<heap value>";
    }
}

} // namespace

std::string disassembleByteCode(const ByteCodeBlock* block)
{
    std::string out;
    const uint8_t* base = block->code();
    // The opcode number comes from the walk and not from the record's first word, which is a
    // handler table entry after relocation.
    block->forEachRecord([&](size_t position, unsigned opcode) {
        const uint8_t* record = base + position;
        // Before relocation the first word is an opcode number, below opcodeCount. Afterwards it
        // is a handler address, taken to be at least that large.
        bool relocated = read<uint64_t>(record) >= opcodeCount;
        appendFormat(out, "%04" PRIu64 " ", position);
        out += opcodeNames[opcode];
        auto field = [&](const char* name, FieldKind kind, const uint8_t* address) {
            out += ' ';
            out += name;
            out += '=';
            switch (kind) {
            case FieldKind::Reg:
            case FieldKind::Opreg: {
                uint16_t reg = read<uint16_t>(address);
                // 0xFFFF stands for no register here and for a hole in a register list.
                if (reg == 0xFFFF)
                    out += "none";
                else
                    appendFormat(out, "r%" PRIu64, reg);
                break;
            }
            case FieldKind::U8:
                appendFormat(out, "%" PRIu64, read<uint8_t>(address));
                break;
            case FieldKind::U16:
                appendFormat(out, "%" PRIu64, read<uint16_t>(address));
                break;
            case FieldKind::U32:
                appendFormat(out, "%" PRIu64, read<uint32_t>(address));
                break;
            case FieldKind::U64:
            case FieldKind::Tail:
                appendFormat(out, "%" PRIu64, read<uint64_t>(address));
                break;
            case FieldKind::Target: {
                uint64_t target = read<uint64_t>(address);
                // Undoes makeAbsolute() in relocate(): with the code at 4096, a stored 4136 is
                // shown as @40. The test for unset comes after the subtraction, since adding the
                // base to UINT64_MAX wraps to base - 1 and only the subtraction brings it back.
                if (relocated)
                    target -= reinterpret_cast<uint64_t>(base);
                if (target == UINT64_MAX)
                    out += "@unset";
                else
                    appendFormat(out, "@%" PRIu64, target);
                break;
            }
            // Shown as stored, with no base taken off even in a relocated record.
            case FieldKind::Position: {
                uint64_t target = read<uint64_t>(address);
                if (target == UINT64_MAX)
                    out += "@unset";
                else
                    appendFormat(out, "@%" PRIu64, target);
                break;
            }
            case FieldKind::Literal:
                appendValue(out, read<Value>(address));
                break;
            case FieldKind::Name:
            case FieldKind::String:
                appendQuoted(out, read<Kestrone::String*>(address));
                break;
            case FieldKind::Text: {
                const char* text = read<const char*>(address);
                out += '"';
                out += text ? text : "";
                out += '"';
                break;
            }
            case FieldKind::Ptr:
            case FieldKind::Gcache:
                // Tells only whether the pointer is set, which keeps addresses out of the listing.
                out += read<const void*>(address) ? "<pointer>" : "null";
                break;
            }
        };
        auto registerList = [&](const char* name, const uint8_t* address, size_t count) {
            out += ' ';
            out += name;
            out += "=[";
            for (size_t index = 0; index < count; index++) {
                // List entries are packed two bytes apart, the same step relocateRegisterList()
                // uses.
                uint16_t reg = read<uint16_t>(address + 2 * index);
                if (index)
                    out += ' ';
                if (reg == 0xFFFF)
                    out += "hole";
                else
                    appendFormat(out, "r%" PRIu64, reg);
            }
            out += ']';
        };
        switch (opcode) {
#include "bytecode/ByteCodeDisassemblyCases.inc"
        // An opcode without a case is listed by position and name alone.
        default:
            break;
        }
        out += '\n';
    });
    return out;
}

} // namespace Kestrone
